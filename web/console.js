// The page's console window: the wiring between the browser's events, the line discipline that
// decides what the program reads and when its key wait ends (line-discipline.js), the view that
// shows it (console-view.js), and the program (program-loader.js), started once the page has
// been painted.
//
// The program reads its standard input, writes its standard output and error, hands over how it
// found the sum (shown below the result: working.js) and waits for its key through
// Module.sommaConsole (src/dialogue/console/console_web.cpp). When a run ends (after the key that
// follows the result, as a console window closes), the next one starts below it. A classic
// script, as every script of the page (see line-discipline.js).
"use strict";

(function () {
  const { LineDiscipline, keyAction, bytesOfLine, textOfBytes } = self.sommaLineDiscipline;
  const { outcomeOfRecord, workingOf } = self.sommaWorking;
  const { Program, runToTheEnd, failureMessage, scriptAddress } = self.sommaProgramLoader;
  const view = new self.sommaConsoleView.ConsoleView(document.querySelector(".console"));

  const WAITING_FOR_KEY = "Premi un tasto o tocca la pagina per una nuova somma.";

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
      const { atOnce, waitOver } = this.discipline.waitForKey(view.fieldText.length > 0);
      if (atOnce) {
        view.emptyField();
      } else {
        view.showStatus(WAITING_FOR_KEY);
      }
      return waitOver;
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

  // The page's state, each part with what changes it: `program` and `run` (startRun), `failed`
  // (showFailure), `closingText` (the key, composition and input handlers), `pointerDown` and
  // `lastTap` (the pointer handlers), `closeAfterPrint` (the print handlers).
  const program = new Program();
  let run = null;
  let failed = false;
  const closingText = new ClosingText();
  let pointerDown = null;
  let lastTap = null;
  let closeAfterPrint = null;

  // Where the program cannot run, or has stopped: the page says why, and what to do, in place of
  // the state line; the run is over. The first failure is the one that tells.
  function showFailure(error) {
    if (failed) {
      return;
    }
    failed = true;
    if (run) {
      run.over = true;
    }
    view.showStatus(failureMessage(error), "failure");
  }

  // The program stopping unexpectedly once it runs: a trap after it has been resumed from a wait
  // rejects no promise of the page's, but is an error of the page.
  window.addEventListener("error", (event) => {
    if (program.compiled) {
      showFailure(event.error);
    }
  });
  window.addEventListener("unhandledrejection", (event) => {
    if (program.compiled) {
      showFailure(event.reason);
    }
  });

  function startRun() {
    if (failed) {
      return;
    }
    if (run) {
      run.over = true;
    }
    const thisRun = new Run();
    run = thisRun;
    program.compile().then(() => program.start(thisRun.consoleFunctions(), showFailure))
      .then((instance) => {
        const runOver = runToTheEnd(instance);
        program.warmUpWhenIdle(); // the first prompt is out: the page waits for the pupil
        return runOver;
      }).then(() => {
        if (run === thisRun) {
          startRun();
        }
      }, showFailure);
  }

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
      navigator.serviceWorker.register(scriptAddress("service-worker.js")).catch(() => {
        // Without it the page works all the same, online.
      });
    }
  }

  // The scripts run: the page's line for scripts that never ran goes before it ever shows.
  document.querySelector(".not-started")?.remove();
})();
