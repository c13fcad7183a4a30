// eslint's recommended rules over every JavaScript file of the tree (.ci/run format), each file
// with the globals of where it runs. eslint and these packages are among the page tests' npm
// packages (tests/web/package.json), installed where SOMMA_NODE_MODULES says, outside the tree.
import { createRequire } from "node:module";
import { join } from "node:path";

const require = createRequire(join(process.env.SOMMA_NODE_MODULES, "_"));
const js = require("@eslint/js");
const globals = require("globals");

export default [
  js.configs.recommended,
  // The page's classic scripts, at ECMAScript 2020 (the browsers the README promises).
  {
    files: ["web/**/*.js"],
    languageOptions: { sourceType: "script", ecmaVersion: 2020, globals: globals.browser },
  },
  { files: ["web/service-worker.js"], languageOptions: { globals: globals.serviceworker } },
  // Scripts of the page that node's tests also load, as CommonJS modules: they fill `exports`
  // there, and a global of the page's in a browser.
  {
    files: ["web/line-discipline.js", "web/working.js"],
    languageOptions: { globals: { exports: "readonly" } },
  },
  // Node's own scripts: the build's, the tests' and the measures'.
  { files: ["**/*.mjs"], languageOptions: { sourceType: "module", globals: globals.node } },
  // Scripts that also hand functions to a page, which run there among the page's globals.
  {
    files: ["tests/web/page_test.mjs", "tests/web/pupil.mjs", "tests/web/browsers.mjs",
            "bench/web/*.mjs"],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
];
