// What the page's table (page_test.mjs) and its pupil (pupil.mjs) share: how long a wait may
// last, the texts that the program and the page show, the screens the page exists for, the
// engines a row names, and the page on a server of its own (the page's folder copied, another
// site beside it, new versions of its worker). Constants and functions only: what a run is given
// (the page's folder) is passed in.
import { cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createHash } from "node:crypto";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { CHROMIUM, ENGINES, FIREFOX, WEBKIT } from "./browsers.mjs";
import { WORKER, fillWorker, readWorker } from "../../cmake/web-page.mjs";
import { serve } from "./serve.mjs";

// How long a row waits for what the page is to show.
export const DEADLINE_MS = 10000;
// What waits on the browser's own storage: the worker keeping every file of the page in its
// cache (a new version's too), the old version's dropped, an app found installable once it is
// kept. On a machine whose disk is busy, such writes can take many seconds; only a hang takes
// this long, since each wait ends as soon as what it waits for is there.
export const STORAGE_DEADLINE_MS = 60000;
// How long nothing may change where a row checks that nothing does; how soon what the page shows
// must be in its accessibility tree.
export const STILL_WAITING_MS = 400;
export const ACCESSIBILITY_TREE_MS = 300;

export const sleep = (ms) => new Promise((resume) => setTimeout(resume, ms));

// The program's lines, as the page shows them.
export const PROMPT_1 = "Inserisci il primo numeratore:";
export const PROMPT_2 = "Inserisci il primo denominatore:";
export const PROMPT_3 = "Inserisci il secondo numeratore:";
export const PROMPT_4 = "Inserisci il secondo denominatore:";
export const RESULT = "La somma delle frazioni inserite \u00e8:";
export const NOT_A_NUMBER = "Valore non valido: qui serve un numero intero, senza virgola e " +
  "senza barra (per esempio 12 o -3).";
export const INPUT_ENDED =
  "Errore: l'input termina prima che siano stati letti tutti e quattro i numeri.";
// The line that follows four numbers given on one line: the other prompts, one after the other,
// as a console shows them, and the result.
export const allAtOnce = (fraction) =>
  `${PROMPT_2} ${PROMPT_3} ${PROMPT_4} ${RESULT} ${fraction}`;
// Where the sum cannot be given.
export const TOO_LARGE = "Errore: il minimo comune multiplo dei denominatori supera 2147483647, " +
  "il limite dei numeri interi a 32 bit.";

// What the page says where the program cannot start, or stops.
export const FILE_NOT_LOADED = /Non è stato possibile caricare il file (\S+) del programma\. Ricarica la pagina; se il problema resta, avvisa chi ha messo la pagina sul server o nella cartella condivisa/;
export const FILE_DAMAGED = /Il file (\S+) del programma è incompleto o danneggiato\. Ricarica la pagina/;
export const NO_WEBASSEMBLY = /Questo browser non esegue WebAssembly, che serve al programma: forse è stato disattivato.*Chiedi a chi gestisce il dispositivo/;
export const WEBASSEMBLY_REFUSED = /Il browser non permette a questa pagina di eseguire WebAssembly, che serve al programma: di solito lo vieta una regola di sicurezza del server \(la Content-Security-Policy\)\. Avvisa chi ha messo la pagina sul server: la Content-Security-Policy del server deve permettere WebAssembly, con 'wasm-unsafe-eval' in script-src\./;
export const SCRIPTS_NEVER_RAN = /La pagina non è partita: il browser non ha eseguito i suoi script\. Ricarica la pagina; se il problema resta, avvisa chi ha messo la pagina sul server: il server deve dare ai file \.js il tipo text\/javascript e permettere gli script della pagina\./;
export const PROGRAM_STOPPED =
  "Il programma si è fermato per un errore inatteso. Ricarica la pagina per ricominciare.";

// The screens the page exists for. A row runs on the devices where its outcome can differ.
export const DESKTOP = { name: "desktop", width: 1280, height: 800 };
export const PHONE = { name: "360 px phone", width: 360, height: 740, deviceScaleFactor: 3,
                       isMobile: true, hasTouch: true };
export const NARROWEST = { name: "320 px phone", width: 320, height: 640, deviceScaleFactor: 2,
                           isMobile: true, hasTouch: true };
export const TABLET = { name: "tablet, portrait", width: 810, height: 1080, deviceScaleFactor: 2,
                        isMobile: true, hasTouch: true };
export const TABLET_LANDSCAPE = { ...TABLET, name: "tablet, landscape", width: 1080, height: 810,
                                  isLandscape: true };
// The desktop at 200% zoom: the same window, half as many CSS pixels across.
export const DESKTOP_ZOOMED = { ...DESKTOP, name: "desktop at 200%", width: 640, height: 400,
                                deviceScaleFactor: 2 };
// Interactive whiteboards, at 100%.
export const BOARD = { name: "1920x1080 board", width: 1920, height: 1080 };
export const BOARD_4K = { name: "3840x2160 board", width: 3840, height: 2160 };

// The engines where the program runs, and so where a dialogue's outcome can differ; every engine
// names the program's WebAssembly that the page must load there (`program`).
export const RUNNING_ENGINES = ENGINES.filter((engine) => engine.program !== null);

// Each engine once, where what differs is the engine's own (a service worker, a policy, a type).
export const EACH_ENGINE = [CHROMIUM, FIREFOX, WEBKIT];

// The program's WebAssembly scripts, each loaded by some engine.
export const PROGRAM_WASM_SCRIPTS = [...new Set(RUNNING_ENGINES.map((engine) => engine.program))];

// The program's WebAssembly script that `engine` never loads (the worker alone asks for it).
export const unusedProgram = (engine) =>
  PROGRAM_WASM_SCRIPTS.find((name) => name !== engine.program);

// Another site's page, in a folder beside the page's, and what it shows.
export const OTHER_PAGE = "<!DOCTYPE html><html lang=\"it\"><title>Orario</title>" +
  "<link rel=\"icon\" href=\"data:,\"><h1>Orario delle lezioni</h1></html>";
export const OTHER_PAGE_SHOWS = "Orario delle lezioni";

// The worker's source, which a row fills in for a new version of the page.
const WORKER_SOURCE = new URL(`../../web/${WORKER}`, import.meta.url);

// The page's folder (`pageFolder`), copied and served on a server of its own, which a row may stop
// and start again at the same address, and where it may put a new version of the page. As a row's
// `site` says: `copies`, the paths a copy of the page is at (the first is the one the row opens;
// without them, one at the root); `beside`, the folders of another site on the same server, by
// path, each as its files' texts by name; `headers` and `types`, the server's (serve.mjs).
export async function siteOfItsOwn(pageFolder, { copies = ["/"], beside = {}, ...options } = {}) {
  const root = mkdtempSync(join(tmpdir(), "somma-frazioni-site-"));
  const folders = {};
  copies.forEach((at, i) => {
    folders[at] = join(root, `copy-${i}`);
    cpSync(pageFolder, folders[at], { recursive: true });
  });
  Object.entries(beside).forEach(([at, files], i) => {
    folders[at] = join(root, `beside-${i}`);
    mkdirSync(folders[at]);
    for (const [name, text] of Object.entries(files)) {
      writeFileSync(join(folders[at], name), text);
    }
  });
  const firstWorker = readFileSync(join(folders[copies[0]], WORKER));
  let server = await serve(folders, options);
  const port = server.port;
  const missing = [];
  const served = [];
  const urlOf = (at) => `http://127.0.0.1:${port}${at}`;
  return {
    url: urlOf(copies[0]),
    urlOf,
    missing: () => [...missing, ...server.missing],
    // Every path the server has answered, by whichever browser or worker asked.
    served: () => [...served, ...server.served],
    stop: () => server.stop(),
    start: async () => {
      missing.push(...server.missing);
      served.push(...server.served);
      server = await serve(folders, { ...options, port });
    },
    // The worker of the version first served, back in place (in the first copy).
    firstVersion() {
      writeFileSync(join(folders[copies[0]], WORKER), firstWorker);
    },
    // A worker for another version, in which `edits` change some files: with their new hashes,
    // and, where `writeFiles`, the files as changed (else the old files stay, half updated). In
    // the copy at `at`, the first without it.
    newVersion(edits, { writeFiles, at = copies[0] }) {
      const workerFile = join(folders[at], WORKER);
      const { files } = readWorker(readFileSync(workerFile, "utf8"));
      for (const [name, edit] of Object.entries(edits)) {
        const changed = edit(readFileSync(join(pageFolder, name), "utf8"));
        files[name] = createHash("sha256").update(changed).digest("hex");
        if (writeFiles) {
          writeFileSync(join(folders[at], name), changed);
        }
      }
      const cacheVersion = `next-${createHash("sha256").update(JSON.stringify(files))
        .digest("hex").slice(0, 16)}`;
      writeFileSync(workerFile, fillWorker(readFileSync(WORKER_SOURCE, "utf8"), cacheVersion, files));
    },
    // Files of the page changed where it is served (in the copy at `at`): each removed (null) or
    // made anew from its text (a function).
    edit(edits, { at = copies[0] } = {}) {
      for (const [name, edit] of Object.entries(edits)) {
        const file = join(folders[at], name);
        if (edit === null) {
          rmSync(file);
        } else {
          writeFileSync(file, edit(readFileSync(join(pageFolder, name), "utf8")));
        }
      }
    },
    async remove() {
      await server.stop();
      rmSync(root, { recursive: true, force: true });
    },
  };
}
