// The visitor's input, queued for the program's event passes: keys typed
// anywhere on the page, the pointer over the picture, and the buttons that
// type where there is no keyboard.
import {inputFields, kInput, pictureArea} from './config.js';
import {onStop, status} from './state.js';

const canvas = document.getElementById('picture');

// Keys that type a character without a one-character name.
const kNamedKeys = new Map([['Escape', 27], ['Enter', 13], ['Tab', 9], ['Backspace', 8]]);
// Keys that type a character and keep their meaning in the page too: the
// focus moves on, a focused button is pressed, the browser goes back.
const kPageKeys = new Set(['Tab', 'Enter', 'Backspace']);

// Kept in arrival order until an event pass takes them.
const inputs = [];
let taken = 0;

// Set while the start-up waits for a picture, which input interrupts.
let wakeOnInput = null;

export const pendingInputs = () => inputs.length - taken;

// The oldest input not yet taken, its fields in the program's order.
export function takeInput() {
  const input = inputs[taken++];
  if (taken === inputs.length) {
    inputs.length = 0;
    taken = 0;
  }
  return inputFields.map((field) => input[field]);
}

// Resolves, false, when input comes for the program.
export function inputComes() {
  return new Promise((resolve) => {
    wakeOnInput = () => {
      wakeOnInput = null;
      resolve(false);
    };
  });
}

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

// In picture pixels from the canvas's top-left corner, whatever size it is
// shown at and whatever its backing store's, cut down to a device pixel's
// part of a picture pixel: whole pixels at one device pixel a CSS pixel, half
// pixels at two, where a move of one device pixel up is a move up.
function picturePoint(event) {
  const box = canvas.getBoundingClientRect();
  const along = (offset, pixels, size) =>
    Math.floor(offset * pixels / size * devicePixelRatio) / devicePixelRatio;
  return [
    along(event.clientX - box.left, pictureArea.width, box.width),
    along(event.clientY - box.top, pictureArea.height, box.height),
  ];
}

function onPicture([x, y]) {
  return x >= 0 && y >= 0 && x < pictureArea.width && y < pictureArea.height;
}

let pressedOnPicture = false;
let releasedOnPicture = false;
let pressedBy = 'mouse';
let pressedAt = [0, 0];
// How far a finger may stray and still tap, in CSS pixels, as browsers allow.
const kTapSlop = 10;

const listening = new AbortController();
onStop(() => {
  listening.abort();
  inputs.length = 0;
  taken = 0;
});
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

export function listen() {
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
