// The page around the program: it fetches the program and the pictures, says
// how loading goes, and is the window's side that the program calls: the
// canvas the pictures are drawn on, the input queued for the program's event
// passes, the display frames and timers its passes wait for, and the sentence
// that says why it ended. It starts the program's script once it has set up
// what that script looks for.
(() => {
  'use strict';

  // Keys that type a character without a one-character name.
  const kNamedKeys = new Map([['Escape', 27], ['Enter', 13], ['Tab', 9], ['Backspace', 8]]);
  // Keys that type a character and keep their meaning in the page too: the
  // focus moves on, a focused button is pressed, the browser goes back.
  const kPageKeys = new Set(['Tab', 'Enter', 'Backspace']);
  // Display frames sampled to measure the refresh rate.
  const kRefreshSamples = 20;

  // What a visitor is told, in words of the visitor's.
  const kSay = {
    ended: 'Morvane has ended.',
    missing: (name) => `Part of this page is missing on the site (${name}). Reload the page; ` +
        'if that does not help, the site is being updated or is broken.',
    otherVersion: 'The parts of this page come from two versions of Morvane. Reload the page ' +
        'to get matching ones.',
    noWebAssembly: 'This browser cannot run Morvane: it does not run WebAssembly. A newer ' +
        'browser, or one with WebAssembly turned on, can.',
    blocked: 'This site\'s security settings keep Morvane from running: its Content-Security-' +
        'Policy must allow \'wasm-unsafe-eval\' for scripts.',
    offline: 'Morvane could not be loaded: the network did not answer. Check the connection ' +
        'and reload the page.',
    damaged: (name) => `A picture of Morvane is damaged (${name}). Reload the page; if that does ` +
        'not help, the site\'s copy is broken.',
    stopped: (why) => `Morvane stopped: ${why}`,
    loading: 'Loading Morvane…',
  };

  const script = document.currentScript;
  const files = {
    program: script.dataset.program,
    wasm: script.dataset.programWasm,
    firstPicture: script.dataset.firstPicture,
    otherPictures: script.dataset.otherPictures,
  };
  const pictureSizes = script.dataset.pictureSizes.split(' ').map(Number);
  // What the page shares with the program, written into index.html from the
  // program's own source when the page is built: the pictures' names, frame 0
  // first; the kinds of input, numbered in their order; the order of an
  // input's fields in the program's memory; the refresh rate until measured.
  const frameNames = script.dataset.frameNames.split(' ');
  const frameIndex = new Map(frameNames.map((name, index) => [name, index]));
  const kInput = Object.fromEntries(
      script.dataset.inputKinds.split(' ').map((kind, number) => [kind, number]));
  const inputFields = script.dataset.inputFields.split(' ');
  const fallbackRefreshRate = Number(script.dataset.fallbackRefreshRate);
  const ownScripts = [script.src, new URL(files.program, document.baseURI).href];

  const canvas = document.getElementById('picture');
  const firstPicture = document.getElementById('first-picture');
  const loading = document.getElementById('loading');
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

  function tell(sentence) {
    loading.hidden = true;
    document.getElementById('notice-text').textContent = sentence;
    notice.hidden = false;
  }

  function stop(state, sentence) {
    status.state = state;
    listening.abort();
    inputs.length = 0;
    taken = 0;
    tell(sentence);
  }

  // `sentence` is what the visitor reads.
  function failWith(sentence) {
    if (failure !== null) {
      return;
    }
    failure = sentence;
    announceFailure();
    stop('failed', sentence);
  }

  // An error counts as the page's own when it was thrown from its scripts or
  // from the program they run; another script's is its own business.
  function isOwnError(error, fileName) {
    const stack = String(error && error.stack);
    return ownScripts.some((url) => fileName === url || stack.includes(url));
  }

  document.getElementById('start-again').addEventListener('click', () => location.reload());

  // ------------------------------------------------------------------ input
  // Kept in arrival order until an event pass takes them.
  const inputs = [];
  let taken = 0;

  // Set while the start-up waits for a picture, which input interrupts.
  let wakeOnInput = null;

  function queue(kind, characterCode = 0, x = 0, y = 0) {
    if (status.state === 'running') {
      inputs.push({kind, characterCode, x, y});
      if (wakeOnInput !== null) {
        wakeOnInput();
      }
    }
  }

  function characterOf(event) {
    if (event.isComposing) {
      return null;
    }
    // A key with Ctrl, Alt or Meta belongs to the browser (reload, zoom, tabs);
    // AltGr, which some systems report as Ctrl+Alt, types.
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
  let pressedAt = [0, 0];
  // How far a finger may stray and still tap, in CSS pixels, as browsers allow.
  const kTapSlop = 10;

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
      pressedAt = [event.clientX, event.clientY];
      // A mouse has moved to where it presses; a finger or a pen may land anywhere.
      if (pressedBy !== 'mouse') {
        queue(kInput.pointerMove, 0, ...picturePoint(event));
      }
      pressedOnPicture = onPicture(picturePoint(event));
      // Captured while the button is held, so the moves keep coming from
      // outside the canvas, in its coordinates: negative above or left of it.
      canvas.setPointerCapture(event.pointerId);
    },
    // A finger or a pen that lifts where it pressed has tapped: a click, and
    // only a click, as a double-tap is too easily made by chance to end the
    // program. Taps are told here rather than by the browser's click, which
    // a browser may leave out after a drag, taking the tap for a gesture.
    pointerup(event) {
      if (event.button !== 0 || !event.isPrimary) {
        return;
      }
      // The browser's click also follows a release outside the canvas when the
      // pointer is captured: a click needs both the press and the release on
      // the picture.
      releasedOnPicture = pressedOnPicture && onPicture(picturePoint(event));
      pressedOnPicture = false;
      const strayed = Math.hypot(event.clientX - pressedAt[0], event.clientY - pressedAt[1]);
      if (pressedBy !== 'mouse' && releasedOnPicture && strayed <= kTapSlop) {
        queue(kInput.click);
      }
    },
    // A mouse's click follows pointerup. Its detail counts the clicks in a
    // row: every second one is a double-click, which comes after the click of
    // its first press.
    click(event) {
      if (event.button === 0 && releasedOnPicture && pressedBy === 'mouse') {
        releasedOnPicture = false;
        queue(event.detail % 2 === 0 ? kInput.doubleClick : kInput.click);
      }
    },
  };

  // The buttons that type the program's characters where there is no keyboard,
  // shown where the pointer is coarse (page.css): a finger's taps are only clicks.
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
    // Keys are taken from the whole document, so that a click beside the
    // picture does not deafen the program.
    const targets = [
      [document, pageListeners],
      [canvas, canvasListeners],
      [document.getElementById('typing-buttons'), buttonListeners],
    ];
    for (const [target, listeners] of targets) {
      for (const type of Object.keys(listeners)) {
        target.addEventListener(type, listeners[type], options);
      }
    }
  }

  // ---------------------------------------------------------- display frames
  const nextFrame = () => new Promise((resolve) => { requestAnimationFrame(resolve); });

  // The display's refresh interval: the shortest between consecutive frames,
  // the program's fallback rate until measured. A browser busy loading stretches some intervals,
  // and a pacer that took one of those would skip frames; one that takes too
  // short an interval only waits for the next frame. Measured again once the
  // pictures are in, and each time the page is shown, maybe on another screen.
  let refreshMs = 1000 / fallbackRefreshRate;
  async function measureRefresh() {
    let shortest = Infinity;
    let last = await nextFrame();
    for (let sample = 0; sample < kRefreshSamples; ++sample) {
      const time = await nextFrame();
      shortest = Math.min(shortest, time - last);
      last = time;
    }
    if (shortest > 0) {
      refreshMs = shortest;
    }
  }
  addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'visible') {
      measureRefresh();
    }
  });

  // A turn for the browser: the input that waits is dispatched before it ends.
  const turnChannel = new MessageChannel();
  const turns = [];
  turnChannel.port1.onmessage = () => turns.shift()();
  const browserTurn = () => new Promise((resolve) => {
    turns.push(resolve);
    turnChannel.port2.postMessage(null);
  });

  // ---------------------------------------------------------------- pictures
  // Frame 0 comes with the page, whose <img> shows it until the program draws;
  // the program is asked for once it is in, and the other 23 pictures, in one
  // file, once the program is in too, so that on a slow link nothing shares it
  // with what comes before. Each is taken as soon as its bytes are in and
  // decoded at once, off the page's thread, and kept decoded: drawing a kept
  // picture costs a copy, decoding it again a great deal more.
  const arrivals = pictureSizes.map(() => {
    let arrive;
    const arrived = new Promise((resolve) => { arrive = resolve; });
    return {arrived, arrive};
  });
  const decoded = arrivals.map(({arrived}, index) => arrived.then(
      (source) => createImageBitmap(source).catch(() => {
        failWith(kSay.damaged(frameNames[index]));
      })));

  // Frame 0 once the <img> has it. One that did not come is fetched again to
  // tell a missing file or a network gone from a damaged picture.
  function takeFirstPicture() {
    const shown = () => {
      loading.classList.add('over-picture');
      arrivals[0].arrive(firstPicture);
    };
    const unshown = () => fetchFile(files.firstPicture).then(
        () => failWith(kSay.damaged(frameNames[0])), () => failWith(kSay.offline));
    if (!firstPicture.complete) {
      firstPicture.addEventListener('load', shown);
      firstPicture.addEventListener('error', unshown);
    } else if (firstPicture.naturalWidth > 0) {
      shown();
    } else {
      unshown();
    }
    return arrivals[0].arrived;
  }

  // Fetches the pictures `first` to `last` that the file `name` holds.
  async function fetchPictures(name, first, last) {
    const response = await fetchFile(name);
    const sizes = pictureSizes.slice(first, last + 1);
    const whole = new Uint8Array(sizes.reduce((sum, size) => sum + size, 0));
    let received = 0;
    let next = 0;
    let end = sizes[0];
    const takeArrived = () => {
      while (next < sizes.length && received >= end) {
        arrivals[first + next].arrive(
            new Blob([whole.subarray(end - sizes[next], end)], {type: 'image/jpeg'}));
        end += sizes[++next] || 0;
      }
    };
    const reader = response.body.getReader();
    for (;;) {
      const {done, value} = await reader.read();
      if (done) {
        break;
      }
      whole.set(value.subarray(0, whole.length - received), received);
      received = Math.min(whole.length, received + value.length);
      takeArrived();
    }
    if (next < sizes.length) {
      failWith(kSay.damaged(frameNames[first + next]));
    }
  }

  // ----------------------------------------------------------------- loading
  // A file of the page, or the failure that says why it could not be had.
  async function fetchFile(name) {
    let response;
    try {
      response = await fetch(name);
    } catch {
      failWith(kSay.offline);
      return new Promise(() => {});
    }
    if (!response.ok) {
      failWith(kSay.missing(name));
      return new Promise(() => {});
    }
    return response;
  }

  let policyBlockedWebAssembly = false;
  addEventListener('securitypolicyviolation', (event) => {
    if (event.blockedURI === 'wasm-eval' || /wasm/.test(event.sample)) {
      policyBlockedWebAssembly = true;
    }
  });

  // The program is compiled as it arrives, while the program's script loads.
  async function compileProgram() {
    const response = await fetchFile(files.wasm);
    const compiled = response.headers.get('Content-Type') === 'application/wasm'
        ? WebAssembly.compileStreaming(response)
        : response.arrayBuffer().then((bytes) => WebAssembly.compile(bytes));
    return compiled;
  }

  async function instantiateProgram(compiling, imports) {
    try {
      const module = await compiling;
      return {instance: await WebAssembly.instantiate(module, imports), module};
    } catch (error) {
      // A program and a script that do not fit: imports missing, or of other types.
      if (error instanceof WebAssembly.LinkError || error instanceof TypeError) {
        failWith(kSay.otherVersion);
      } else if (policyBlockedWebAssembly || /unsafe-eval|CSP|Content.Security/i.test(error)) {
        failWith(kSay.blocked);
      } else {
        failWith(kSay.stopped(String(error)));
      }
      return new Promise(() => {});
    }
  }

  // The program's script sets itself up on what it finds here.
  let compiling = null;
  globalThis.Module = {
    instantiateWasm(imports, receive) {
      instantiateProgram(compiling, imports).then(({instance, module}) => receive(instance, module));
      return {};
    },
    onAbort: (what) => failWith(kSay.stopped(String(what))),
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
  };

  // ------------------------------------------------ the window's side of it
  globalThis.morvanePage = {
    open(caption, width, height) {
      // document.title collapses runs of spaces: the caption's runs become
      // no-break spaces.
      document.title = caption.replace(/ {2,}/g, (run) => '\u00a0'.repeat(run.length));
      canvas.width = width;
      canvas.height = height;
      if (failure === null) {
        listen();
        status.state = 'running';
        measureRefresh();
      }
    },

    refreshRate() {
      return 1000 / refreshMs;
    },

    // Resolves once the picture named `name` has arrived, true, or input
    // waits for the program, false; either after the browser has had a turn,
    // in which the input that waits reaches the page. True once the page has failed.
    async takePicture(name) {
      let arrived = true;
      if (inputs.length === taken) {
        const inputCame = new Promise((resolve) => { wakeOnInput = () => resolve(false); });
        const picture = arrivals[frameIndex.get(name)].arrived;
        arrived = await orFailure(Promise.race([picture.then(() => true),
                                                inputCame]));
        wakeOnInput = null;
      } else {
        arrived = false;
      }
      await orFailure(browserTurn());
      return arrived !== false || failure !== null;
    },

    // Draws the picture in the first display frame that starts `earliestMs`
    // from now or later, once it is decoded. A picture already on the canvas
    // is not drawn again, but the pass still waits for its frame.
    async present(name, earliestMs) {
      status.shown = name;
      const earliest = performance.now() + earliestMs;
      const picture = await orFailure(decoded[frameIndex.get(name)]);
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
          loading.hidden = true;
          firstPicture.remove();
          offerTheApp();
        }
        status.picture = name;
      }
    },

    // Called once at the start of each event pass.
    eventPass() {
      ++status.passes;
    },

    pendingInputs() {
      return inputs.length - taken;
    },

    // The oldest input not yet taken, its fields in the program's order.
    takeInput() {
      const input = inputs[taken++];
      if (taken === inputs.length) {
        inputs.length = 0;
        taken = 0;
      }
      return inputFields.map((field) => input[field]);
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
      stop('ended', kSay.ended);
    },

    fail(message) {
      failWith(kSay.stopped(message));
    },
  };

  // Kept for offline use and installable as an app, once the page has shown
  // its first picture: the caching and the app's icons do not share the link
  // with what that picture needs.
  function offerTheApp() {
    const manifest = document.createElement('link');
    manifest.rel = 'manifest';
    manifest.href = script.dataset.manifest;
    document.head.append(manifest);
    if ('serviceWorker' in navigator) {
      navigator.serviceWorker.register('service-worker.js').catch(() => {});
    }
  }

  // ------------------------------------------------------------------ start
  // Whatever goes wrong with the program or the page's scripts, the page says
  // so and the program ends; errors of other scripts are left to the console.
  addEventListener('error', (event) => {
    if (isOwnError(event.error, event.filename)) {
      failWith(kSay.stopped(String(event.error || event.message)));
    }
  });
  addEventListener('unhandledrejection', (event) => {
    if (isOwnError(event.reason, '')) {
      failWith(kSay.stopped(String(event.reason)));
    }
  });

  const styleApplied = () =>
      getComputedStyle(document.documentElement).getPropertyValue('--page-style').trim() !== '';
  // A deferred script may run before the style sheet is in: WebKit does not
  // hold it back for one still loading, so a slow sheet is only missing once
  // the document has finished loading without it.
  const styleArrived = new Promise((resolve) => {
    if (styleApplied() || document.readyState === 'complete') {
      resolve(styleApplied());
    } else {
      addEventListener('load', () => resolve(styleApplied()), {once: true});
    }
  });

  styleArrived.then((arrived) => {
    if (!arrived) {
      failWith(kSay.missing(script.dataset.style));
    } else if (typeof WebAssembly !== 'object') {
      failWith(kSay.noWebAssembly);
    } else {
      start();
    }
  });

  function start() {
    loading.textContent = kSay.loading;
    const offline = () => failWith(kSay.offline);
    takeFirstPicture().then(() => {
      compiling = compileProgram();
      compiling.catch(() => {});  // told when the program's script asks for it
      // Started here rather than by index.html, so that a missing script is
      // told of in every browser.
      const program = document.createElement('script');
      program.src = files.program;
      program.addEventListener('error', () => failWith(kSay.missing(files.program)));
      document.head.append(program);
      // A program that does not compile is told of when its script asks for it.
      compiling.then(
          () => fetchPictures(files.otherPictures, 1, pictureSizes.length - 1).catch(offline),
          () => {});
    });
    Promise.all(decoded).then(measureRefresh);
  }
})();
