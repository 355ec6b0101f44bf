// Put into every page the benchmark opens, before the page's own scripts run
// (Page.addScriptToEvaluateOnNewDocument), after a line that sets
// window.__pictureWatchSetup = {mode, rows, references}.
//
// It looks once per display frame, in requestAnimationFrame, at what the page
// shows, and changes nothing the page sees: a few rows of a canvas (rows, the
// ones through the crank and the rod, where every frame differs from every
// other) are copied onto a scratch canvas of the watch's own and matched
// against the same rows of each frame (references: base64 RGB, one per frame).
// A page that draws in its own requestAnimationFrame callback draws after the
// watch's look of that display frame, yet its picture is painted in it: so,
// timing the first picture, the watch also looks once more right after each
// such callback. Times are those of the display frame that paints the
// picture (the callbacks' timestamp), counted from navigation start, the same
// on every page.
//
// mode "first": stops at the first display frame that shows a picture: an
//   <img> that has loaded (complete, with a size), or a canvas that matches
//   frame 0, in window.__pictureWatch.first.
// mode "changes": logs [time, frame, passes] whenever the frame shown
//   changes, in window.__pictureWatch.changes; passes is the count of the
//   program's event passes that page_observer.js keeps (window.morvane.passes),
//   null on a page without the program.
(() => {
  const setup = window.__pictureWatchSetup;
  const width = 1018;
  const scratch = new OffscreenCanvas(width, setup.rows.length);
  const context = scratch.getContext('2d', { willReadFrequently: true });
  context.imageSmoothingEnabled = false;
  const references = setup.references.map((encoded) =>
    Uint8Array.from(atob(encoded), (c) => c.charCodeAt(0)));
  const watch = { first: null, firstBy: null, changes: [] };
  window.__pictureWatch = watch;

  // The browser decodes the page's pictures as it decoded the references, so
  // the frame shown matches exactly; neighbouring frames differ by 4 or more
  // in these rows, a dimmed or half-drawn picture by more than 1.
  const kSameFrame = 1;

  function meanDifference(rgba, reference) {
    let sum = 0;
    for (let i = 0, j = 0; j < reference.length; i += 4, j += 3) {
      sum += Math.abs(rgba[i] - reference[j]) + Math.abs(rgba[i + 1] - reference[j + 1]) +
        Math.abs(rgba[i + 2] - reference[j + 2]);
    }
    return sum / reference.length;
  }

  // The frame the canvas shows, or -1 when it shows none of them.
  function frameShown(canvas, guess) {
    context.clearRect(0, 0, width, setup.rows.length);
    setup.rows.forEach((y, row) => context.drawImage(canvas, 0, y, width, 1, 0, row, width, 1));
    const rgba = context.getImageData(0, 0, width, setup.rows.length).data;
    if (guess >= 0 && meanDifference(rgba, references[guess]) < kSameFrame) return guess;
    let best = -1;
    let bestDifference = kSameFrame;
    references.forEach((reference, frame) => {
      const difference = meanDifference(rgba, reference);
      if (difference < bestDifference) {
        best = frame;
        bestDifference = difference;
      }
    });
    return best;
  }

  let lastFrame = -1;
  function look(frameTime) {
    if (watch.first !== null && setup.mode === 'first') return;
    const image = document.querySelector('img');
    const canvas = document.querySelector('canvas');
    if (setup.mode === 'first') {
      if (image && image.complete && image.naturalWidth > 0) {
        watch.first = frameTime;
        watch.firstBy = 'img';
      } else if (canvas && canvas.width > 0 && frameShown(canvas, 0) === 0) {
        watch.first = frameTime;
        watch.firstBy = 'canvas';
      }
    } else if (canvas && canvas.width > 0) {
      const frame = frameShown(canvas, lastFrame);
      if (frame >= 0 && frame !== lastFrame) {
        const passes = window.morvane ? window.morvane.passes : undefined;
        watch.changes.push([frameTime, frame, typeof passes === 'number' ? passes : null]);
        lastFrame = frame;
      }
    }
  }

  const requestFrame = window.requestAnimationFrame.bind(window);
  if (setup.mode === 'first') {
    window.requestAnimationFrame = function (callback) {
      const id = requestFrame(callback);
      requestFrame(look);  // runs right after `callback`, in the same display frame
      return id;
    };
  }

  function tick(frameTime) {
    look(frameTime);
    if (watch.first === null || setup.mode !== 'first') requestFrame(tick);
  }
  requestFrame(tick);
})();
