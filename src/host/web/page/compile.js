// The programs' code, fetched and compiled at once while the rest of the page is read and laid
// out (index.html loads this module early and on its own); main.js instantiates it. A server
// that does not call it application/wasm only costs the streaming.
export const programsCompiled = WebAssembly.compileStreaming(fetch('programs.wasm'))
  .catch(() => fetch('programs.wasm').then((response) => response.arrayBuffer()).then(WebAssembly.compile));
