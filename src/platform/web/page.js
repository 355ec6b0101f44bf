// The page's side of the window: the canvas the pictures are drawn on, the
// input queued for the program's event passes, the waits of its pauses, and
// the line that says why it ended. Built into morvane.js ahead of the program.
var morvanePage = (() => {
  'use strict';

  const kInput = {click: 0, doubleClick: 1, keyPress: 2, pointerMove: 3};
  // Keys that type a character without a one-character name.
  const kNamedKeys = new Map([['Escape', 27], ['Enter', 13], ['Tab', 9], ['Backspace', 8]]);
  // Nested timers wait at least 4 ms, and late: a timer wakes the page this
  // long before the deadline, and the rest is waited out one message at a time.
  const kMessageWaitMs = 4;
  const kEndedText = 'Morvane has ended. Reload the page to start it again.';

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

  // ------------------------------------------------------------------ input
  // Kept in arrival order until an event pass takes them.
  const inputs = [];
  let taken = 0;

  function queue(kind, characterCode, x, y) {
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

  const listeners = {
    keydown(event) {
      const code = characterOf(event);
      if (code !== null) {
        event.preventDefault();  // no scrolling by Space, no focus moved by Tab
        queue(kInput.keyPress, code, 0, 0);
      }
    },
    pointermove(event) {
      const moves = event.getCoalescedEvents ? event.getCoalescedEvents() : [];
      for (const move of moves.length > 0 ? moves : [event]) {
        queue(kInput.pointerMove, 0, ...picturePoint(move));
      }
    },
    pointerdown(event) {
      canvas.focus({preventScroll: true});
      if (event.button === 0 && event.isPrimary) {
        pressedOnPicture = onPicture(picturePoint(event));
        canvas.setPointerCapture(event.pointerId);
      }
    },
    pointerup(event) {
      if (event.button === 0 && event.isPrimary) {
        releasedOnPicture = pressedOnPicture && onPicture(picturePoint(event));
        pressedOnPicture = false;
      }
    },
    // Follows pointerup. Its detail counts the clicks in a row: every second
    // one is a double-click, which comes after the click of its first press.
    click(event) {
      if (event.button === 0 && releasedOnPicture) {
        releasedOnPicture = false;
        queue(event.detail % 2 === 0 ? kInput.doubleClick : kInput.click, 0, 0, 0);
      }
    },
  };

  // ---------------------------------------------------------------- pictures
  // A picture shown but not yet decoding; the one decoding; the one decoded
  // and waiting for the display's next frame. Only the latest shown is
  // decoded next, and only once the one before it is drawn.
  let wanted = null;
  let decoding = false;
  let decoded = null;

  function decodeWanted() {
    const picture = wanted;
    wanted = null;
    decoding = true;
    const bytes = HEAPU8.slice(picture.address, picture.address + picture.size);
    createImageBitmap(new Blob([bytes], {type: 'image/jpeg'})).then(
      (bitmap) => {
        decoding = false;
        if (status.state !== 'running') {
          bitmap.close();
          return;
        }
        decoded = {bitmap, name: picture.name};
        requestAnimationFrame(draw);
      },
      () => {
        decoding = false;
        failWhileRunning(`${picture.name} does not decode`);
      });
  }

  function draw() {
    if (status.state !== 'running') {
      return;
    }
    context.drawImage(decoded.bitmap, 0, 0);
    decoded.bitmap.close();
    if (status.picture === null) {
      performance.mark('morvane-first-picture');
    }
    status.picture = decoded.name;
    decoded = null;
    if (wanted !== null) {
      decodeWanted();
    }
  }

  // ------------------------------------------------------------------ pauses
  const channel = new MessageChannel();
  let onMessage = null;
  channel.port1.onmessage = () => {
    const next = onMessage;
    onMessage = null;
    if (next !== null) {
      next();
    }
  };
  let wake = null;

  // A failure found while the program runs ends it at its next pause, at once.
  let failure = null;
  function failWhileRunning(message) {
    if (failure === null) {
      failure = message;
    }
    if (wake !== null) {
      const resume = wake;
      wake = null;
      resume();
    }
  }

  function stopTakingInput(state, text) {
    status.state = state;
    for (const type of Object.keys(listeners)) {
      canvas.removeEventListener(type, listeners[type]);
    }
    inputs.length = 0;
    taken = 0;
    notice.textContent = text;
    notice.hidden = false;
  }

  return {
    open(caption, width, height) {
      document.title = caption.replace(/ {2,}/g, (run) => '\u00a0'.repeat(run.length));
      canvas.width = width;
      canvas.height = height;
      // No destructuring in for-of: emscripten 3.1.6's minifier drops it.
      for (const type of Object.keys(listeners)) {
        canvas.addEventListener(type, listeners[type]);
      }
      status.state = 'running';
      canvas.focus({preventScroll: true});
    },

    show(address, size, name) {
      status.shown = name;
      wanted = {address, size, name};
      if (!decoding && decoded === null) {
        decodeWanted();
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

    // Gives the browser at least one turn, however short the wait.
    wait(milliseconds) {
      return new Promise((resolve) => {
        const deadline = performance.now() + milliseconds;
        wake = resolve;
        const check = () => {
          if (wake !== resolve) {
            return;  // woken early by a failure
          }
          if (failure !== null || performance.now() >= deadline) {
            wake = null;
            resolve();
          } else {
            next();
          }
        };
        const next = () => {
          const left = deadline - performance.now();
          if (left > 2 * kMessageWaitMs) {
            setTimeout(check, left - kMessageWaitMs);
          } else {
            onMessage = check;
            channel.port2.postMessage(null);
          }
        };
        next();
      });
    },

    failure() {
      return failure;
    },

    end() {
      stopTakingInput('ended', kEndedText);
    },

    // The first failure is the one told; the page takes no input after it.
    fail(message) {
      if (status.state === 'loading') {
        stopTakingInput('failed', `Morvane stopped: it could not be loaded (${message})`);
      } else if (status.state === 'running') {
        stopTakingInput('failed', `Morvane stopped: ${message}`);
      }
    },
  };
})();

// Whatever goes wrong on the way, the page says so rather than staying blank.
Module.onAbort = (what) => morvanePage.fail(String(what));
addEventListener('error', (event) => morvanePage.fail(String(event.error ?? event.message)));
addEventListener('unhandledrejection', (event) => morvanePage.fail(String(event.reason)));
if (typeof WebAssembly !== 'object') {
  morvanePage.fail('this browser does not run WebAssembly');
}
