// What the web page is made of, by one rule, and how its service worker names them. The build
// gathers the page by it (gather-web-page.mjs), the worker keeps what it lists, the page's tests
// make new versions of the worker with it (tests/web/page_fixtures.mjs), and the zip's check holds
// the zip to it (packaging/check-packages.sh):
//
//     node web-page.mjs files SOURCE_DIR     every file the page's folder holds, one a line
//     node web-page.mjs check-worker FOLDER  the worker there keeps exactly the folder's page
//                                            files, each with the SHA-256 it has there
//
// The rule: every file in web/; the app's icon (packaging/icons, as icon.svg) and its PNG icons
// (packaging/icons/web/); and the program, with SIMD and without, each as its JavaScript and its
// WebAssembly in a script of its own. A file put in web/ is shipped and kept offline with no
// other change.
import { createHash } from "node:crypto";
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { runInNewContext } from "node:vm";

// The program's two builds: web/program-loader.js loads the one this browser can run.
export const PROGRAMS = ["somma-frazioni", "somma-frazioni-without-simd"];
export const WORKER = "service-worker.js";
// Beside the page in the zip, and no part of it: kept by no worker.
export const NOTICES = ["LICENSE.txt", "LEGGIMI.txt", "LICENZE-DI-TERZE-PARTI.txt"];

// The page's files that come from the sources as they are, each with where it comes from (the
// worker, in web/ too, is written in by the build).
export function sourceFiles(source) {
  const icons = join(source, "packaging", "icons");
  return [
    ...readdirSync(join(source, "web")).filter((name) => name !== WORKER).sort()
      .map((name) => ({ name, from: join(source, "web", name) })),
    { name: "icon.svg", from: join(icons, "io.github.somma_frazioni.SommaFrazioni.svg") },
    ...readdirSync(join(icons, "web")).sort().map((name) => ({ name, from: join(icons, "web", name) })),
  ];
}

// The names of the program's files in the page: its JavaScript, and its WebAssembly as a script.
export function programFiles(program) {
  return [`${program}.js`, `${program}-wasm.js`];
}

// Every file of the page's folder that its worker keeps, by name.
export function pageFiles(source) {
  return [...sourceFiles(source).map(({ name }) => name), ...PROGRAMS.flatMap(programFiles)].sort();
}

// The worker's source (web/service-worker.js) with its cache's version and its files written in:
// the version (the release's, and a hash of the files) in place of the string "@CACHE_VERSION@",
// and each file's SHA-256 by name in place of the string "@FILES@". Both are literals, so that
// the source parses as JavaScript before the build, as after it.
export function fillWorker(workerSource, cacheVersion, files) {
  return workerSource.replace('"@CACHE_VERSION@"', JSON.stringify(cacheVersion))
    .replace('"@FILES@"', JSON.stringify(files, null, 2));
}

// What a built worker says: the name of its cache and the files it keeps, by running it as a
// browser would, in a folder of some server, with nothing for it to listen to.
export function readWorker(workerText) {
  const self = { addEventListener() {}, registration: { scope: "http://127.0.0.1/page/" } };
  return runInNewContext(`${workerText}\n;({ cache: CACHE, files: FILES });`, { self, URL });
}

// Each file of `folder` with its SHA-256.
export function hashesOf(folder, names) {
  return Object.fromEntries(names.map((name) => [
    name, createHash("sha256").update(readFileSync(join(folder, name))).digest("hex")]));
}

function checkWorker(folder) {
  const { files } = readWorker(readFileSync(join(folder, WORKER), "utf8"));
  const present = readdirSync(folder).filter((name) => name !== WORKER && !NOTICES.includes(name))
    .sort();
  const kept = Object.keys(files).sort();
  if (JSON.stringify(kept) !== JSON.stringify(present)) {
    throw new Error(`the worker keeps ${kept.join(" ")}; the folder holds ${present.join(" ")}`);
  }
  const actual = hashesOf(folder, kept);
  for (const name of kept) {
    if (actual[name] !== files[name]) {
      throw new Error(`${name} does not have the hash the worker gives it`);
    }
  }
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [command, path] = process.argv.slice(2);
  try {
    if (command === "files") {
      console.log([...pageFiles(path), WORKER].sort().join("\n"));
    } else if (command === "check-worker") {
      checkWorker(path);
    } else {
      throw new Error("usage: node web-page.mjs files SOURCE_DIR | check-worker FOLDER");
    }
  } catch (error) {
    console.error(error.message);
    process.exit(1);
  }
}
