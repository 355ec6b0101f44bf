// The window's side that the program calls (web_window.cpp): the canvas the
// pictures are drawn on, the input queued for the program's event passes, the
// display frames and timers its passes wait for, and the sentence that says
// why it ended.
import {offerTheApp} from './app.js';
import {frameIndex, pictureArea} from './config.js';
import {browserTurn, measureRefresh, nextFrame, refreshRate} from './display.js';
import {inputComes, listen, pendingInputs, takeInput} from './input.js';
import {end, failWith, failureSentence, orFailure, status} from './state.js';
import {drawPicture} from './picture_canvas.js';
import {arrivals, decoded} from './pictures.js';
import {pictureComing, pictureShown, sharpPicture} from './sharp_pictures.js';
import {kSay} from './sentences.js';

const firstPicture = document.getElementById('first-picture');
const loading = document.getElementById('loading');

globalThis.morvanePage = {
  open(caption, width, height) {
    // document.title collapses runs of spaces: the caption's runs become
    // no-break spaces.
    document.title = caption.replace(/ {2,}/g, (run) => '\u00a0'.repeat(run.length));
    // The canvas has the picture area's size, which the page was built with
    // from the program's source: a program of another size is of another version.
    if (width !== pictureArea.width || height !== pictureArea.height) {
      failWith(kSay.otherVersion);
    }
    if (failureSentence() === null) {
      listen();
      status.state = 'running';
      measureRefresh();
    }
  },

  refreshRate,

  // Resolves once the picture named `name` has arrived, true, or input
  // waits for the program, false; either after the browser has had a turn,
  // in which the input that waits reaches the page. True once the page has failed.
  async takePicture(name) {
    let arrived = false;
    if (pendingInputs() === 0) {
      const picture = arrivals[frameIndex.get(name)].arrived;
      arrived = await orFailure(Promise.race([picture.then(() => true), inputComes()]));
    }
    await orFailure(browserTurn());
    return arrived !== false || failureSentence() !== null;
  },

  // Draws the picture in the first display frame that starts `earliestMs`
  // from now or later, once it is decoded: sharp, as a step from a picture
  // that stayed, where its sharp form is decoded already. A picture already
  // on the canvas is not drawn again, but the pass still waits for its frame.
  async present(name, earliestMs) {
    const earliest = performance.now() + earliestMs;
    const index = frameIndex.get(name);
    if (status.picture !== name) {
      pictureComing();
    }
    const picture = await orFailure(decoded[index]);
    for (;;) {
      const frame = await orFailure(nextFrame());
      if (failureSentence() !== null) {
        return;
      }
      if (frame >= earliest) {
        break;
      }
    }
    if (status.picture !== name) {
      drawPicture(picture, sharpPicture(index));
      pictureShown(index);
      if (status.picture === null) {
        loading.hidden = true;
        firstPicture.remove();
        offerTheApp();
      }
      status.picture = name;
    }
  },

  pendingInputs,
  takeInput,

  // One timer; in a hidden tab the browser may run it late, which the
  // program's schedule absorbs.
  wait(milliseconds) {
    return orFailure(new Promise((resolve) => { setTimeout(resolve, milliseconds); }));
  },

  failure: failureSentence,
  end,

  fail(message) {
    failWith(kSay.stopped(message));
  },
};
