// The canvas the program's pictures are drawn on. Its box lies on whole device
// pixels, wherever the page's centring and the text below it would put it,
// because a browser draws a canvas snapped to device pixels but takes clicks
// on its unsnapped box: a click on the picture's edge pixel would miss it.
// Its backing store has the device's pixels, so that the picture is as sharp
// as the screen can show it.
const frame = document.getElementById('frame');
const canvas = document.getElementById('picture');
const context = canvas.getContext('2d', {alpha: false});

// The picture area in the program's pixels, in which the pointer is reported
// whatever the display's scale and the size it is shown at.
export const pictureArea = {width: canvas.width, height: canvas.height};

let drawn = null;

// The picture from the top-left corner at the canvas's scale, cut to it.
function paint(picture) {
  const scaleX = canvas.width / pictureArea.width;
  const scaleY = canvas.height / pictureArea.height;
  context.imageSmoothingQuality = 'high';
  context.drawImage(picture, 0, 0, picture.width * scaleX, picture.height * scaleY);
}

export function draw(picture) {
  drawn = picture;
  paint(picture);
}

// A length in CSS pixels that the device shows with `devicePixels` of its own.
const cssPixels = (devicePixels) => `${devicePixels / devicePixelRatio}px`;

function fitToDevicePixels() {
  const ratio = devicePixelRatio;
  frame.style.width = '';
  frame.style.transform = '';
  canvas.style.height = '';
  // The size the page's style gives, cut to whole device pixels, the height
  // in the picture's proportions.
  const width = Math.max(1, Math.floor(frame.getBoundingClientRect().width * ratio + 0.001));
  const height = Math.max(1, Math.round(width * pictureArea.height / pictureArea.width));
  frame.style.width = cssPixels(width);
  canvas.style.height = cssPixels(height);
  // Then moved by less than a device pixel to the nearest whole one, counted
  // from the document's corner, which scrolling moves by whole device pixels.
  const box = frame.getBoundingClientRect();
  const shift = (at) => (Math.round(at * ratio) - at * ratio) / ratio;
  frame.style.transform =
      `translate(${shift(box.left + scrollX)}px, ${shift(box.top + scrollY)}px)`;
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
    if (drawn !== null) {
      paint(drawn);
    }
  }
}

// The program's picture area, once it opens its window.
export function openPictureArea(width, height) {
  pictureArea.width = width;
  pictureArea.height = height;
  fitToDevicePixels();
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
