// The page around the program: it fetches the program and the pictures, says
// how loading goes, and is the window's side that the program calls. It
// starts the program's script once it has set up what that script looks for.
import {files, pageScript} from './config.js';
import {measureRefresh} from './display.js';
import {failWith} from './state.js';
import {decoded, fetchOtherPictures, takeFirstPicture} from './pictures.js';
import './picture_box.js';
import {loadProgram} from './program.js';
import {fetchSharpPictures} from './sharp_pictures.js';
import {kSay} from './sentences.js';
import './window_side.js';

const ownScripts = [pageScript, new URL(files.program, document.baseURI).href];

// An error counts as the page's own when it was thrown from its scripts or
// from the program they run; another script's is its own business.
function isOwnError(error, fileName) {
  const stack = String(error && error.stack);
  return ownScripts.some((url) => fileName === url || stack.includes(url));
}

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
// A module script may run before the style sheet is in: WebKit does not hold
// it back for one still loading, so a slow sheet is only missing once the
// document has finished loading without it.
const styleArrived = new Promise((resolve) => {
  if (styleApplied() || document.readyState === 'complete') {
    resolve(styleApplied());
  } else {
    addEventListener('load', () => resolve(styleApplied()), {once: true});
  }
});

// Frame 0 first, then the program, then the other pictures, then, for a box
// of more device pixels than they have, the same at twice the size: on a slow
// link nothing shares it with what comes before.
function start() {
  document.getElementById('loading').textContent = kSay.loading;
  const offline = () => failWith(kSay.offline);
  takeFirstPicture().then(() => {
    // A program that does not compile is told of when its script asks for it.
    loadProgram().then(
        () => fetchOtherPictures().then(fetchSharpPictures, offline), () => {});
  });
  Promise.all(decoded).then(measureRefresh);
}

styleArrived.then((arrived) => {
  if (!arrived) {
    failWith(kSay.missing(files.style));
  } else if (typeof WebAssembly !== 'object') {
    failWith(kSay.noWebAssembly);
  } else {
    start();
  }
});
