// The programs' code, fetched and compiled at once while the rest of the page is read and laid
// out: index.html runs this at the top of its head, as a plain script, since a module would
// only run once the page has been read. start-programs.js starts the programs on it. A server
// that does not call it application/wasm only costs the streaming.
'use strict';
window.programsCompiled = WebAssembly.compileStreaming(fetch('programs.wasm'))
  .catch(() => fetch('programs.wasm').then((response) => response.arrayBuffer()).then(WebAssembly.compile));
