// The one-file page's own files, held in the page: each in a <script data-site-file="NAME">
// element that the browser does not run (or, for the programs, does), plain or, for binary
// files, gzip in base85 (RFC 1924's letters). What the page's code fetches or starts as a worker by one of those
// names, relative to the page, is served from there, so the page runs unchanged from a
// file:// address, where the browser fetches nothing.
// The names are known from the start (page_one_file.py writes them in), the elements only once
// the page is read: a fetch made before then waits for it.
(() => {
  const names = new Set(HELD_NAMES);
  const held = new Map();
  const element = (name) => {
    if (held.size === 0) for (const e of document.querySelectorAll('script[data-site-file]')) held.set(e.dataset.siteFile, e);
    return held.get(name);
  };
  const pageRead = new Promise((resolve) => {
    if (document.readyState !== 'loading') resolve();
    else document.addEventListener('DOMContentLoaded', () => resolve(), { once: true });
  });
  const nameOf = (resource) => {
    const url = new URL(resource instanceof Request ? resource.url : String(resource), document.baseURI);
    const folder = new URL('.', document.baseURI).href;
    return url.href.startsWith(folder) ? decodeURIComponent(url.href.slice(folder.length).split(/[?#]/)[0]) : null;
  };
  const types = { wasm: 'application/wasm', js: 'text/javascript', json: 'application/json', png: 'image/png',
    svg: 'image/svg+xml', webmanifest: 'application/manifest+json' };
  const typeOf = (name) => types[name.split('.').pop()] ?? 'application/octet-stream';
  const letters = '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz!#$%&()*+-;<=>?@^_`{|}~';
  const values = new Uint8Array(128);
  for (let i = 0; i < letters.length; i += 1) values[letters.charCodeAt(i)] = i;
  // Each 5 letters are 4 bytes, big-endian; a last group of n + 1 letters is n bytes.
  const base85 = (text) => {
    const bytes = new Uint8Array(Math.floor((text.length * 4) / 5));
    let at = 0;
    for (let i = 0; i < text.length; i += 5) {
      const group = text.length - i;
      let word = 0;
      for (let k = 0; k < 5; k += 1) word = word * 85 + (k < group ? values[text.charCodeAt(i + k)] : 84);
      for (let k = 0; k < Math.min(4, group - 1); k += 1) bytes[at++] = (word >>> (24 - 8 * k)) & 0xff;
    }
    return bytes.subarray(0, at);
  };
  const body = (e) => {
    if (e.dataset.encoding !== 'gzip-base85') return e.textContent;
    return new Blob([base85(e.textContent.trim())]).stream().pipeThrough(new DecompressionStream('gzip'));
  };

  const pageFetch = window.fetch.bind(window);
  window.fetch = (resource, options) => {
    const name = nameOf(resource);
    if (name === null || !names.has(name)) return pageFetch(resource, options);
    return pageRead.then(() => new Response(body(element(name)), { headers: { 'Content-Type': typeOf(name) } }));
  };

  // A worker is started from its text, after the held scripts it imports (emscripten's loader
  // of pixprep's module), so that a worker importing one of those by name finds it there
  // already: nothing more is fetched or made into an address inside the worker, which a page
  // opened from a file could not reach and a strict policy would not allow.
  const PageWorker = window.Worker;
  window.Worker = function Worker(script, options) {
    const name = nameOf(script);
    const e = name === null || !names.has(name) ? undefined : element(name);
    if (!e) return new PageWorker(script, options);
    // Only the scripts the worker imports, held as text: the page's others (compile.js) are the
    // page's own and expect a window.
    const imported = new Set([...e.textContent.matchAll(/importScripts\(([^)]*)\)/g)]
      .flatMap((call) => [...call[1].matchAll(/["']([^"']+)["']/g)].map((quoted) => quoted[1])));
    const scripts = [];
    for (const [known, file] of held) if (!file.dataset.encoding && known !== name && imported.has(known)) scripts.push([known, file.textContent]);
    const prelude = `const pageScripts = new Set(${JSON.stringify(scripts.map(([known]) => known))});\n`
      + 'const importPageScripts = self.importScripts.bind(self);\n'
      + 'self.importScripts = (...names) => importPageScripts(...names.filter((n) => !pageScripts.has(n)));\n';
    const texts = scripts.flatMap(([, text]) => [text, ';\n']);
    return new PageWorker(URL.createObjectURL(new Blob([prelude, ...texts, e.textContent], { type: 'text/javascript' })),
      options);
  };
})();
