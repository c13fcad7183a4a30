// What the page's console shows: the program's output as text in a log, one block a run, and
// the line being typed in a real text field where the last prompt leaves off; the state line
// below it. The browser does the editing (selection, paste, dictation, input methods, every
// kind of keyboard) and the wrapping, on every screen and at every size. No decision is made
// here: the wiring (console.js) says what to show, from the line discipline's verbs
// (line-discipline.js).
//
// A classic script, as every script of the page (see line-discipline.js): it defines
// self.sommaConsoleView.
(function (exports) {
  "use strict";

  const KEPT_RUNS = 20;

  class ConsoleView {
    constructor(root) {
      this.log = root.querySelector(".console-log");
      this.line = root.querySelector(".console-line");
      this.field = root.querySelector(".console-field");
      this.status = document.querySelector(".console-status");
      this.run = null;
    }

    // A new run's block at the end of the log; the log keeps the last 20, this one counted.
    startRun() {
      this.run = document.createElement("div");
      this.run.className = "run";
      this.log.append(this.run);
      while (this.log.children.length > KEPT_RUNS) {
        this.log.firstElementChild.remove();
      }
      this.keepInView();
    }

    // Text at the end of the run's block: the program's output, its standard error ("error")
    // or the echo of a line sent ("echo").
    show(text, kind) {
      if (text.length === 0) {
        return;
      }
      const span = document.createElement("span");
      if (kind) {
        span.className = kind;
      }
      span.textContent = text;
      this.run.append(span);
      this.keepInView();
    }

    get fieldText() {
      return this.field.value;
    }

    set fieldText(text) {
      this.field.value = text;
    }

    // Empties the field for the next line. Taken out and put back, it also drops the browser's
    // undo history of the lines before, which Chromium would otherwise keep, a step and a text
    // node a line, for the life of the page.
    emptyField() {
      const focused = this.fieldFocused;
      this.field.value = "";
      this.line.append(this.field);
      if (focused) {
        this.field.focus();
      }
    }

    get fieldFocused() {
      return document.activeElement === this.field;
    }

    focusField() {
      this.field.focus();
    }

    // Text selected in the field or anywhere on the page.
    get textSelected() {
      if (this.fieldFocused && this.field.selectionStart !== this.field.selectionEnd) {
        return true;
      }
      const selection = window.getSelection();
      return selection !== null && selection.toString().length > 0;
    }

    // The state line: what the run waits for, or why the program cannot run ("failure").
    showStatus(text, kind) {
      this.status.textContent = text;
      this.status.classList.toggle("failure", kind === "failure");
      this.keepInView();
    }

    keepInView() {
      (this.status.textContent ? this.status : this.line).scrollIntoView({ block: "nearest" });
    }
  }

  exports.ConsoleView = ConsoleView;
})(self.sommaConsoleView = {});
