// The canvas the pictures are drawn on. A picture is drawn 1:1 on a backing
// store of the picture area's pixels, which the browser scales to the box:
// drawn scaled on the box's device pixels at every step, it would cost
// Firefox three times the time. A sharp picture, the same at twice the size,
// is drawn scaled once on a backing store of the box's device pixels, which
// the browser shows as they are: 1:1 at two device pixels a CSS pixel.
import {pictureArea} from './config.js';
import {boxDevicePixels, onBoxFitted} from './picture_box.js';

const canvas = document.getElementById('picture');
const context = canvas.getContext('2d', {alpha: false});

// The picture on the canvas, and its sharp form when it is drawn so.
const onCanvas = {picture: null, sharp: null};

// Whether the box has more device pixels than the picture area, which a sharp picture fills.
export const boxTakesSharpPictures = () => boxDevicePixels.width > pictureArea.width;

export const sharpPictureOnCanvas = () => onCanvas.sharp;

// A backing store's size is set only when it changes: setting it clears the canvas.
function sizeBackingStore(width, height) {
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
  }
}

// Draws `picture`, or `sharp`, the same at twice the size, when there is one
// and the box takes it: its part over the picture area, to the box's size.
export function drawPicture(picture, sharp = null) {
  const drawnSharp = sharp !== null && boxTakesSharpPictures() ? sharp : null;
  if (drawnSharp !== null) {
    sizeBackingStore(boxDevicePixels.width, boxDevicePixels.height);
    context.imageSmoothingQuality = 'high';
    context.drawImage(drawnSharp, 0, 0, 2 * pictureArea.width, 2 * pictureArea.height,
        0, 0, canvas.width, canvas.height);
  } else {
    sizeBackingStore(pictureArea.width, pictureArea.height);
    context.drawImage(picture, 0, 0);
  }
  onCanvas.picture = picture;
  onCanvas.sharp = drawnSharp;
}

// The picture on the canvas drawn again, from `sharp`.
export function sharpenPicture(sharp) {
  drawPicture(onCanvas.picture, sharp);
}

// A sharp picture follows the box: drawn again to its new size, or as the
// picture area's where it no longer has more device pixels.
onBoxFitted(() => {
  if (onCanvas.sharp !== null) {
    drawPicture(onCanvas.picture, onCanvas.sharp);
  }
});
