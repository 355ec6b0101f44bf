// How the page stands: loading, running, ended or failed, and the sentence
// that says why it ended.
import {kSay} from './sentences.js';

const loading = document.getElementById('loading');
const notice = document.getElementById('notice');

// 'loading', 'running', 'ended' or 'failed'; and the name of the picture on
// the canvas, which is not drawn again.
export const status = {picture: null, state: 'loading'};

// The first failure is the one told. Every wait of the program's ends at
// once then, and the program ends at its next step.
let failure = null;
let announceFailure;
const failed = new Promise((resolve) => { announceFailure = resolve; });
export const orFailure = (promise) => Promise.race([promise, failed]);
export const failureSentence = () => failure;

const whenStopped = [];
// `callback` runs as the page stops, before anything else can happen.
export function onStop(callback) {
  whenStopped.push(callback);
}

function stop(state, sentence) {
  status.state = state;
  for (const callback of whenStopped) {
    callback();
  }
  loading.hidden = true;
  document.getElementById('notice-text').textContent = sentence;
  notice.hidden = false;
}

export function end() {
  stop('ended', kSay.ended);
}

// `sentence` is what the visitor reads.
export function failWith(sentence) {
  if (failure !== null) {
    return;
  }
  failure = sentence;
  announceFailure();
  stop('failed', sentence);
}

document.getElementById('start-again').addEventListener('click', () => location.reload());
