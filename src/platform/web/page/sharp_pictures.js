// The pictures at twice the size, for a box of more device pixels than the
// picture area: a picture that stays shown is drawn again from its own,
// sharp. They come in one file, fetched once the other pictures are all in,
// so that nothing shares the link with those, and only where the box takes
// them; one that does not come or does not decode leaves its picture as it is.
import {files, sharpPictureSizes} from './config.js';
import {nextFrame} from './display.js';
import {onBoxFitted} from './picture_box.js';
import {boxTakesSharpPictures, sharpenPicture, sharpPictureOnCanvas} from './picture_canvas.js';
import {receivePictures} from './pictures.js';
import {onStop} from './state.js';

// How long a picture stays shown before it is drawn sharp: at a pause, a
// stop, a scrub and the slower paces. At the faster ones the picture of the
// picture area's size is shown, scaled by the browser, which keeps the
// processor's time within 1.5 times what it is at one device pixel a CSS
// pixel; decoding and drawing the large one at each step would not.
const kStillMs = 100;

const count = sharpPictureSizes.length;

// Kept encoded as they arrive: decoded, the 24 would take 290 MB. Only the
// picture shown and its neighbours are decoded, and kept so, so that a step
// either way is sharp at once.
const encoded = [];
const decodings = new Map();
const decoded = new Map();

// The picture shown, by its index; whether another is on its way, whether it
// has stayed, and whether the one on its way comes after one that stayed; and
// a count of the pictures that came, which a sharp drawing under way gives way to.
let shown = null;
let coming = false;
let still = false;
let stepFromStill = false;
let changes = 0;
let stillTimer;
let ended = false;

const near = (index) => [(index + count - 1) % count, index, (index + 1) % count];

function forget(index) {
  const bitmap = decoded.get(index);
  if (bitmap !== undefined) {
    bitmap.close();
  }
  decodings.delete(index);
  decoded.delete(index);
}

// Decodes the pictures near `index` that have come, and forgets the others.
function decodeNear(index) {
  const wanted = near(index);
  for (const kept of [...decodings.keys()]) {
    if (!wanted.includes(kept)) {
      forget(kept);
    }
  }
  for (const wantedIndex of wanted) {
    if (encoded[wantedIndex] !== undefined && !decodings.has(wantedIndex)) {
      const decoding = createImageBitmap(encoded[wantedIndex]).then((bitmap) => {
        if (decodings.get(wantedIndex) !== decoding) {
          bitmap.close();
          return null;
        }
        decoded.set(wantedIndex, bitmap);
        return bitmap;
      }, () => null);
      decodings.set(wantedIndex, decoding);
    }
  }
}

const mayDrawSharp = (change) =>
    change === changes && still && !ended && boxTakesSharpPictures();

// The picture shown drawn sharp, in a display frame, unless another is on
// its way by then: in a hidden tab, once it is shown again.
async function sharpen() {
  const change = changes;
  await nextFrame();
  if (!mayDrawSharp(change)) {
    return;
  }
  decodeNear(shown);
  const sharp = await decodings.get(shown);
  await nextFrame();
  if (sharp && mayDrawSharp(change) && decoded.get(shown) === sharp &&
      sharpPictureOnCanvas() !== sharp) {
    sharpenPicture(sharp);
  }
}

function awaitStill() {
  clearTimeout(stillTimer);
  stillTimer = setTimeout(() => {
    still = true;
    sharpen();
  }, kStillMs);
}

// The sharp form of the picture `index` on its way, when it is a step from
// one that stayed, the box takes it and it is decoded; null otherwise. A run
// at a faster pace passes the neighbours of where it stopped last, which are
// decoded still: drawn sharp there, each switching the backing store's size,
// they would more than double the processor's time the run takes.
export function sharpPicture(index) {
  return stepFromStill && boxTakesSharpPictures() && !ended ? decoded.get(index) || null : null;
}

// Another picture is on its way to the canvas.
export function pictureComing() {
  ++changes;
  coming = true;
  stepFromStill = still;
  still = false;
  clearTimeout(stillTimer);
}

// The picture `index` is on the canvas.
export function pictureShown(index) {
  shown = index;
  coming = false;
  if (boxTakesSharpPictures()) {
    awaitStill();
  }
}

function arrived(index, picture) {
  encoded[index] = picture;
  if (still && near(shown).includes(index)) {
    sharpen();
  }
}

let mayFetch = false;
let fetched = false;
function fetchWhenTaken() {
  if (!mayFetch || fetched || ended || !boxTakesSharpPictures()) {
    return;
  }
  fetched = true;
  fetch(files.sharpPictures).then(
      (response) => response.ok && receivePictures(response, sharpPictureSizes, arrived))
      .catch(() => {});
}

// Called once the other pictures are all in.
export function fetchSharpPictures() {
  mayFetch = true;
  fetchWhenTaken();
}

// The box may come to take them (a zoom, a move to a denser screen) or no
// longer (back): fetched then, or no longer kept decoded.
onBoxFitted(() => {
  if (boxTakesSharpPictures()) {
    fetchWhenTaken();
    if (still) {
      sharpen();
    } else if (shown !== null && !coming) {
      awaitStill();
    }
  } else {
    for (const index of [...decodings.keys()]) {
      forget(index);
    }
  }
});

onStop(() => {
  ended = true;
  clearTimeout(stillTimer);
});
