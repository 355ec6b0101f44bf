// Run ahead of the page's own scripts, by the tests and the browser bench: an account of the page
// kept from outside it, in globalThis.morvane. The page keeps none for watchers; this one watches
// the calls the program makes into the page (globalThis.morvanePage, which the page sets up), and
// the notices a visitor reads.
// - state: 'loading' until the program has opened its window, then 'running'; 'ended' or 'failed'
//   once the page tells the visitor it has ended or why it stopped.
// - shown: the name of the picture the program showed last; picture: of the one drawn last.
// - passes: how many times the program has taken the input queued for it. It takes it once at the
//   end of each event pass, so that input that reached the page at a count acts only on drawings
//   made at later counts. While it starts, a pass that waits for a picture also takes input as it
//   comes, so the count there runs ahead of the passes.
(() => {
  const account = {shown: null, picture: null, passes: 0};
  let opened = false;
  const noticeSays = () => {
    const notice = document.getElementById('notice');
    if (notice === null || notice.hidden) {
      return null;
    }
    return document.getElementById('notice-text').textContent;
  };
  globalThis.morvane = {
    get state() {
      const said = noticeSays();
      if (said !== null) {
        return said === 'Morvane has ended.' ? 'ended' : 'failed';
      }
      return opened ? 'running' : 'loading';
    },
    get shown() { return account.shown; },
    get picture() { return account.picture; },
    get passes() { return account.passes; },
  };

  // The program draws only inside its present call, one at a time: what it draws then is the
  // picture it is presenting.
  let presenting = null;
  const drawImage = CanvasRenderingContext2D.prototype.drawImage;
  CanvasRenderingContext2D.prototype.drawImage = function (...args) {
    drawImage.apply(this, args);
    if (presenting !== null && this.canvas.id === 'picture') {
      account.picture = presenting;
    }
  };

  const watch = (page) => {
    const {open, present, pendingInputs} = page;
    page.open = (...args) => {
      open.apply(page, args);
      opened = true;
    };
    page.present = async (name, ...args) => {
      account.shown = name;
      presenting = name;
      try {
        await present.call(page, name, ...args);
      } finally {
        presenting = null;
      }
    };
    page.pendingInputs = () => {
      ++account.passes;
      return pendingInputs.call(page);
    };
    return page;
  };
  let page;
  Object.defineProperty(globalThis, 'morvanePage', {
    configurable: true,
    get: () => page,
    set: (value) => { page = watch(value); },
  });
})();
