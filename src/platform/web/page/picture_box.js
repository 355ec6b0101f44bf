// The picture's box on whole device pixels, wherever the page's centring and
// the text below it would put it: a browser draws a canvas snapped to device
// pixels but takes clicks on its unsnapped box, so that a click on the
// picture's edge pixel would miss it.
import {pictureArea} from './config.js';

const frame = document.getElementById('frame');
const canvas = document.getElementById('picture');

// The box's size in device pixels, as last fitted, and what follows it.
export const boxDevicePixels = {width: pictureArea.width, height: pictureArea.height};
const whenFitted = [];
export function onBoxFitted(callback) {
  whenFitted.push(callback);
}

// A length in CSS pixels that the device shows with `devicePixels` of its own.
const cssPixels = (devicePixels) => `${devicePixels / devicePixelRatio}px`;

function fitToDevicePixels() {
  const ratio = devicePixelRatio;
  frame.style.width = '';
  frame.style.left = '';
  frame.style.top = '';
  canvas.style.height = '';
  // The size the page's style gives, cut to whole device pixels, the height
  // in the picture's proportions.
  const width = Math.max(1, Math.floor(frame.getBoundingClientRect().width * ratio + 0.001));
  const height = Math.max(1, Math.round(width * pictureArea.height / pictureArea.width));
  frame.style.width = cssPixels(width);
  canvas.style.height = cssPixels(height);
  // Then moved by less than a device pixel to the nearest whole one, counted
  // from the document's corner, which scrolling moves by whole device pixels.
  // Moved in the layout, not by a transform: every engine then takes clicks
  // on the box where it draws it.
  const box = frame.getBoundingClientRect();
  const shift = (at) => `${(Math.round(at * ratio) - at * ratio) / ratio}px`;
  frame.style.left = shift(box.left + scrollX);
  frame.style.top = shift(box.top + scrollY);
  if (width !== boxDevicePixels.width || height !== boxDevicePixels.height) {
    boxDevicePixels.width = width;
    boxDevicePixels.height = height;
    for (const callback of whenFitted) {
      callback();
    }
  }
}

// Fitted again whenever what places the box changes: the viewport, the text
// below the picture as it wraps or its font arrives, and the device's scale,
// which changes on zoom or on a move to another screen.
const placers = new ResizeObserver(fitToDevicePixels);
for (const element of [document.body, document.getElementById('controls'),
  document.getElementById('typing-buttons')]) {
  placers.observe(element);
}
function followScale() {
  matchMedia(`(resolution: ${devicePixelRatio}dppx)`).addEventListener('change', () => {
    fitToDevicePixels();
    followScale();
  }, {once: true});
}
followScale();
fitToDevicePixels();
