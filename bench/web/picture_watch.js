// Put into every page the benchmark opens, before the page's own scripts run
// (Page.addScriptToEvaluateOnNewDocument), after a line that sets
// window.__pictureWatchSetup = {mode, width, height, references}.
//
// It looks once per display frame, in requestAnimationFrame, at what the page
// shows, and touches nothing of the page: a canvas is read by drawing it
// shrunk onto a scratch canvas of the watch's own, then matched against the
// frames shrunk the same way (references: base64 RGB, one per frame).
//
// mode "first": stops at the first display frame that shows a picture: an
//   <img> that has loaded (complete, with a size), or a canvas that matches
//   frame 0. window.__pictureWatch.first is performance.now() then, which
//   counts from navigation start.
// mode "changes": from the first picture on, logs [time, frame] whenever the
//   frame shown changes, in window.__pictureWatch.changes, and the longest gap
//   between two display frames in .longestGap.
(() => {
  const setup = window.__pictureWatchSetup;
  const scratch = new OffscreenCanvas(setup.width, setup.height);
  const context = scratch.getContext('2d', { willReadFrequently: true });
  const references = setup.references.map((encoded) =>
    Uint8Array.from(atob(encoded), (c) => c.charCodeAt(0)));
  const watch = { first: null, firstBy: null, changes: [], longestGap: 0 };
  window.__pictureWatch = watch;

  // A mean difference per sample above this is not that frame (neighbouring
  // frames differ by 10 or more at this size; the same frame by well under 1).
  const kSameFrame = 3;

  function meanDifference(rgba, reference) {
    let sum = 0;
    for (let i = 0, j = 0; j < reference.length; i += 4, j += 3) {
      sum += Math.abs(rgba[i] - reference[j]) + Math.abs(rgba[i + 1] - reference[j + 1]) +
        Math.abs(rgba[i + 2] - reference[j + 2]);
    }
    return sum / reference.length;
  }

  // The frame the canvas shows, or -1 when it shows none of them.
  function frameShown(canvas, guess) {
    context.clearRect(0, 0, setup.width, setup.height);
    context.drawImage(canvas, 0, 0, setup.width, setup.height);
    const rgba = context.getImageData(0, 0, setup.width, setup.height).data;
    if (guess >= 0 && meanDifference(rgba, references[guess]) < kSameFrame) return guess;
    let best = -1;
    let bestDifference = kSameFrame;
    references.forEach((reference, frame) => {
      const difference = meanDifference(rgba, reference);
      if (difference < bestDifference) {
        best = frame;
        bestDifference = difference;
      }
    });
    return best;
  }

  let lastFrame = -1;
  let lastTick = null;
  function tick() {
    const now = performance.now();
    if (lastTick !== null) watch.longestGap = Math.max(watch.longestGap, now - lastTick);
    lastTick = now;
    const image = document.querySelector('img');
    const canvas = document.querySelector('canvas');
    if (setup.mode === 'first') {
      if (image && image.complete && image.naturalWidth > 0) {
        watch.first = now;
        watch.firstBy = 'img';
        return;
      }
      if (canvas && canvas.width > 0 && frameShown(canvas, 0) === 0) {
        watch.first = now;
        watch.firstBy = 'canvas';
        return;
      }
    } else if (canvas && canvas.width > 0) {
      const frame = frameShown(canvas, lastFrame);
      if (frame >= 0 && frame !== lastFrame) {
        watch.changes.push([now, frame]);
        lastFrame = frame;
      }
    }
    requestAnimationFrame(tick);
  }
  requestAnimationFrame(tick);
})();
