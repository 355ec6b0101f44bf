// What index.html tells the page's scripts, on the element that starts them:
// the names of the page's files, and what the page shares with the program,
// written there from the program's own source when the page is built: the
// pictures' names, frame 0 first; the kinds of input, each as name:number;
// the order of an input's fields in the program's memory; the refresh
// rate until measured; and, as the canvas's size, the picture area.
const element = document.querySelector('script[data-program]');
const data = element.dataset;

// The page's own script, into which the build bundles these modules.
export const pageScript = element.src;

export const files = {
  style: data.style,
  manifest: data.manifest,
  program: data.program,
  wasm: data.programWasm,
  firstPicture: data.firstPicture,
  otherPictures: data.otherPictures,
  sharpPictures: data.sharpPictures,
};
export const pictureSizes = data.pictureSizes.split(' ').map(Number);
// The same pictures at twice the size, all 24 in one file.
export const sharpPictureSizes = data.sharpPictureSizes.split(' ').map(Number);
export const frameNames = data.frameNames.split(' ');
export const frameIndex = new Map(frameNames.map((name, index) => [name, index]));
export const kInput = Object.fromEntries(data.inputKinds.split(' ').map((entry) => {
  const [kind, number] = entry.split(':');
  return [kind, Number(number)];
}));
export const inputFields = data.inputFields.split(' ');
export const fallbackRefreshRate = Number(data.fallbackRefreshRate);
// The picture area in picture pixels, which the pointer works in.
const canvas = document.getElementById('picture');
export const pictureArea = {width: canvas.width, height: canvas.height};
