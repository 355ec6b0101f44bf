// Kept for offline use and installable as an app, once the page has shown
// its first picture: the caching and the app's icons do not share the link
// with what that picture needs.
import {files} from './config.js';

export function offerTheApp() {
  const manifest = document.createElement('link');
  manifest.rel = 'manifest';
  manifest.href = files.manifest;
  document.head.append(manifest);
  if ('serviceWorker' in navigator) {
    navigator.serviceWorker.register('service-worker.js').catch(() => {});
  }
}
