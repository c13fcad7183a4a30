// Every script of the page parses as ECMAScript 2020, the newest that the oldest browsers the page
// serves understand (Chrome 80, Safari 14, Firefox 78 ESR): a newer piece of syntax there would
// leave the page blank, with no word of why. The page's own scripts, the program's glue and the
// service worker alike, as the build gathered them.
//
//     node scripts_parse_as_es2020.mjs PAGE_FOLDER
//
// SOMMA_NODE_MODULES names the node_modules that hold acorn (tests/web/package.json pins it).
import { readdirSync, readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join, resolve } from "node:path";

const pageFolder = resolve(process.argv[2]);
const { parse } = createRequire(join(resolve(process.env.SOMMA_NODE_MODULES), "_"))("acorn");

const scripts = readdirSync(pageFolder).filter((name) => name.endsWith(".js")).sort();
const refused = [];
for (const name of scripts) {
  try {
    parse(readFileSync(join(pageFolder, name), "utf8"), { ecmaVersion: 2020, sourceType: "script" });
  } catch (error) {
    refused.push(`${name}: ${error.message}`);
  }
}
if (scripts.length === 0 || refused.length > 0) {
  console.error(refused.join("\n") || `no script in ${pageFolder}`);
  process.exit(1);
}
console.log(`ECMAScript 2020: ${scripts.join(", ")}`);
