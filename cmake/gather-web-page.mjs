// Gathers the web page into one folder, run by the build (cmake/Web.cmake) once the program is
// linked:
//
//     node gather-web-page.mjs SOURCE_DIR PROGRAM_DIR PAGE_DIR VERSION
//
// - the page's own files (web/), the icon and the app icons (packaging/icons);
// - the program, with SIMD and without: its JavaScript, and its WebAssembly as a script of its
//   own, in base64 (a page opened from a folder, file://, may load scripts beside it but fetch
//   nothing);
// - the service worker, with the name of its cache (the version and a hash of every other file)
//   and each file's SHA-256 written in.
// The same inputs give the same bytes, as every package must.
import { createHash } from "node:crypto";
import { copyFileSync, mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";

const [source, program, page, version] = process.argv.slice(2);
rmSync(page, { recursive: true, force: true });
mkdirSync(page, { recursive: true });

for (const name of ["index.html", "line-discipline.js", "working.js", "console-view.js", "console.js",
                    "console.css", "manifest.webmanifest"]) {
  copyFileSync(join(source, "web", name), join(page, name));
}
const icons = join(source, "packaging", "icons");
copyFileSync(join(icons, "io.github.somma_frazioni.SommaFrazioni.svg"), join(page, "icon.svg"));
for (const name of readdirSync(join(icons, "web"))) {
  copyFileSync(join(icons, "web", name), join(page, name));
}

// Each program: with SIMD, and without it for the browsers that have none (web/console.js picks).
for (const name of ["somma-frazioni", "somma-frazioni-without-simd"]) {
  copyFileSync(join(program, `${name}.js`), join(page, `${name}.js`));
  const wasm = readFileSync(join(program, `${name}.wasm`)).toString("base64");
  writeFileSync(join(page, `${name}-wasm.js`),
                "// The program's WebAssembly, in base64: web/console.js compiles it once a page.\n" +
                `self.sommaFrazioniWasm = "${wasm}";\n`);
}

const files = {};
for (const name of readdirSync(page).sort()) {
  files[name] = createHash("sha256").update(readFileSync(join(page, name))).digest("hex");
}
const hashOfFiles = createHash("sha256").update(JSON.stringify(files)).digest("hex");
const worker = readFileSync(join(source, "web", "service-worker.js"), "utf8")
  .replace("@CACHE_NAME@", `somma-frazioni-${version}-${hashOfFiles.slice(0, 16)}`)
  .replace("@FILES@", JSON.stringify(files, null, 2));
writeFileSync(join(page, "service-worker.js"), worker);
