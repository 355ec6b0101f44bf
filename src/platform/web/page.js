// The page's side of the window: the canvas the pictures are drawn on, the
// input queued for the program's event passes, the display frames and timers
// its passes wait for, and the line that says why it ended. Built into
// morvane.js ahead of the program.
var morvanePage = (() => {
  'use strict';

  const kInput = {click: 0, doubleClick: 1, keyPress: 2, pointerMove: 3};
  // Keys that type a character without a one-character name.
  const kNamedKeys = new Map([['Escape', 27], ['Enter', 13], ['Tab', 9], ['Backspace', 8]]);
  // Keys that type a character and keep their meaning in the page too: the
  // focus moves on, a focused button is pressed, the browser goes back.
  const kPageKeys = new Set(['Tab', 'Enter', 'Backspace']);
  // Display frames sampled to measure the refresh rate.
  const kRefreshSamples = 20;
  const kEndedText = 'Morvane has ended. Reload the page to start it again.';

  // No optional chaining here: emscripten 3.1.6's minifier does not know it.
  const ownScript = document.currentScript ? document.currentScript.src : '';
  const canvas = document.getElementById('picture');
  const notice = document.getElementById('notice');
  const context = canvas.getContext('2d', {alpha: false});

  // The page's state for whoever watches it (tests, benchmarks): the name of
  // the picture the program showed last and of the one drawn last, the count
  // of the program's event passes, and 'loading', 'running', 'ended' or
  // 'failed'. The first picture drawn also leaves a performance mark.
  const status = {shown: null, picture: null, passes: 0, state: 'loading'};
  globalThis.morvane = {
    get shown() { return status.shown; },
    get picture() { return status.picture; },
    get passes() { return status.passes; },
    get state() { return status.state; },
  };

  // ---------------------------------------------------------------- failure
  // The first failure is the one told. Every wait of the program's ends at
  // once then, and the program ends at its next step.
  let failure = null;
  let announceFailure;
  const failed = new Promise((resolve) => { announceFailure = resolve; });
  const orFailure = (promise) => Promise.race([promise, failed]);

  // An error counts as the page's own when it was thrown from its script or
  // from the program that script runs; another script's is its own business.
  function isOwnError(error, fileName) {
    return ownScript !== '' &&
        (fileName === ownScript || String(error && error.stack).includes(ownScript));
  }

  // ------------------------------------------------------------------ input
  // Kept in arrival order until an event pass takes them.
  const inputs = [];
  let taken = 0;

  function queue(kind, characterCode = 0, x = 0, y = 0) {
    if (status.state === 'running') {
      inputs.push([kind, characterCode, x, y]);
    }
  }

  function characterOf(event) {
    if (event.isComposing) {
      return null;
    }
    if (!event.getModifierState('AltGraph') && (event.ctrlKey || event.altKey || event.metaKey)) {
      return null;
    }
    if (kNamedKeys.has(event.key)) {
      return kNamedKeys.get(event.key);
    }
    // One UTF-16 unit: a character the program's 16-bit codes can hold.
    return event.key.length === 1 ? event.key.charCodeAt(0) : null;
  }

  // In picture pixels from the canvas's top-left corner, whatever size it is shown at.
  function picturePoint(event) {
    const box = canvas.getBoundingClientRect();
    return [
      Math.floor((event.clientX - box.left) * canvas.width / box.width),
      Math.floor((event.clientY - box.top) * canvas.height / box.height),
    ];
  }

  function onPicture([x, y]) {
    return x >= 0 && y >= 0 && x < canvas.width && y < canvas.height;
  }

  let pressedOnPicture = false;
  let releasedOnPicture = false;
  let pressedBy = 'mouse';

  const listening = new AbortController();
  const pageListeners = {
    keydown(event) {
      const code = characterOf(event);
      // A focused button takes its own Space and Enter.
      if (code === null ||
          (event.target instanceof HTMLButtonElement && (code === 32 || code === 13))) {
        return;
      }
      queue(kInput.keyPress, code);
      if (!kPageKeys.has(event.key)) {
        event.preventDefault();  // no scrolling by Space, no quick find by "/"
      }
    },
  };
  const canvasListeners = {
    pointermove(event) {
      const moves = event.getCoalescedEvents ? event.getCoalescedEvents() : [];
      for (const move of moves.length > 0 ? moves : [event]) {
        queue(kInput.pointerMove, 0, ...picturePoint(move));
      }
    },
    pointerdown(event) {
      if (event.button !== 0 || !event.isPrimary) {
        return;
      }
      pressedBy = event.pointerType;
      // A mouse has moved to where it presses; a finger or a pen may land anywhere.
      if (pressedBy !== 'mouse') {
        queue(kInput.pointerMove, 0, ...picturePoint(event));
      }
      pressedOnPicture = onPicture(picturePoint(event));
      canvas.setPointerCapture(event.pointerId);
    },
    pointerup(event) {
      if (event.button === 0 && event.isPrimary) {
        releasedOnPicture = pressedOnPicture && onPicture(picturePoint(event));
        pressedOnPicture = false;
      }
    },
    // Follows pointerup. Its detail counts a mouse's clicks in a row: every
    // second one is a double-click, which comes after the click of its first
    // press. Taps are clicks only: a double-tap is too easily made by chance
    // to end the program.
    click(event) {
      if (event.button === 0 && releasedOnPicture) {
        releasedOnPicture = false;
        const double = pressedBy === 'mouse' && event.detail % 2 === 0;
        queue(double ? kInput.doubleClick : kInput.click);
      }
    },
  };

  // The buttons that type the program's characters where there is no keyboard.
  // A pointer types on its release over the button it pressed: a browser may
  // take a tap for part of a gesture and send no click. The keyboard's press
  // of a focused button is a click that counts no pointer clicks.
  let pressedButton = null;
  const typingButton = (target) => target.closest('button[data-character]');
  function typeCharacterOf(button) {
    queue(kInput.keyPress, Number(button.dataset.character));
  }
  const buttonListeners = {
    pointerdown(event) {
      pressedButton = event.isPrimary ? typingButton(event.target) : null;
    },
    pointerup(event) {
      const released = document.elementFromPoint(event.clientX, event.clientY);
      if (pressedButton !== null && released !== null &&
          typingButton(released) === pressedButton) {
        typeCharacterOf(pressedButton);
      }
      pressedButton = null;
    },
    click(event) {
      const button = typingButton(event.target);
      if (button !== null && event.detail === 0) {
        typeCharacterOf(button);
      }
    },
  };

  function listen() {
    const options = {signal: listening.signal};
    // No destructuring in for-of: emscripten 3.1.6's minifier drops it.
    for (const type of Object.keys(pageListeners)) {
      document.addEventListener(type, pageListeners[type], options);
    }
    for (const type of Object.keys(canvasListeners)) {
      canvas.addEventListener(type, canvasListeners[type], options);
    }
    const buttons = document.getElementById('typing-buttons');
    for (const type of Object.keys(buttonListeners)) {
      buttons.addEventListener(type, buttonListeners[type], options);
    }
  }

  // ---------------------------------------------------------- display frames
  const nextFrame = () => new Promise((resolve) => { requestAnimationFrame(resolve); });

  // The display's refresh interval, measured over consecutive frames; 60 Hz
  // until then. Measured again each time the page is shown, which may be on
  // another screen.
  let refreshMs = 1000 / 60;
  async function measureRefresh() {
    const intervals = [];
    let last = await nextFrame();
    while (intervals.length < kRefreshSamples) {
      const time = await nextFrame();
      intervals.push(time - last);
      last = time;
    }
    intervals.sort((a, b) => a - b);
    refreshMs = intervals[intervals.length >> 1];
  }

  // ---------------------------------------------------------------- pictures
  // Each picture is decoded once, off the page's thread, and kept: drawing a
  // kept one costs a copy, decoding it again a great deal more.
  const decoded = new Map();

  function decodedPicture(address, size, name) {
    let picture = decoded.get(name);
    if (picture === undefined) {
      const bytes = HEAPU8.slice(address, address + size);
      picture = createImageBitmap(new Blob([bytes], {type: 'image/jpeg'}))
          .catch(() => { fail(`${name} does not decode`); });
      decoded.set(name, picture);
    }
    return picture;
  }

  function stopTakingInput(state, text) {
    status.state = state;
    listening.abort();
    inputs.length = 0;
    taken = 0;
    notice.textContent = text;
    notice.hidden = false;
  }

  function fail(message) {
    if (failure === null) {
      failure = message;
      announceFailure();
    }
    if (status.state === 'loading') {
      stopTakingInput('failed', `Morvane stopped: it could not be loaded (${message})`);
    } else if (status.state === 'running') {
      stopTakingInput('failed', `Morvane stopped: ${message}`);
    }
  }

  addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'visible') {
      measureRefresh();
    }
  });

  return {
    open(caption, width, height) {
      document.title = caption.replace(/ {2,}/g, (run) => '\u00a0'.repeat(run.length));
      canvas.width = width;
      canvas.height = height;
      listen();
      status.state = 'running';
      measureRefresh();
    },

    refreshRate() {
      return 1000 / refreshMs;
    },

    // Draws the picture in the first display frame that starts `earliestMs`
    // from now or later, once it is decoded. A picture already on the canvas
    // is not drawn again, but the pass still waits for its frame.
    async present(address, size, name, earliestMs) {
      status.shown = name;
      const earliest = performance.now() + earliestMs;
      const picture = await orFailure(decodedPicture(address, size, name));
      for (;;) {
        const frame = await orFailure(nextFrame());
        if (failure !== null) {
          return;
        }
        if (frame >= earliest) {
          break;
        }
      }
      if (status.picture !== name) {
        context.drawImage(picture, 0, 0);
        if (status.picture === null) {
          performance.mark('morvane-first-picture');
        }
        status.picture = name;
      }
    },

    // Called once at the start of each event pass.
    pendingInputs() {
      ++status.passes;
      return inputs.length - taken;
    },

    takeInput(address) {
      const input = inputs[taken++];
      HEAP32.set(input, address >> 2);
      if (taken === inputs.length) {
        inputs.length = 0;
        taken = 0;
      }
    },

    // One timer; in a hidden tab the browser may run it late, which the
    // program's schedule absorbs.
    wait(milliseconds) {
      return orFailure(new Promise((resolve) => { setTimeout(resolve, milliseconds); }));
    },

    failure() {
      return failure;
    },

    end() {
      stopTakingInput('ended', kEndedText);
    },

    fail,
    isOwnError,
  };
})();

// Whatever goes wrong with the program or this script, the page says so and
// the program ends; errors of other scripts are left to the browser's console.
Module.onAbort = (what) => morvanePage.fail(String(what));
addEventListener('error', (event) => {
  if (morvanePage.isOwnError(event.error, event.filename)) {
    morvanePage.fail(String(event.error ?? event.message));
  }
});
addEventListener('unhandledrejection', (event) => {
  if (morvanePage.isOwnError(event.reason, '')) {
    morvanePage.fail(String(event.reason));
  }
});
if (typeof WebAssembly !== 'object') {
  morvanePage.fail('this browser does not run WebAssembly');
}
