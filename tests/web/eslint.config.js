// ESLint over all of the page's and the tests' JavaScript (run by run.sh): the recommended
// rules, in the environments each file runs in. Run from the repository's folder, with this
// file given as the configuration, so that its patterns are the repository's paths.
import js from '@eslint/js';
import globals from 'globals';

export default [
  {
    ignores: ['build*/**', '**/node_modules/**'],
  },
  {
    files: ['src/host/web/page/**/*.js'],
    ignores: ['src/host/web/page/compile.js'],
    ...js.configs.recommended,
    languageOptions: { ecmaVersion: 2023, sourceType: 'module', globals: globals.browser },
  },
  {
    // The one plain script of the page: it runs before the page has been read.
    files: ['src/host/web/page/compile.js'],
    ...js.configs.recommended,
    languageOptions: { ecmaVersion: 2023, sourceType: 'script', globals: globals.browser },
  },
  {
    // An emscripten library: its code is pasted into the programs' own script, beside the
    // names below.
    files: ['src/host/web/web_browser.js'],
    ...js.configs.recommended,
    languageOptions: {
      ecmaVersion: 2023,
      sourceType: 'script',
      globals: {
        ...globals.browser, mergeInto: 'readonly', LibraryManager: 'readonly', Module: 'readonly', Asyncify: 'readonly',
        HEAP32: 'readonly', HEAPU8: 'readonly', UTF8ToString: 'readonly', _malloc: 'readonly',
      },
    },
  },
  {
    // The tests and benchmarks run in Node.js, and hand functions to the page to run there.
    files: ['tests/web/**/*.{js,mjs}', 'bench/**/*.mjs'],
    ...js.configs.recommended,
    languageOptions: { ecmaVersion: 2023, sourceType: 'module', globals: { ...globals.node, ...globals.browser } },
  },
];
