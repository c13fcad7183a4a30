// Runs the web page's program under node as a process runs: its standard input is this
// process's, read through the same asynchronous read that the page's console answers; its
// standard output and error are this process's; the key wait ends at once, since there is no
// keyboard here (as without a controlling terminal); its exit status is this process's.
//
//     node run_in_node.mjs somma-frazioni.js
//
// The end-to-end suite runs the program so (SOMMA_FRAZIONI_RUNNER), byte for byte. Where
// SOMMA_FRAZIONI_OUTCOME names a file, the outcome that the program hands its console (which a
// process has only its standard streams to show on) is written there as JSON, its fields by
// their names, for the suite to read.
import { createRequire } from "node:module";
import { readFileSync, writeFileSync, writeSync } from "node:fs";
import { resolve } from "node:path";

const program = resolve(process.argv[2]);
const outcomeFile = process.env.SOMMA_FRAZIONI_OUTCOME;
const createSommaFrazioni = createRequire(import.meta.url)(program);
// The outcome read from the program's record as the page reads it.
const { outcomeOfRecord } = createRequire(import.meta.url)("../../web/working.js");
// Its WebAssembly beside it, instantiated here as the page does it.
const compiled = WebAssembly.compile(readFileSync(program.replace(/\.js$/, ".wasm")));

// What standard input has given and the program has not read yet; whether it has ended.
let unread = Buffer.alloc(0);
let ended = false;
let waiting = null;
process.stdin.on("data", (chunk) => {
  unread = Buffer.concat([unread, chunk]);
  wake();
});
process.stdin.on("end", () => {
  ended = true;
  wake();
});
process.stdin.pause();

function wake() {
  process.stdin.pause();
  if (waiting) {
    const resume = waiting;
    waiting = null;
    resume();
  }
}

async function read(size) {
  while (unread.length === 0 && !ended) {
    await new Promise((resume) => {
      waiting = resume;
      process.stdin.resume();
    });
  }
  const bytes = unread.subarray(0, size);
  unread = unread.subarray(bytes.length);
  return new Uint8Array(bytes);
}

const instance = await createSommaFrazioni({
  sommaConsole: {
    read,
    write: (stream, bytes) => writeSync(stream, bytes),
    showOutcome: (record) => {
      if (outcomeFile) {
        writeFileSync(outcomeFile, JSON.stringify(outcomeOfRecord(record)));
      }
    },
    waitForKey: async () => {},
  },
  noInitialRun: true,
  instantiateWasm(imports, receiveInstance) {
    compiled.then((module) => WebAssembly.instantiate(module, imports)
      .then((made) => receiveInstance(made, module)));
    return {};
  },
});
process.exitCode = await instance.ccall("main", "number", ["number", "number"], [0, 0],
                                       { async: true });
process.stdin.destroy();
