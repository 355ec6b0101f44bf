import {kSay} from './sentences.js';
import {failWith} from './state.js';

// A file of the page, or the failure that says why it could not be had.
export async function fetchFile(name) {
  let response;
  try {
    response = await fetch(name);
  } catch {
    failWith(kSay.offline);
    return new Promise(() => {});
  }
  if (!response.ok) {
    failWith(kSay.missing(name));
    return new Promise(() => {});
  }
  return response;
}
