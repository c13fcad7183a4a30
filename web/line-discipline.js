// The page's console as a terminal's line discipline in canonical mode: what the program reads,
// and when its closing key wait ends, from what the pupil does. No page here: the view
// (console-view.js) shows, and the wiring (console.js) turns the browser's events into the verbs
// below; the tests drive these verbs under node (tests/web/line_discipline_test.mjs).
//
// - A line goes to the program on Enter, with its end; Ctrl+D sends the line so far without its
//   end, and on an empty line it is the end of the input (one Ctrl+D, one end, as on a terminal).
// - Lines typed ahead wait for the program's reads; a read waits for a line when none is left.
// - The closing key wait ends at the next key press or tap, or at text put in the field with no
//   key (dictation, handwriting, a paste); at once when something typed is still unread, which
//   counts as the key, as on a console, and is taken with it.
// - A key press is what keyAction says it is: the browser's own shortcuts (Ctrl or Cmd with a
//   key; Ctrl+C only with text selected, to copy) are the browser's at every moment; Ctrl+C
//   without a selection ends the run at a prompt, Ctrl+D ends the input. Enter and Space work
//   the page's control that has the focus (a working's summary), and end no wait.
//
// A classic script, as every script of the page: a page opened from a folder (file://) may load
// no module in Chromium. In a page it defines self.sommaLineDiscipline; under node, its exports.
(function (exports) {
  "use strict";

  // Keys that change other keys, pressed alone: no key press for the closing wait, nor anything
  // else. Tab is none either, which moves the focus out of the console and back.
  const MODIFIERS = new Set(["Shift", "Control", "Alt", "AltGraph", "Meta", "OS", "Super", "Hyper",
    "Fn", "FnLock", "CapsLock", "NumLock", "ScrollLock", "SymbolLock", "Symbol"]);

  // What a key press is to the console, from the key and its modifiers (as a keydown event has
  // them), whether text is selected, whether the run waits for its closing key, and whether one
  // of the page's controls has the focus (a working's summary, the choice to keep them closed),
  // which Enter and Space work, also during the wait:
  //   "browser"       the browser's own shortcut, or a control's key: left to the browser
  //   "closing-key"   the key that ends the wait
  //   "interrupt"     Ctrl+C at a prompt: the run ends
  //   "end-of-input"  Ctrl+D at a prompt
  //   "other"         anything else: typed into the field, or nothing
  function keyAction({ key = "", ctrlKey, metaKey, altKey },
                     { textSelected, waitingForKey, controlFocused = false }) {
    if (MODIFIERS.has(key)) {
      return "other";
    }
    const letter = key.toLowerCase();
    const consoles = ctrlKey && !altKey && !metaKey && (letter === "d" ||
                                                        (letter === "c" && !textSelected));
    if (metaKey || (ctrlKey && !altKey && !consoles)) {
      return "browser"; // Cmd on a Mac; Ctrl+Alt is AltGr on Windows: a character
    }
    if (controlFocused && (key === "Enter" || key === " ")) {
      return "browser";
    }
    if (waitingForKey) {
      return key === "Tab" ? "other" : "closing-key";
    }
    if (consoles) {
      return letter === "c" ? "interrupt" : "end-of-input";
    }
    return "other";
  }

  // What the program reads of one run, and its key wait.
  class LineDiscipline {
    constructor() {
      this.unread = new Uint8Array(0);
      this.endOfInputTyped = false; // Ctrl+D on an empty line, not read yet
      this.reader = null; // resolves a read that waits for a line
      this.keyWaiter = null; // resolves the key wait
    }

    // Up to `size` bytes of the lines sent, waiting for a line when none is left; none at the
    // end of the input.
    read(size) {
      if (this.unread.length === 0 && !this.endOfInputTyped) {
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
        this.endOfInputTyped = false; // as on a terminal: one Ctrl+D is one end
      }
      return bytes;
    }

    send(bytes, endOfInput) {
      const joined = new Uint8Array(this.unread.length + bytes.length);
      joined.set(this.unread);
      joined.set(bytes, this.unread.length);
      this.unread = joined;
      this.endOfInputTyped = endOfInput;
      if (this.reader) {
        const reader = this.reader;
        this.reader = null;
        reader();
      }
    }

    // Enter: the line's bytes and its end.
    line(bytes) {
      const withEnd = new Uint8Array(bytes.length + 1);
      withEnd.set(bytes);
      withEnd[bytes.length] = LINE_FEED;
      this.send(withEnd, false);
      return withEnd;
    }

    // Ctrl+D: the line so far without its end; on an empty line, the end of the input.
    endOfInput(bytes) {
      this.send(bytes, bytes.length === 0);
      return bytes;
    }

    // Resolves at the next key press, tap or text; at once where something typed is still
    // unread, or `typedAhead` (text in the field not sent yet), which counts as the key and is
    // taken with it. Says which: whether the wait was over at once (`atOnce`), and when it is
    // (`waitOver`).
    waitForKey(typedAhead) {
      if (this.unread.length > 0 || typedAhead) {
        this.unread = new Uint8Array(0);
        return { atOnce: true, waitOver: Promise.resolve() };
      }
      return { atOnce: false, waitOver: new Promise((resolve) => {
        this.keyWaiter = resolve;
      }) };
    }

    get waitingForKey() {
      return this.keyWaiter !== null;
    }

    // A key press, a tap, or text with no key: the end of the wait, if one is under way.
    // Whether it was the closing key.
    keyPressed() {
      const waiter = this.keyWaiter;
      if (!waiter) {
        return false;
      }
      this.keyWaiter = null;
      waiter();
      return true;
    }
  }

  const LINE_FEED = 0x0a;
  const QUESTION_MARK = 0x3f;

  // Each character of Windows-1252 and its byte: what a character typed sends to the program.
  const windows1252 = new TextDecoder("windows-1252");
  const bytesOfCharacters = new Map();
  for (let byte = 0; byte < 256; ++byte) {
    bytesOfCharacters.set(windows1252.decode(Uint8Array.of(byte)), byte);
  }

  // What a line typed sends, without its end: what keyboards and dictation insert beyond
  // Windows-1252, as the program can read it (the minus sign and every dash a hyphen-minus,
  // every space a space); anything else that is not a visible character of Windows-1252 a
  // question mark, shown as such.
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

  // The program's bytes as text: Windows-1252, the code page it writes in (its 0xE8 is è).
  function textOfBytes(bytes) {
    return windows1252.decode(bytes);
  }

  exports.LineDiscipline = LineDiscipline;
  exports.keyAction = keyAction;
  exports.bytesOfLine = bytesOfLine;
  exports.textOfBytes = textOfBytes;
})(typeof exports === "object" ? exports : (self.sommaLineDiscipline = {}));
