// Gathers the web page into one folder, run by the build (cmake/Web.cmake) once the program is
// linked:
//
//     node gather-web-page.mjs SOURCE_DIR PROGRAM_DIR PAGE_DIR VERSION
//
// The page's files are those of web-page.mjs's rule: web/ and the icons as they are; the
// program, with SIMD and without, its JavaScript and its WebAssembly as a script of its own, in
// base64 (a page opened from a folder, file://, may load scripts beside it but fetch nothing);
// and the service worker, with the version of its cache (the release's, and a hash of every
// other file) and each file's SHA-256 written in. The same inputs give the same bytes, as every
// package must.
import { copyFileSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createHash } from "node:crypto";
import { join } from "node:path";

import { PROGRAMS, WORKER, fillWorker, hashesOf, pageFiles, programFiles, sourceFiles }
  from "./web-page.mjs";

const [source, program, page, version] = process.argv.slice(2);
rmSync(page, { recursive: true, force: true });
mkdirSync(page, { recursive: true });

for (const { name, from } of sourceFiles(source)) {
  copyFileSync(from, join(page, name));
}
for (const name of PROGRAMS) {
  const [script, wasmScript] = programFiles(name);
  copyFileSync(join(program, script), join(page, script));
  const wasm = readFileSync(join(program, `${name}.wasm`)).toString("base64");
  writeFileSync(join(page, wasmScript),
                "// The program's WebAssembly, in base64, which web/program-loader.js compiles.\n" +
                `self.sommaFrazioniWasm = "${wasm}";\n`);
}

const files = hashesOf(page, pageFiles(source));
const hashOfFiles = createHash("sha256").update(JSON.stringify(files)).digest("hex");
writeFileSync(join(page, WORKER),
              fillWorker(readFileSync(join(source, "web", WORKER), "utf8"),
                         `${version}-${hashOfFiles.slice(0, 16)}`, files));
