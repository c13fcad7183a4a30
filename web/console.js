// The page's console window, made of the web's own parts: the program's output as text in a log,
// and the line being typed in a real text field where the last prompt leaves off. The browser
// does the editing (selection, paste, dictation, input methods, every kind of keyboard) and the
// wrapping, on every screen and at every size; the field is sent on Enter, and then kept in the
// log as its echo, exactly as the program got it.
//
// The program reads its standard input, writes its standard output and error and waits for its
// key through Module.sommaConsole (src/dialogue/console/console_web.cpp). The page behaves as a
// console in canonical mode: a line goes to the program on Enter, Ctrl+D on an empty line is the
// end of the input, and Ctrl+C ends the run (with text selected, it copies). The program's bytes
// are shown decoded as Windows-1252, the code page they are written in, so that the result's
// 0xE8 shows as è. When a run ends (after the key that follows the result, as a console window
// closes), the next one starts below it; the log keeps the last 20.
"use strict";

(function () {
  const registro = document.getElementById("registro");
  const riga = document.getElementById("riga");
  const campo = document.getElementById("campo");
  const stato = document.getElementById("stato");

  const KEPT_RUNS = 20;
  const WAITING_FOR_KEY = "Premi un tasto o tocca la pagina per una nuova somma.";
  // What went wrong, when the program cannot run, and what to do about it.
  const NO_WEBASSEMBLY =
    "Questo browser non esegue WebAssembly, che serve al programma: forse \u00e8 disattivato " +
    "nelle impostazioni del browser, dalla modalit\u00e0 di isolamento (Lockdown Mode) di iPad " +
    "e iPhone o dalle regole della scuola. Chiedi di riattivarlo, o apri la pagina con un " +
    "altro browser.";
  const ASK_WHOEVER_PUT_IT_THERE =
    "Ricarica la pagina; se il problema resta, avvisa chi ha messo la pagina sul server: " +
    "forse la cartella non \u00e8 stata copiata tutta.";
  const fileNotLoaded = (name) =>
    `Non \u00e8 stato possibile caricare il file ${name} del programma. ${ASK_WHOEVER_PUT_IT_THERE}`;
  const fileDamaged = (name) =>
    `Il file ${name} del programma \u00e8 incompleto o danneggiato. ${ASK_WHOEVER_PUT_IT_THERE}`;
  const PROGRAM_STOPPED =
    "Il programma si \u00e8 fermato per un errore inatteso. Ricarica la pagina per ricominciare.";
  // A tap: the pointer lifted within this distance and time of where it went down.
  const TAP_DISTANCE_PX = 10;
  const TAP_MS = 500;
  // Keys that change other keys, pressed alone: no key press for the closing wait. Tab neither,
  // which moves the focus out of the console and back.
  const NOT_A_KEY_PRESS = new Set(["Shift", "Control", "Alt", "AltGraph", "Meta", "OS", "Super",
    "Hyper", "Fn", "FnLock", "CapsLock", "NumLock", "ScrollLock", "SymbolLock", "Symbol", "Tab"]);

  const windows1252 = new TextDecoder("windows-1252");
  // Each character of Windows-1252 and its byte: what a character typed sends to the program.
  const bytesOfCharacters = new Map();
  for (let byte = 0; byte < 256; ++byte) {
    bytesOfCharacters.set(windows1252.decode(Uint8Array.of(byte)), byte);
  }
  const QUESTION_MARK = 0x3f;
  const LINE_FEED = 0x0a;

  // What keyboards and dictation insert beyond Windows-1252, as the program can read it: the
  // minus sign and every dash a hyphen-minus, every space a space. Anything else that is not a
  // visible character of Windows-1252 is a question mark, shown as such.
  function bytesOfLine(text) {
    const plain = text.normalize("NFC")
      .replace(/[\p{Pd}\u2212\uFE63\uFF0D]/gu, "-")
      .replace(/[\p{Z}\t]/gu, " ");
    return Uint8Array.from(Array.from(plain), (character) => {
      const invisible = /[\p{Cc}\p{Cf}]/u.test(character);
      return !invisible && bytesOfCharacters.has(character)
        ? bytesOfCharacters.get(character) : QUESTION_MARK;
    });
  }

  function hasSelection() {
    if (document.activeElement === campo && campo.selectionStart !== campo.selectionEnd) {
      return true;
    }
    const selection = window.getSelection();
    return selection !== null && selection.toString().length > 0;
  }

  // Empties the field for the next line. Taken out and put back, it also drops the browser's
  // undo history of the lines before, which Chromium would otherwise keep, a step and a text node
  // a line, for the life of the page.
  function emptyField() {
    const focused = document.activeElement === campo;
    campo.value = "";
    riga.append(campo);
    if (focused) {
      campo.focus();
    }
  }

  function keepInView() {
    (stato.textContent ? stato : riga).scrollIntoView({ block: "nearest" });
  }

  // One run of the program: its part of the log, the lines sent and not yet read, and what the
  // program is waiting for, if anything.
  class Run {
    constructor() {
      this.element = document.createElement("div");
      this.element.className = "somma";
      this.unread = new Uint8Array(0);
      this.ended = false; // the end of the input was typed
      this.reader = null; // resolves a read that waits for a line
      this.keyWaiter = null; // resolves the key wait
      this.over = false;
    }

    // Up to `size` bytes of the lines sent, waiting for a line when none is left; none at the
    // end of the input.
    read(size) {
      if (this.unread.length === 0 && !this.ended) {
        return new Promise((resolve) => {
          this.reader = () => resolve(this.take(size));
        });
      }
      return Promise.resolve(this.take(size));
    }

    take(size) {
      const bytes = this.unread.slice(0, size);
      this.unread = this.unread.subarray(bytes.length);
      if (bytes.length === 0) {
        this.ended = false; // as on a terminal: one Ctrl+D is one end
      }
      return bytes;
    }

    send(bytes, endOfInput) {
      const joined = new Uint8Array(this.unread.length + bytes.length);
      joined.set(this.unread);
      joined.set(bytes, this.unread.length);
      this.unread = joined;
      this.ended = endOfInput;
      if (this.reader) {
        const reader = this.reader;
        this.reader = null;
        reader();
      }
    }

    // Text at the end of this run's part of the log: the program's output (standard error in a
    // colour of its own), or the echo of a line sent.
    show(text, kind) {
      if (this.over || text.length === 0) {
        return;
      }
      const span = document.createElement("span");
      if (kind) {
        span.className = kind;
      }
      span.textContent = text;
      this.element.append(span);
      keepInView();
    }

    write(stream, bytes) {
      this.show(windows1252.decode(bytes), stream === 2 ? "errore" : "");
    }

    // The field's line, sent as the program will read it, and echoed as such.
    enter() {
      const line = bytesOfLine(campo.value);
      const bytes = new Uint8Array(line.length + 1);
      bytes.set(line);
      bytes[line.length] = LINE_FEED;
      emptyField();
      this.show(windows1252.decode(bytes), "eco");
      this.send(bytes, false);
    }

    // Ctrl+D: the line so far goes without its end; on an empty line, the input ends.
    endOfInput() {
      const bytes = bytesOfLine(campo.value);
      emptyField();
      this.show(windows1252.decode(bytes), "eco");
      this.send(bytes, bytes.length === 0);
    }

    // Resolves at the next key press or tap; at once if something typed is still unread, which
    // counts as the key, as on a console, and is taken with it.
    waitForKey() {
      if (this.over) {
        return new Promise(() => {});
      }
      if (this.unread.length > 0 || campo.value.length > 0) {
        this.unread = new Uint8Array(0);
        emptyField();
        return Promise.resolve();
      }
      stato.textContent = WAITING_FOR_KEY;
      keepInView();
      return new Promise((resolve) => {
        this.keyWaiter = resolve;
      });
    }

    get waitingForKey() {
      return this.keyWaiter !== null;
    }

    keyPressed() {
      const waiter = this.keyWaiter;
      this.keyWaiter = null;
      stato.textContent = "";
      waiter();
    }
  }

  // Why the program cannot run, in words for whoever is at the page (see the messages above).
  class PageFailure extends Error {}

  // Loads a script beside the page; it must define `definedName` (a script cut short by a copy that
  // stopped half way defines nothing, though it loads).
  function loadScript(name, definedName) {
    return new Promise((loaded, failed) => {
      const script = document.createElement("script");
      script.src = name;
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
    return WebAssembly.validate(SIMD_PROBE) ? "somma-frazioni" : "somma-frazioni-without-simd";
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
        return Promise.all([loadScript(`${program}.js`, "createSommaFrazioni"),
                            loadScript(wasmScript, "sommaFrazioniWasm")])
          .then(() => {
            const base64 = self.sommaFrazioniWasm;
            self.sommaFrazioniWasm = undefined; // the bytes are needed this once
            let bytes;
            try {
              bytes = bytesOfBase64(base64);
            } catch (error) {
              throw new PageFailure(fileDamaged(wasmScript));
            }
            return WebAssembly.compile(bytes).catch((error) => {
              // The module that this browser validates the kind of, refused: its bytes are not
              // the program's, or the engine may not compile (a policy that turns it off).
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
      createSommaFrazioni({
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
    stato.textContent = error instanceof PageFailure ? error.message : PROGRAM_STOPPED;
    stato.classList.add("failure");
    keepInView();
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

  let run = null;

  function startRun() {
    if (failed) {
      return;
    }
    if (run) {
      run.over = true; // a run interrupted is left suspended where it waits, and forgotten
    }
    const thisRun = new Run();
    run = thisRun;
    registro.append(thisRun.element);
    while (registro.children.length > KEPT_RUNS) {
      registro.firstElementChild.remove();
    }
    keepInView();
    compileProgram().then(() => startProgram({
      read: (size) => thisRun.read(size),
      write: (stream, bytes) => thisRun.write(stream, bytes),
      waitForKey: () => thisRun.waitForKey(),
    })).then((program) => {
      // Resolves once main() has returned: the run is over, as a console window closes.
      const ended = program.ccall("main", "number", ["number", "number"], [0, 0], { async: true });
      whenIdle(warmUpOnce);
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
  const WARM_UP_INPUT = "1 10007 1 10009\n";
  let warmedUp = false;
  function warmUpOnce() {
    if (warmedUp) {
      return;
    }
    warmedUp = true;
    let input = Uint8Array.from(WARM_UP_INPUT, (character) => character.charCodeAt(0));
    startProgram({
      read: (size) => {
        const bytes = input.subarray(0, size);
        input = input.subarray(bytes.length);
        return Promise.resolve(bytes);
      },
      write: () => {},
      waitForKey: () => Promise.resolve(),
    }).then((program) => program.ccall("main", "number", ["number", "number"], [0, 0],
                                       { async: true }))
      .catch(() => {
        // Only the first sum is slower without it.
      });
  }

  // Keys. While the run waits for its closing key, any key but a modifier alone (or Tab) is
  // that key, wherever the focus is, and is not typed into the field: neither as it is pressed
  // nor as the text that an on-screen keyboard inserts after it (a key code 229, then the text).
  //
  // The browser's own shortcuts with Ctrl or Cmd (print, find, zoom, reload, a new tab, copy with
  // text selected, paste) do what the browser does, at every moment: they are no key press.
  // Ctrl+C with nothing selected and Ctrl+D are the console's own.
  let keyHeld = false; // the key that ended the wait, until it is released
  let textTaken = false; // text that ended the wait, until it has been inserted
  function isBrowserShortcut(event) {
    if (event.metaKey) {
      return true; // Cmd on a Mac
    }
    if (!event.ctrlKey || event.altKey) {
      return false; // Ctrl+Alt is AltGr on Windows: a character
    }
    const key = event.key.toLowerCase();
    return key === "c" ? hasSelection() : key !== "d";
  }
  document.addEventListener("keydown", (event) => {
    if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === "v" &&
        document.activeElement !== campo) {
      campo.focus(); // a paste goes where the line is typed, wherever the page was clicked
    }
    if (isBrowserShortcut(event)) {
      return;
    }
    if (run.waitingForKey) {
      if (!NOT_A_KEY_PRESS.has(event.key)) {
        event.preventDefault();
        keyHeld = true;
        run.keyPressed();
      }
      return;
    }
    const control = event.ctrlKey && !event.altKey;
    if (control && event.key.toLowerCase() === "c") {
      event.preventDefault();
      run.show("^C\n", "eco");
      emptyField();
      startRun();
    } else if (control && event.key.toLowerCase() === "d") {
      event.preventDefault();
      run.endOfInput();
    } else if (event.target === document.body && event.key.length === 1 && !event.ctrlKey &&
               !event.metaKey && !event.altKey) {
      campo.focus(); // typing anywhere on the page types into the field, as in a console window
    }
  }, true);
  document.addEventListener("keyup", () => {
    keyHeld = false;
  });
  // Text with no key press first (dictation, handwriting, a suggestion, a paste) is a key too.
  campo.addEventListener("beforeinput", (event) => {
    if (run.waitingForKey) {
      textTaken = true;
      run.keyPressed();
    }
    if ((keyHeld || textTaken) && event.cancelable) {
      event.preventDefault();
    }
  });
  campo.addEventListener("input", () => {
    if (run.waitingForKey) {
      textTaken = true;
      run.keyPressed();
    }
    if (keyHeld || textTaken) {
      campo.value = "";
      textTaken = false;
    }
  });
  // Lines pasted together are entered one by one, as a console takes them: a text field would
  // run them into one.
  campo.addEventListener("paste", (event) => {
    const pasted = event.clipboardData?.getData("text/plain") ?? "";
    if (run.waitingForKey || !/[\r\n]/.test(pasted)) {
      return;
    }
    event.preventDefault();
    const lines = pasted.split(/\r\n|\r|\n/);
    campo.setRangeText(lines[0], campo.selectionStart, campo.selectionEnd, "end");
    for (const line of lines.slice(1)) {
      if (!run.over) {
        run.enter();
      }
      campo.value = line;
    }
  });
  riga.addEventListener("submit", (event) => {
    event.preventDefault();
    if (!run.waitingForKey && !run.over) {
      run.enter();
    }
  });

  // Taps. One ends the key wait as a key does, and one anywhere on the page brings the field (and
  // a tablet's keyboard) up. Scrolling, a long press or a selection are no taps. The field is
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
    if (!down || !event.isPrimary) {
      return;
    }
    const tapped = Math.hypot(event.clientX - down.x, event.clientY - down.y) <= TAP_DISTANCE_PX &&
      event.timeStamp - down.time <= TAP_MS && !hasSelection();
    if (!tapped) {
      return;
    }
    lastTap = event.timeStamp;
    if (run.waitingForKey) {
      run.keyPressed();
    }
  });
  document.addEventListener("click", (event) => {
    if (lastTap !== null && event.target !== campo && !hasSelection()) {
      campo.focus();
    }
    lastTap = null;
  });

  startRun();
  campo.focus();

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
      navigator.serviceWorker.register("service-worker.js").catch(() => {
        // Without it the page works all the same, online.
      });
    }
  }
})();
