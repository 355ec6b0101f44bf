// The program: compiled as it arrives, beside its script, which sets it up on
// what it finds in Module.
import {files} from './config.js';
import {fetchFile} from './fetch_file.js';
import {failWith} from './state.js';
import {kSay} from './sentences.js';

let policyBlockedWebAssembly = false;
addEventListener('securitypolicyviolation', (event) => {
  if (event.blockedURI === 'wasm-eval' || /wasm/.test(event.sample)) {
    policyBlockedWebAssembly = true;
  }
});

// The program is compiled as it arrives, while the program's script loads.
async function compileProgram() {
  const response = await fetchFile(files.wasm);
  const compiled = response.headers.get('Content-Type') === 'application/wasm'
      ? WebAssembly.compileStreaming(response)
      : response.arrayBuffer().then((bytes) => WebAssembly.compile(bytes));
  return compiled;
}

async function instantiateProgram(compiling, imports) {
  try {
    const module = await compiling;
    return {instance: await WebAssembly.instantiate(module, imports), module};
  } catch (error) {
    // A program and a script that do not fit: imports missing, or of other types.
    if (error instanceof WebAssembly.LinkError || error instanceof TypeError) {
      failWith(kSay.otherVersion);
    } else if (policyBlockedWebAssembly || /unsafe-eval|CSP|Content.Security/i.test(error)) {
      failWith(kSay.blocked);
    } else {
      failWith(kSay.stopped(String(error)));
    }
    return new Promise(() => {});
  }
}

// The program's script sets itself up on what it finds here.
let compiling = null;
globalThis.Module = {
  instantiateWasm(imports, receive) {
    instantiateProgram(compiling, imports).then(({instance, module}) => receive(instance, module));
    return {};
  },
  onAbort: (what) => failWith(kSay.stopped(String(what))),
  print: (text) => console.log(text),
  printErr: (text) => console.warn(text),
};

// Asks for the program and its script; resolves once the program is compiled.
export function loadProgram() {
  compiling = compileProgram();
  compiling.catch(() => {});  // told when the program's script asks for it
  // Started here rather than by index.html, so that a missing script is
  // told of in every browser.
  const program = document.createElement('script');
  program.src = files.program;
  program.addEventListener('error', () => failWith(kSay.missing(files.program)));
  document.head.append(program);
  return compiling;
}
