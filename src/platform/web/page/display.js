// The display's frames, which pictures are drawn in, their refresh rate, and
// the browser's turns between the program's steps.
import {fallbackRefreshRate} from './config.js';

// Display frames sampled to measure the refresh rate.
const kRefreshSamples = 20;

export const nextFrame = () => new Promise((resolve) => { requestAnimationFrame(resolve); });

// The display's refresh interval: the shortest between consecutive frames,
// the program's fallback rate until measured. A browser busy loading stretches some intervals,
// and a pacer that took one of those would skip frames; one that takes too
// short an interval only waits for the next frame. Measured again once the
// pictures are in, and each time the page is shown, maybe on another screen.
let refreshMs = 1000 / fallbackRefreshRate;
export const refreshRate = () => 1000 / refreshMs;
export async function measureRefresh() {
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
export const browserTurn = () => new Promise((resolve) => {
  turns.push(resolve);
  turnChannel.port2.postMessage(null);
});
