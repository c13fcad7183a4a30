// The page's console window: a terminal (xterm.js) that fills the page, and the program in it,
// which reads its standard input, writes its standard output and error and waits for its key
// through Module.sommaConsole (src/dialogue/console/console_web.cpp).
//
// The terminal behaves as a console in canonical mode: typed characters are echoed, Backspace
// erases the last one, Enter sends the line, Ctrl+D on an empty line is the end of the input,
// and Ctrl+C ends the run. The program's bytes are shown decoded as Windows-1252, the code page
// they are written in, so that the result's 0xE8 shows as è. When a run ends (after the key that
// follows the result, as a console window closes), a new one starts at once in a cleared
// terminal.
"use strict";

(function () {
  const terminal = new Terminal({
    convertEol: true,
    cursorBlink: true,
    fontSize: 18,
    screenReaderMode: true,
    theme: { background: "#1e1e1e", foreground: "#f0f0f0" },
  });
  const fit = new FitAddon.FitAddon();
  terminal.loadAddon(fit);
  terminal.open(document.getElementById("terminal"));
  fit.fit();
  window.addEventListener("resize", () => fit.fit());
  terminal.focus();
  // For the tests, which read what the terminal shows.
  window.sommaTerminal = terminal;

  const windows1252 = new TextDecoder("windows-1252");
  // Each character of Windows-1252 and its byte: what a key typed sends to the program.
  const bytesOfCharacters = new Map();
  for (let byte = 0; byte < 256; ++byte) {
    bytesOfCharacters.set(windows1252.decode(Uint8Array.of(byte)), byte);
  }
  const QUESTION_MARK = 0x3f;

  function encode(text) {
    return Uint8Array.from(Array.from(text), (character) =>
      bytesOfCharacters.has(character) ? bytesOfCharacters.get(character) : QUESTION_MARK);
  }

  const ENTER = "\r";
  const BACKSPACE = ["\x7f", "\b"];
  const CTRL_C = "\x03";
  const CTRL_D = "\x04";
  const ESCAPE = "\x1b";

  // One run of the program: the lines typed and not yet read, the line being typed, and what
  // the program is waiting for, if anything.
  class Run {
    constructor() {
      this.unread = new Uint8Array(0);
      this.line = "";
      this.ended = false; // the end of the input was typed
      this.reader = null; // resolves a read that waits for a line
      this.keyWaiter = null; // resolves the key wait
      this.over = false;
    }

    // Up to `size` bytes of the lines typed, waiting for a line when none is left; none at the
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
      this.unread = this.unread.slice(bytes.length);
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

    // Resolves at the next key, which is not shown; at once if something typed is still
    // unread, which counts as the key, as on a console.
    waitForKey() {
      if (this.unread.length > 0 || this.line.length > 0) {
        return Promise.resolve();
      }
      return new Promise((resolve) => {
        this.keyWaiter = resolve;
      });
    }

    // What the user types, as a console in canonical mode takes it.
    type(data) {
      if (this.keyWaiter) {
        const waiter = this.keyWaiter;
        this.keyWaiter = null;
        waiter();
        return;
      }
      if (data.startsWith(ESCAPE)) {
        return; // arrows, function keys: no line editing beyond Backspace
      }
      for (const character of data) {
        if (character === ENTER) {
          terminal.write("\r\n");
          this.send(encode(this.line + "\n"), false);
          this.line = "";
        } else if (BACKSPACE.includes(character)) {
          if (this.line.length > 0) {
            this.line = Array.from(this.line).slice(0, -1).join("");
            terminal.write("\b \b");
          }
        } else if (character === CTRL_D) {
          // The line so far goes without its end; on an empty line, the input ends.
          this.send(encode(this.line), this.line.length === 0);
          this.line = "";
        } else if (character === CTRL_C) {
          terminal.write("^C");
          startRun();
          return;
        } else if (character >= " ") {
          this.line += character;
          terminal.write(character);
        }
      }
    }
  }

  let run = null;

  function startRun() {
    if (run) {
      run.over = true; // left suspended where it waits, and forgotten
    }
    const thisRun = new Run();
    run = thisRun;
    terminal.reset();
    createSommaFrazioni({
      sommaConsole: {
        read: (size) => thisRun.read(size),
        write: (stream, bytes) => {
          if (!thisRun.over) {
            terminal.write(windows1252.decode(bytes));
          }
        },
        waitForKey: () => thisRun.waitForKey(),
      },
      noInitialRun: true,
    }).then((program) => {
      // Resolves once main() has returned: the run is over, as a console window closes.
      return program.ccall("main", "number", ["number", "number"], [0, 0], { async: true });
    }).then(() => {
      if (run === thisRun) {
        startRun();
      }
    }, () => {
      terminal.write(
        "Questo browser non pu\u00f2 eseguire il programma: serve WebAssembly con SIMD " +
          "(Chrome o Edge 91 o successivi, Firefox 89, Safari 16.4).\r\n");
    });
  }

  terminal.onData((data) => run.type(data));
  startRun();
})();
