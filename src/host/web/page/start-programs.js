// Starts the programs on the code compile.js is compiling, as soon as emscripten's loader
// (programs.js) has been read, so that they are ready about when the page's own script runs:
// a plain script in the page's head, since a module would only run once the page has been read.
// main.js gives them the page (the host's side) before any program runs, and takes what they
// printed meanwhile.
'use strict';
window.programMessages = [];
window.programsStarted = typeof window.createPrograms !== 'function'
  ? Promise.reject(new Error('programs.js did not arrive or was not allowed to run, so nothing can be opened.'))
  : new Promise((resolve, reject) => {
    window.createPrograms({
      print: (line) => window.programMessages.push(line),
      printErr: (line) => window.programMessages.push(line),
      instantiateWasm(imports, receive) {
        window.programsCompiled.then((code) => WebAssembly.instantiate(code, imports)).then(receive, reject);
        return {};
      },
    }).then(resolve, reject);
  });
// Seen by main.js, which says why.
window.programsStarted.catch(() => {});
