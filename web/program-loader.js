// The program, from its files beside the page to each run: which of its two builds this browser
// runs (with SIMD or without), its scripts loaded and its WebAssembly compiled once for the page,
// a new instance for each run, and the warm-up of its search. What keeps it from running is a
// PageFailure, which says why and what to do. console.js wires it to the page.
"use strict";

(function (exports) {
  const { LineDiscipline, bytesOfLine } = self.sommaLineDiscipline;

  // What went wrong, when the program cannot run, and what to do about it.
  const NO_WEBASSEMBLY =
    "Questo browser non esegue WebAssembly, che serve al programma: forse \u00e8 stato " +
    "disattivato nelle impostazioni del browser, dalla modalit\u00e0 di isolamento (Lockdown " +
    "Mode) di iPad e iPhone o dalle regole della scuola. Chiedi a chi gestisce il dispositivo " +
    "(a scuola, il tecnico) di riattivarlo, oppure apri la pagina con un altro browser.";
  const ASK_WHOEVER_PUT_IT_THERE =
    "Ricarica la pagina; se il problema resta, avvisa chi ha messo la pagina sul server o " +
    "nella cartella condivisa: forse la cartella non \u00e8 stata copiata per intero.";
  const fileNotLoaded = (name) =>
    `Non \u00e8 stato possibile caricare il file ${name} del programma. ${ASK_WHOEVER_PUT_IT_THERE}`;
  const fileDamaged = (name) =>
    `Il file ${name} del programma \u00e8 incompleto o danneggiato. ${ASK_WHOEVER_PUT_IT_THERE}`;
  const WEBASSEMBLY_REFUSED =
    "Il browser non permette a questa pagina di eseguire WebAssembly, che serve al programma: di " +
    "solito lo vieta una regola di sicurezza del server (la Content-Security-Policy). Avvisa chi " +
    "ha messo la pagina sul server: la Content-Security-Policy del server deve permettere " +
    "WebAssembly, con 'wasm-unsafe-eval' in script-src.";
  const PROGRAM_STOPPED =
    "Il programma si \u00e8 fermato per un errore inatteso. Ricarica la pagina per ricominciare.";

  // Why the program cannot run, in words for whoever is at the page (see the messages above).
  class PageFailure extends Error {}

  // The program's two builds (the one with SIMD first), each its JavaScript and its WebAssembly
  // in a script of its own, and the worker: the only scripts the page ever loads by itself.
  const PROGRAMS = ["somma-frazioni", "somma-frazioni-without-simd"];
  const SCRIPTS = [...PROGRAMS.flatMap((program) => [`${program}.js`, `${program}-wasm.js`]),
                   "service-worker.js"];
  // Their addresses. Under the page's policy (index.html) a browser with Trusted Types takes a
  // script's address only from this, which makes one of nothing else; others take the name.
  const scriptAddresses = self.trustedTypes
    ? self.trustedTypes.createPolicy("somma-frazioni", {
      createScriptURL(name) {
        if (!SCRIPTS.includes(name)) {
          throw new TypeError(`${name} is none of the page's scripts`);
        }
        return name;
      },
    })
    : { createScriptURL: (name) => name };

  // Loads a script beside the page; it must define `definedName` (a script cut short by a copy that
  // stopped half way defines nothing, though it loads).
  function loadScript(name, definedName) {
    return new Promise((loaded, failed) => {
      const script = document.createElement("script");
      script.src = scriptAddresses.createScriptURL(name);
      script.onload = () => {
        if (self[definedName] === undefined) {
          failed(new PageFailure(fileDamaged(name)));
        } else {
          loaded();
        }
      };
      script.onerror = () => failed(new PageFailure(fileNotLoaded(name)));
      document.head.append(script);
    });
  }

  // Once the page has been painted: the next frame, then the task after it (at once where the
  // page is not shown, and no frame comes).
  function afterFirstPaint() {
    return new Promise((resume) => {
      if (document.visibilityState === "visible") {
        requestAnimationFrame(() => setTimeout(resume, 0));
      } else {
        setTimeout(resume, 0);
      }
    });
  }

  // The smallest module with a SIMD instruction (one function that splats 0 into a vector).
  // Engines without SIMD (V8 and SpiderMonkey on a processor without SSE4.1, Safari before 16.4)
  // refuse it, as they would refuse the whole program built with SIMD.
  const SIMD_PROBE = Uint8Array.of(
    0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00, // "\0asm", version 1
    0x01, 0x05, 0x01, 0x60, 0x00, 0x01, 0x7b, // types: () -> v128
    0x03, 0x02, 0x01, 0x00, // one function of that type
    0x0a, 0x08, 0x01, 0x06, 0x00, 0x41, 0x00, 0xfd, 0x0f, 0x0b); // i32.const 0, i8x16.splat

  // Which program this browser runs: the one with SIMD where its WebAssembly validates, else the
  // one without. What the browser says it can do decides, never its name or version.
  function programForThisBrowser() {
    if (typeof WebAssembly !== "object" || typeof WebAssembly.validate !== "function") {
      throw new PageFailure(NO_WEBASSEMBLY);
    }
    return WebAssembly.validate(SIMD_PROBE) ? PROGRAMS[0] : PROGRAMS[1];
  }

  // The smallest module there is, which a browser with WebAssembly refuses to compile or to run
  // only where a policy forbids WebAssembly (the server's Content-Security-Policy, without
  // 'wasm-unsafe-eval': Chromium and Firefox refuse to compile it, WebKit to run it). Tried before
  // the program, so that such a refusal is never taken for a damaged file.
  const EMPTY_MODULE = Uint8Array.of(0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00);
  function webAssemblyAllowed() {
    return WebAssembly.instantiate(EMPTY_MODULE).then(() => {}, () => {
      throw new PageFailure(WEBASSEMBLY_REFUSED);
    });
  }

  function bytesOfBase64(base64) {
    if (typeof Uint8Array.fromBase64 === "function") {
      return Uint8Array.fromBase64(base64);
    }
    const text = atob(base64);
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) {
      bytes[i] = text.charCodeAt(i);
    }
    return bytes;
  }

  // Once the page has nothing else to do (a moment later where the browser cannot say when).
  function whenIdle(task) {
    if (typeof requestIdleCallback === "function") {
      requestIdleCallback(task, { timeout: 1000 });
    } else {
      setTimeout(task, 50);
    }
  }

  // The program this browser runs, loaded once the page has been painted: its JavaScript, and its
  // WebAssembly as a script in base64 (a page from a folder may load scripts beside it, but fetch
  // nothing), compiled. Rejects with a PageFailure that says why it cannot run.
  function loadAndCompile() {
    return afterFirstPaint().then(() => {
      const program = programForThisBrowser();
      const wasmScript = `${program}-wasm.js`;
      return webAssemblyAllowed()
        .then(() => Promise.all([loadScript(`${program}.js`, "createSommaFrazioni"),
                                 loadScript(wasmScript, "sommaFrazioniWasm")]))
        .then(() => {
          const base64 = self.sommaFrazioniWasm;
          self.sommaFrazioniWasm = undefined; // the bytes are needed this once
          let bytes;
          try {
            bytes = bytesOfBase64(base64);
          } catch {
            throw new PageFailure(fileDamaged(wasmScript));
          }
          return WebAssembly.compile(bytes).catch((error) => {
            // Refused where WebAssembly is allowed: the bytes are not the program's, or the
            // engine will not compile.
            throw new PageFailure(error instanceof WebAssembly.CompileError
              ? fileDamaged(wasmScript) : NO_WEBASSEMBLY);
          });
        });
    });
  }

  // Runs an instance's main(); resolves once it has returned (a main() that was suspended
  // returns to no one else), as a console window closes.
  function runToTheEnd(instance) {
    return instance.ccall("main", "number", ["number", "number"], [0, 0], { async: true });
  }

  // The page's program: compiled once, each run a new instance of it, which leaves nothing
  // behind when it ends.
  class Program {
    constructor() {
      this.module = null; // the compiled module, promised on the first run
      this.compiled = false; // until then, what goes wrong is the loading's to tell
      this.warmedUp = false;
    }

    compile() {
      if (this.module === null) {
        this.module = loadAndCompile().then((module) => {
          this.compiled = true;
          return module;
        });
      }
      return this.module;
    }

    // A new instance, talking to `consoleFunctions` (read, write, showOutcome, waitForKey);
    // `stopped` is told if it stops unexpectedly.
    start(consoleFunctions, stopped) {
      return new Promise((started, failed) => {
        self.createSommaFrazioni({
          sommaConsole: consoleFunctions,
          noInitialRun: true,
          onAbort: () => stopped(new PageFailure(PROGRAM_STOPPED)),
          instantiateWasm: (imports, receiveInstance) => {
            this.compile()
              .then((module) => WebAssembly.instantiate(module, imports)
                .then((instance) => receiveInstance(instance, module)))
              .catch(failed);
            return {}; // the exports come later, through receiveInstance
          },
        }).then(started, failed);
      });
    }

    // The first sum as quick as the later ones. An engine optimises a function only once it has
    // run a while, and the module's code is shared by its instances: a short search (about 100
    // million candidates) in an instance nobody sees, once the first prompt is out and the page
    // is idle, gets the search optimised before a pupil's first sum needs it. Its line is typed
    // as a pupil would, into a line discipline of its own.
    warmUpWhenIdle() {
      if (this.warmedUp) {
        return;
      }
      this.warmedUp = true;
      whenIdle(() => {
        const discipline = new LineDiscipline();
        discipline.line(bytesOfLine("1 10007 1 10009"));
        discipline.endOfInput(new Uint8Array(0));
        this.start({
          read: (size) => discipline.read(size),
          write: () => {},
          showOutcome: () => {},
          waitForKey: () => Promise.resolve(),
        }, () => {}).then(runToTheEnd).catch(() => {
          // Only the first sum is slower without it.
        });
      });
    }
  }

  // What the page says of `error`, where the program cannot run or has stopped.
  function failureMessage(error) {
    return error instanceof PageFailure ? error.message : PROGRAM_STOPPED;
  }

  exports.Program = Program;
  exports.runToTheEnd = runToTheEnd;
  exports.failureMessage = failureMessage;
  exports.scriptAddress = (name) => scriptAddresses.createScriptURL(name);
})(self.sommaProgramLoader = {});
