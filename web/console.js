// The page's console window: the wiring between the browser's events, the line discipline that
// decides what the program reads and when its key wait ends (line-discipline.js), the view that
// shows it (console-view.js), and the program, loaded here once the page has been painted.
//
// The program reads its standard input, writes its standard output and error, hands over how it
// found the sum (shown below the result: working.js) and waits for its key through
// Module.sommaConsole (src/dialogue/console/console_web.cpp). When a run ends (after the key that
// follows the result, as a console window closes), the next one starts below it.
//
// Every script of the page is a classic script at ECMAScript 2020 at most: a page opened from a
// folder (file://) may load no module in Chromium, and Chrome 80, Firefox 78 and Safari 14
// parse nothing newer (tests/web/scripts_parse_as_es2020.mjs holds them to it).
"use strict";

(function () {
  const { LineDiscipline, keyAction, bytesOfLine, textOfBytes } = self.sommaLineDiscipline;
  const { outcomeOfRecord, workingOf } = self.sommaWorking;
  const view = new self.sommaConsoleView.ConsoleView(document.querySelector(".console"));

  const WAITING_FOR_KEY = "Premi un tasto o tocca la pagina per una nuova somma.";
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
  // A tap: the pointer lifted within this distance and time of where it went down.
  const TAP_DISTANCE_PX = 10;
  const TAP_MS = 500;

  // One run of the program: what it reads (its line discipline), and whether it is over (a run
  // interrupted is left suspended where it waits, and forgotten: nothing of it shows again).
  class Run {
    constructor() {
      this.discipline = new LineDiscipline();
      this.over = false;
      view.startRun();
    }

    show(text, kind) {
      if (!this.over) {
        view.show(text, kind);
      }
    }

    // What the program is given: its reads, its writes, its key wait.
    consoleFunctions() {
      return {
        read: (size) => this.discipline.read(size),
        write: (stream, bytes) => this.show(textOfBytes(bytes), stream === 2 ? "error" : ""),
        showOutcome: (record) => this.showWorking(outcomeOfRecord(record)),
        waitForKey: () => this.waitForKey(),
      };
    }

    // How the sum was found, below its result: open, unless the page is asked to keep it closed.
    showWorking(outcome) {
      if (!this.over) {
        view.showWorking(workingOf(outcome), !view.keepWorkingClosed.checked);
      }
    }

    // Enter: the field's line sent as the program will read it, and echoed as such.
    enter() {
      const sent = this.discipline.line(bytesOfLine(view.fieldText));
      view.emptyField();
      this.show(textOfBytes(sent), "echo");
    }

    // Ctrl+D: the line so far without its end; on an empty line, the end of the input.
    endOfInput() {
      const sent = this.discipline.endOfInput(bytesOfLine(view.fieldText));
      view.emptyField();
      this.show(textOfBytes(sent), "echo");
    }

    // The key wait: at once where something typed is still unread or in the field (taken
    // with it); else the page says it waits, until a key, a tap or text ends it.
    waitForKey() {
      if (this.over) {
        return new Promise(() => {});
      }
      const { atOnce, ended } = this.discipline.waitForKey(view.fieldText.length > 0);
      if (atOnce) {
        view.emptyField();
      } else {
        view.showStatus(WAITING_FOR_KEY);
      }
      return ended;
    }

    // A key, a tap or text while the wait is on: its end. Whether it was the closing key. A run
    // that is over (the program stopped, and the page says why) waits for nothing more.
    keyPressed() {
      if (this.over || !this.discipline.keyPressed()) {
        return false;
      }
      view.showStatus("");
      return true;
    }

    get waitingForKey() {
      return this.discipline.waitingForKey;
    }
  }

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

  // The program, loaded once the page's heading and instructions are on the screen: its
  // JavaScript, and its WebAssembly as a script in base64 (a page opened from a folder may load
  // scripts beside it, but fetch nothing). The WebAssembly is compiled once for the page: each run
  // is a new instance of it, and leaves nothing behind when it ends. Rejects with a PageFailure
  // that says why it cannot run.
  let compiledProgram = null;
  let programCompiled = false; // until then, what goes wrong is the loading's to tell
  function compileProgram() {
    if (compiledProgram === null) {
      compiledProgram = afterFirstPaint().then(() => {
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
              // The module that this browser validates the kind of, refused where WebAssembly
              // is allowed: its bytes are not the program's, or the engine will not compile.
              throw new PageFailure(error instanceof WebAssembly.CompileError
                ? fileDamaged(wasmScript) : NO_WEBASSEMBLY);
            });
          })
          .then((module) => {
            programCompiled = true;
            return module;
          });
      });
    }
    return compiledProgram;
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

  // A new instance of the program, talking to `consoleFunctions` (read, write, waitForKey), once
  // the module is compiled.
  function startProgram(consoleFunctions) {
    return new Promise((started, failed) => {
      self.createSommaFrazioni({
        sommaConsole: consoleFunctions,
        noInitialRun: true,
        onAbort: () => showFailure(new PageFailure(PROGRAM_STOPPED)),
        instantiateWasm(imports, receiveInstance) {
          compileProgram()
            .then((module) => WebAssembly.instantiate(module, imports)
              .then((instance) => receiveInstance(instance, module)))
            .catch(failed);
          return {}; // the exports come later, through receiveInstance
        },
      }).then(started, failed);
    });
  }

  // Where the program cannot run, or has stopped: the page says why, and what to do, in place of
  // the state line; the run is over. The first failure is the one that tells.
  let failed = false;
  function showFailure(error) {
    if (failed) {
      return;
    }
    failed = true;
    if (run) {
      run.over = true;
    }
    view.showStatus(error instanceof PageFailure ? error.message : PROGRAM_STOPPED, "failure");
  }

  // The program stopping unexpectedly once it runs: a trap after it has been resumed from a wait
  // rejects no promise of the page's, but is an error of the page.
  window.addEventListener("error", (event) => {
    if (programCompiled) {
      showFailure(event.error);
    }
  });
  window.addEventListener("unhandledrejection", (event) => {
    if (programCompiled) {
      showFailure(event.reason);
    }
  });

  // Runs the program's main(); resolves once it has returned (a main() that was suspended
  // returns to no one else), as a console window closes.
  function runToTheEnd(program) {
    return program.ccall("main", "number", ["number", "number"], [0, 0], { async: true });
  }

  let run = null;
  let warmUpScheduled = false;

  function startRun() {
    if (failed) {
      return;
    }
    if (run) {
      run.over = true;
    }
    const thisRun = new Run();
    run = thisRun;
    compileProgram().then(() => startProgram(thisRun.consoleFunctions())).then((program) => {
      const ended = runToTheEnd(program);
      if (!warmUpScheduled) {
        warmUpScheduled = true;
        whenIdle(warmUp); // the first prompt is out: the page waits for the pupil
      }
      return ended;
    }).then(() => {
      if (run === thisRun) {
        startRun();
      }
    }, showFailure);
  }

  // Once the page has nothing else to do (a moment later where the browser cannot say when).
  function whenIdle(task) {
    if (typeof requestIdleCallback === "function") {
      requestIdleCallback(task, { timeout: 1000 });
    } else {
      setTimeout(task, 50);
    }
  }

  // The first sum as quick as the later ones. An engine runs a function first as a quick
  // baseline compiler made it, and optimises it only once it has run a while; the module's code
  // is shared by all its instances. So a short search, in an instance of its own that nobody
  // sees, while the page waits for the first answer, gets the search optimised before a pupil's
  // first sum needs it: about 100 million candidates, a few milliseconds.
  // Its line is typed, then the end of the input, as a pupil would, into a line discipline of
  // its own.
  function warmUp() {
    const discipline = new LineDiscipline();
    discipline.line(bytesOfLine("1 10007 1 10009"));
    discipline.endOfInput(new Uint8Array(0));
    startProgram({
      read: (size) => discipline.read(size),
      write: () => {},
      showOutcome: () => {},
      waitForKey: () => Promise.resolve(),
    }).then(runToTheEnd).catch(() => {
      // Only the first sum is slower without it.
    });
  }

  // What the closing key brings with it is no one's typing: it goes nowhere, and the next run's
  // field starts empty. Each kind of closing key brings its text in its own way, and owns it
  // until an event of its own says that it is over:
  // - a key: what is inserted while it is held (the text that an on-screen keyboard inserts
  //   after its key code 229, the key's own repeats), until that key is released;
  // - text with no key (dictation, handwriting, a keyboard's suggestion, a paste, a drop): that
  //   one insertion, refused; where the browser may not refuse it, taken out once it is in;
  // - an input method's composition (a phone keyboard's word, dictation as it is heard) that
  //   ended the wait or began with the closing key: all of it, taken out once it is committed,
  //   not under the input method as it composes. WebKit puts the committed text in after the
  //   compositionend event, with inputs of a composition's kind: those are the composition's
  //   too, up to the first input of another kind.
  const COMPOSITION_INPUTS = new Set(["insertCompositionText", "insertFromComposition",
                                      "deleteCompositionText"]);
  class ClosingText {
    constructor() {
      this.heldKey = null; // the closing key's code, until it is released
      this.insertionLetIn = false; // the closing insertion the browser did not let be refused
      this.composing = false; // the closing composition, until it is committed
      this.committed = false; // ... and its committed text, where it comes after (WebKit)
    }

    keyDown(code) {
      this.heldKey = code;
    }

    keyUp(code) {
      if (code === this.heldKey) {
        this.heldKey = null;
      }
    }

    // Where the key's release goes elsewhere (the window left while it is held).
    windowLeft() {
      this.heldKey = null;
    }

    compositionStarted(endedTheWait) {
      this.composing = endedTheWait || this.heldKey !== null;
      this.committed = false;
    }

    // Whether the field is to be emptied now: the closing composition committed.
    compositionEnded() {
      if (!this.composing) {
        return false;
      }
      this.composing = false;
      this.committed = true;
      return true;
    }

    owns(inputType, endedTheWait) {
      if (this.committed && !COMPOSITION_INPUTS.has(inputType)) {
        this.committed = false; // the next run's first typing
      }
      return endedTheWait || this.heldKey !== null || this.committed;
    }

    // Text about to go into the field (beforeinput): whether to refuse it.
    refuses({ inputType, cancelable }, endedTheWait) {
      this.insertionLetIn = false;
      if (this.composing || !this.owns(inputType, endedTheWait)) {
        return false;
      }
      this.insertionLetIn = !cancelable;
      return cancelable;
    }

    // Text gone into the field (input): whether to take it out again.
    takesOut({ inputType }, endedTheWait) {
      const letIn = this.insertionLetIn;
      this.insertionLetIn = false;
      return !this.composing && (this.owns(inputType, endedTheWait) || letIn);
    }
  }
  const closingText = new ClosingText();

  // Keys, as the line discipline reads them (keyAction).
  document.addEventListener("keydown", (event) => {
    if ((event.ctrlKey || event.metaKey) && event.key?.toLowerCase() === "v" && !view.fieldFocused) {
      view.focusField(); // a paste goes where the line is typed, wherever the page was clicked
    }
    const onControl = view.isControl(event.target);
    const action = keyAction(event, { textSelected: view.textSelected,
                                      waitingForKey: run.waitingForKey,
                                      controlFocused: onControl });
    if (action === "closing-key") {
      event.preventDefault();
      closingText.keyDown(event.code);
      run.keyPressed();
    } else if (action === "interrupt") {
      event.preventDefault();
      run.show("^C\n", "echo");
      view.emptyField();
      startRun();
    } else if (action === "end-of-input") {
      event.preventDefault();
      run.endOfInput();
    } else if (action === "other" && !run.waitingForKey && event.key?.length === 1 &&
               (event.target === document.body || (onControl && event.key !== " ")) &&
               !event.ctrlKey && !event.metaKey && !event.altKey) {
      view.focusField(); // typing anywhere on the page types into the field, as in a console
    }
  }, true);
  document.addEventListener("keyup", (event) => closingText.keyUp(event.code));
  window.addEventListener("blur", () => closingText.windowLeft());
  // Text with no key first is a key too: at its beforeinput, or at its input in a browser that
  // has none (Firefox before 87); a composition at its start.
  view.field.addEventListener("compositionstart", () => {
    closingText.compositionStarted(run.keyPressed());
  });
  view.field.addEventListener("compositionend", () => {
    if (closingText.compositionEnded()) {
      view.fieldText = "";
    }
  });
  view.field.addEventListener("beforeinput", (event) => {
    if (closingText.refuses(event, run.keyPressed())) {
      event.preventDefault();
    }
  });
  view.field.addEventListener("input", (event) => {
    if (closingText.takesOut(event, run.keyPressed())) {
      view.fieldText = "";
    }
  });
  // Lines pasted together are entered one by one, as a console takes them: a text field would
  // run them into one.
  view.field.addEventListener("paste", (event) => {
    const pasted = event.clipboardData ? event.clipboardData.getData("text/plain") : "";
    if (run.waitingForKey || !/[\r\n]/.test(pasted)) {
      return;
    }
    event.preventDefault();
    const lines = pasted.split(/\r\n|\r|\n/);
    view.field.setRangeText(lines[0], view.field.selectionStart, view.field.selectionEnd, "end");
    for (const line of lines.slice(1)) {
      if (!run.over) {
        run.enter();
      }
      view.fieldText = line;
    }
  });
  view.line.addEventListener("submit", (event) => {
    event.preventDefault();
    if (!run.waitingForKey && !run.over) {
      run.enter();
    }
  });

  // Taps. One ends the key wait as a key does, and one anywhere on the page brings the field (and
  // a tablet's keyboard) up; one on a working's summary or on the choice to keep them closed only
  // works that. Scrolling, a long press or a selection are no taps. The field is
  // focused on the click that follows the tap: the press that a touch makes before it would
  // take the focus away again.
  let pointerDown = null;
  let lastTap = null;
  document.addEventListener("pointerdown", (event) => {
    pointerDown = event.isPrimary && event.button === 0
      ? { x: event.clientX, y: event.clientY, time: event.timeStamp } : null;
  });
  document.addEventListener("pointercancel", () => {
    pointerDown = null;
  });
  document.addEventListener("pointerup", (event) => {
    const down = pointerDown;
    pointerDown = null;
    lastTap = null;
    if (!down || !event.isPrimary || view.isControl(event.target)) {
      return; // a working's summary, or the choice to keep them closed, works as it is
    }
    const tapped = Math.hypot(event.clientX - down.x, event.clientY - down.y) <= TAP_DISTANCE_PX &&
      event.timeStamp - down.time <= TAP_MS && !view.textSelected;
    if (!tapped) {
      return;
    }
    lastTap = event.timeStamp;
    run.keyPressed();
  });
  document.addEventListener("click", (event) => {
    if (lastTap !== null && event.target !== view.field && !view.textSelected) {
      view.focusField();
    }
    lastTap = null;
  });

  // The header's choices, each remembered on this device where the browser lets the page keep
  // anything, and applied as it is made: the workings kept closed (for a class test), and the
  // page set for a whiteboard.
  function rememberedChoice(box, key, apply) {
    try {
      box.checked = localStorage.getItem(key) === "s\u00ec";
    } catch {
      // No storage (a private window, a page from a folder in some browsers): as at first.
    }
    apply(box.checked);
    box.addEventListener("change", () => {
      apply(box.checked);
      try {
        if (box.checked) {
          localStorage.setItem(key, "s\u00ec");
        } else {
          localStorage.removeItem(key);
        }
      } catch {
        // Kept for this visit only.
      }
    });
  }
  rememberedChoice(view.keepWorkingClosed, "somma-frazioni.nascondi-procedimento",
                   (closed) => view.openWorkings(!closed));
  rememberedChoice(view.boardView, "somma-frazioni.lavagna",
                   (board) => view.showForTheBoard(board));

  // A print shows every run with its working, whatever is open on the screen.
  let closeAfterPrint = null;
  window.addEventListener("beforeprint", () => {
    closeAfterPrint = view.openWorkingsForPrint();
  });
  window.addEventListener("afterprint", () => {
    if (closeAfterPrint) {
      closeAfterPrint();
      closeAfterPrint = null;
    }
  });

  startRun();
  view.focusField();

  // Served from a web server, the page installs as an app and keeps itself for offline use (the
  // browser allows both from HTTPS, or from the machine itself). From a folder (file://) there is
  // nothing to install or keep: the browser would refuse the manifest and the worker, and say so
  // in its console, so neither is tried.
  if (/^https?:$/.test(location.protocol)) {
    const manifest = document.createElement("link");
    manifest.rel = "manifest";
    manifest.href = "manifest.webmanifest";
    document.head.append(manifest);
    if ("serviceWorker" in navigator) {
      navigator.serviceWorker.register(scriptAddresses.createScriptURL("service-worker.js")).catch(() => {
        // Without it the page works all the same, online.
      });
    }
  }

  // The scripts run: the page's line for scripts that never ran goes before it ever shows.
  document.querySelector(".not-started")?.remove();
})();
