// The pictures, as they arrive and once decoded.
import {files, frameNames, pictureSizes} from './config.js';
import {fetchFile} from './fetch_file.js';
import {failWith} from './state.js';
import {kSay} from './sentences.js';

const firstPicture = document.getElementById('first-picture');
const loading = document.getElementById('loading');

// Frame 0 comes with the page, whose <img> shows it until the program draws;
// the program is asked for once it is in, and the other 23 pictures, in one
// file, once the program is in too, so that on a slow link nothing shares it
// with what comes before. Each is taken as soon as its bytes are in and
// decoded at once, off the page's thread, and kept decoded: drawing a kept
// picture costs a copy, decoding it again a great deal more.
export const arrivals = pictureSizes.map(() => {
  let arrive;
  const arrived = new Promise((resolve) => { arrive = resolve; });
  return {arrived, arrive};
});
export const decoded = arrivals.map(({arrived}, index) => arrived.then(
    (source) => createImageBitmap(source).catch(() => {
      failWith(kSay.damaged(frameNames[index]));
    })));

// Frame 0 once the <img> has it. One that did not come is fetched again to
// tell a missing file or a network gone from a damaged picture.
export function takeFirstPicture() {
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

// Takes each of the pictures that `response` holds one after another, of
// `sizes` bytes, as soon as its bytes are in: take(index, picture), a JPEG
// Blob. Resolves to how many came whole.
export async function receivePictures(response, sizes, take) {
  const whole = new Uint8Array(sizes.reduce((sum, size) => sum + size, 0));
  let received = 0;
  let next = 0;
  let end = sizes[0];
  const takeArrived = () => {
    while (next < sizes.length && received >= end) {
      take(next, new Blob([whole.subarray(end - sizes[next], end)], {type: 'image/jpeg'}));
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
  return next;
}

// Fetches the pictures after frame 0, in one file.
export async function fetchOtherPictures() {
  const response = await fetchFile(files.otherPictures);
  const sizes = pictureSizes.slice(1);
  const taken = await receivePictures(
      response, sizes, (index, picture) => arrivals[1 + index].arrive(picture));
  if (taken < sizes.length) {
    failWith(kSay.damaged(frameNames[1 + taken]));
  }
}
