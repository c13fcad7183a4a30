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
  const SVG = "http://www.w3.org/2000/svg";
  // A bar's whole and the gap between two, in the SVG's units. On the page every whole has one
  // width, console.css's --whole, so that equal values are equally long whatever their parts:
  // each bar is as many of them wide as it spans (--span).
  const WHOLE = 128;
  const BETWEEN_WHOLES = 12;
  const BAR_HEIGHT = 40;

  // An SVG element with its attributes; lines keep their width at every zoom.
  function svgElement(name, attributes) {
    const made = document.createElementNS(SVG, name);
    for (const [attribute, value] of Object.entries(attributes)) {
      made.setAttribute(attribute, value);
    }
    made.setAttribute("vector-effect", "non-scaling-stroke");
    return made;
  }

  // A bar of the picture (see working.js): its wholes side by side, each cut into its parts and
  // outlined, the marked ones filled, and a negative one also crossed by a diagonal, so that it
  // differs by more than its colour.
  function drawBar({ wholes, parts, marked, negative, description }) {
    const width = wholes * WHOLE + (wholes - 1) * BETWEEN_WHOLES;
    const svg = document.createElementNS(SVG, "svg");
    svg.setAttribute("viewBox", `-1 -1 ${width + 2} ${BAR_HEIGHT + 2}`);
    svg.setAttribute("role", "img");
    svg.setAttribute("aria-label", description);
    svg.classList.add("bar");
    svg.style.setProperty("--span", String((width + 2) / WHOLE));
    const partWidth = WHOLE / parts;
    for (let whole = 0; whole < wholes; ++whole) {
      for (let part = 0; part < parts; ++part) {
        const x = whole * (WHOLE + BETWEEN_WHOLES) + part * partWidth;
        const isMarked = whole * parts + part < marked;
        svg.append(svgElement("rect", {
          x, y: 0, width: partWidth, height: BAR_HEIGHT,
          class: `part${isMarked ? (negative ? " negative" : " marked") : ""}`,
        }));
        if (isMarked && negative) {
          svg.append(svgElement("line", {
            x1: x, y1: BAR_HEIGHT, x2: x + partWidth, y2: 0, class: "negative-mark",
          }));
        }
      }
      svg.append(svgElement("rect", {
        x: whole * (WHOLE + BETWEEN_WHOLES), y: 0, width: WHOLE, height: BAR_HEIGHT,
        class: "whole",
      }));
    }
    return svg;
  }

  function element(name, className, text) {
    const made = document.createElement(name);
    made.className = className;
    if (text !== undefined) {
      made.textContent = text;
    }
    return made;
  }

  // A step of the working: its words, and each formula in one piece that no line break cuts (see
  // working.js: a formula's spaces are no-break spaces; the plain ones are where a line may break).
  function drawStep(step) {
    const item = element("li", "");
    step.split(" ").forEach((piece, i) => {
      if (i > 0) {
        item.append(" ");
      }
      item.append(/[\u00a0\u202f/(]/.test(piece) ? element("span", "formula", piece) : piece);
    });
    return item;
  }

  // The picture's rows: a caption, then each bar with its fraction beside it.
  function drawPicture(rows) {
    const figure = element("div", "working-picture");
    for (const { caption, bars } of rows) {
      const row = element("div", "picture-row");
      row.append(element("p", "picture-caption", caption));
      for (const bar of bars) {
        const labelled = element("div", "picture-bar");
        labelled.append(element("span", "picture-label", bar.label), drawBar(bar));
        row.append(labelled);
      }
      figure.append(row);
    }
    return figure;
  }

  class ConsoleView {
    constructor(root) {
      this.log = root.querySelector(".console-log");
      this.line = root.querySelector(".console-line");
      this.field = root.querySelector(".console-field");
      this.status = document.querySelector(".console-status");
      this.keepWorkingClosed = document.querySelector(".keep-working-closed");
      this.boardView = document.querySelector(".board-view");
      this.run = null;
    }

    // A new run's block at the end of the log; the log keeps the last 20, this one counted.
    startRun() {
      this.run = document.createElement("div");
      this.run.className = "run";
      this.atLineStart = true;
      this.log.append(this.run);
      while (this.log.children.length > KEPT_RUNS) {
        this.log.firstElementChild.remove();
      }
      this.keepInView();
    }

    // Text at the end of the run's block: the program's output, its standard error ("error")
    // or the echo of a line sent ("echo"). A line of standard error starts a line of its own,
    // also after a prompt that waits (3/4 typed as one: the next prompt meets the bar).
    show(text, kind) {
      if (text.length === 0) {
        return;
      }
      const span = document.createElement("span");
      if (kind) {
        span.className = kind;
      }
      span.textContent = kind === "error" && !this.atLineStart ? `\n${text}` : text;
      this.atLineStart = text.endsWith("\n");
      this.run.append(span);
      this.keepInView();
    }

    // How the run's sum was found (see working.js), below its last line: a disclosure, open or
    // not, with the steps in words and the picture where there is one (beside them on a board).
    showWorking({ summary, steps, picture }, open) {
      const details = element("details", "working");
      details.open = open;
      // In the log, but not read out with it: a screen reader announces the result, and the
      // working is there to be read, step by step, when the pupil goes to it.
      details.setAttribute("aria-live", "off");
      details.append(element("summary", "working-summary", summary));
      const body = element("div", "working-body");
      const list = element("ol", "working-steps");
      list.append(...steps.map(drawStep));
      body.append(list);
      if (picture) {
        body.append(drawPicture(picture));
      }
      details.append(body);
      this.run.append(details);
      this.keepInView();
    }

    // The page set for a whiteboard, or as it is (console.css).
    showForTheBoard(board) {
      document.documentElement.classList.toggle("board", board);
      if (this.run) {
        this.keepInView();
      }
    }

    // Every working shown, opened or closed.
    openWorkings(open) {
      for (const details of this.log.querySelectorAll(".working")) {
        details.open = open;
      }
    }

    // Every working opened, for a print; returns what closes again those that were closed.
    openWorkingsForPrint() {
      const closed = Array.from(this.log.querySelectorAll(".working:not([open])"));
      for (const details of closed) {
        details.open = true;
      }
      return () => closed.forEach((details) => {
        details.open = false;
      });
    }

    // The page's controls beside the console: a working's summary and the choices of the header
    // (the workings kept closed, the board), and what is inside them.
    isControl(target) {
      return target instanceof Element && target.closest("summary, .choices") !== null;
    }

    get fieldText() {
      return this.field.value;
    }

    set fieldText(text) {
      this.field.value = text;
    }

    // Empties the field for the next line. Taken out and put back, it also drops the browser's
    // undo history of the lines before, which Chromium would otherwise keep, a step and a text
    // node a line, for the life of the page. Focused again without scrolling (WebKit's would
    // come after the run's output): keepInView decides what is in view.
    emptyField() {
      const focused = this.fieldFocused;
      this.field.value = "";
      this.line.append(this.field);
      if (focused) {
        this.field.focus({ preventScroll: true });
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

    // The end of the console in view: its state line, or the field. Where the run ends with its
    // working, the result comes first: its line in view, and below it as much of the working as
    // fits above the state line (which stays in view, console.css), the whole run where it fits
    // (on a board), else from the result's line at the top.
    keepInView() {
      const last = this.run?.lastElementChild;
      if (!last?.classList.contains("working")) {
        (this.status.textContent ? this.status : this.line).scrollIntoView({ block: "nearest" });
        return;
      }
      const result = (last.previousElementSibling ?? last).getBoundingClientRect().top -
        parseFloat(getComputedStyle(this.log).fontSize) / 2;
      const end = this.run.getBoundingClientRect().bottom -
        (window.innerHeight - this.status.getBoundingClientRect().height);
      if (result < 0 || end > 0) {
        window.scrollBy(0, result < 0 ? result : Math.min(end, result));
      }
    }
  }

  exports.ConsoleView = ConsoleView;
})(self.sommaConsoleView = {});
