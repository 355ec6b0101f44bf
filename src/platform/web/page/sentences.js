// What a visitor is told, in words of the visitor's.
export const kSay = {
  ended: 'Morvane has ended.',
  missing: (name) => `Part of this page is missing on the site (${name}). Reload the page; ` +
      'if that does not help, the site is being updated or is broken.',
  otherVersion: 'The parts of this page come from two versions of Morvane. Reload the page ' +
      'to get matching ones.',
  noWebAssembly: 'This browser cannot run Morvane: it does not run WebAssembly. A newer ' +
      'browser, or one with WebAssembly turned on, can.',
  blocked: 'This site\'s security settings keep Morvane from running: its Content-Security-' +
      'Policy must allow \'wasm-unsafe-eval\' for scripts.',
  offline: 'Morvane could not be loaded: the network did not answer. Check the connection ' +
      'and reload the page.',
  damaged: (name) => `A picture of Morvane is damaged (${name}). Reload the page; if that does ` +
      'not help, the site\'s copy is broken.',
  stopped: (why) => `Morvane stopped: ${why}`,
  loading: 'Loading Morvane…',
};
