// The page's line discipline (web/line-discipline.js) without a page: what the program reads,
// and whether its key wait ends, after what the pupil does, as tables of events.
//
//     node --test line_discipline_test.mjs
import assert from "node:assert/strict";
import { createRequire } from "node:module";
import { test } from "node:test";

const { LineDiscipline, keyAction, bytesOfLine, textOfBytes } =
  createRequire(import.meta.url)("../../web/line-discipline.js");

const bytes = (text) => Uint8Array.from(text, (character) => character.charCodeAt(0));
const text = (read) => String.fromCharCode(...read);
const settled = (promise) => Promise.race([promise.then(() => true), new Promise((resume) => {
  setTimeout(() => resume(false), 10);
})]);

// What each event does to the discipline.
const EVENTS = {
  line: (discipline, typed) => discipline.line(bytesOfLine(typed)),
  endOfInput: (discipline, typed) => discipline.endOfInput(bytesOfLine(typed)),
};

test("what the program reads after lines, the end of the input, and reads of a given size; " +
     "what the page echoes of each line", async (t) => {
  // `echoes`: what each event gives the page to show, as it is sent.
  const rows = [
    { name: "a line and its end", events: [["line", "1 2"]], echoes: ["1 2\n"],
      reads: [[100, "1 2\n"]] },
    { name: "lines typed ahead, read in pieces", events: [["line", "12"], ["line", "3"]],
      reads: [[2, "12"], [100, "\n3\n"]] },
    { name: "Ctrl+D on an empty line: one end, then reads wait again",
      events: [["endOfInput", ""]], echoes: [""], reads: [[100, ""], [100, null]] },
    { name: "Ctrl+D after text: the text without its end", events: [["endOfInput", "12"]],
      echoes: ["12"], reads: [[100, "12"], [100, null]] },
    { name: "a line still unread when Ctrl+D comes on an empty line: the line, then the end",
      events: [["line", "12"], ["endOfInput", ""]], echoes: ["12\n", ""],
      reads: [[100, "12\n"], [100, ""], [100, null]] },
    { name: "a minus sign, dashes and spaces as the program can read them",
      events: [["line", "\u22121\u00a02\u2003\u20131"]], reads: [[100, "-1 2 -1\n"]] },
    { name: "characters beyond Windows-1252 as question marks", events: [["line", "\uff11\u{1F600}\u00ad"]],
      reads: [[100, "???\n"]] },
    // Above 0x7F: a character of the code page is its byte (ÿ is 0xFF); a code the code page
    // leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D, which decode as controls) or invisible
    // (the soft hyphen) is a question mark; the no-break space a space. (The euro sign, 0x80,
    // in the page's rows: node decodes the code page as Latin-1 there.)
    { name: "characters above 0x7F: their byte, a question mark, or a space",
      events: [["line", "\u00ff\u00e8\u0081\u008d\u008f\u0090\u009d\u00ad\u00a01"]],
      reads: [[100, "\u00ff\u00e8?????? 1\n"]] },
    { name: "nothing sent: the read waits", events: [], reads: [[100, null]] },
  ];
  for (const row of rows) {
    await t.test(row.name, async () => {
      const discipline = new LineDiscipline();
      const echoed = row.events.map(([event, typed]) => text(EVENTS[event](discipline, typed)));
      if (row.echoes) {
        assert.deepEqual(echoed, row.echoes);
      }
      for (const [size, expected] of row.reads) {
        const read = discipline.read(size);
        if (expected === null) {
          assert.equal(await settled(read), false, "a read that should wait did not");
        } else {
          assert.equal(text(await read), expected);
        }
      }
    });
  }
});

test("a read that waits is answered by the next line", async () => {
  const discipline = new LineDiscipline();
  const read = discipline.read(100);
  discipline.line(bytes("7"));
  assert.equal(text(await read), "7\n");
});

test("the key wait: typed ahead counts and is taken with it; else the next key, tap or text", async (t) => {
  const rows = [
    { name: "a line still unread", before: [["line", "5"]], typedAhead: false, atOnce: true },
    // Lines pasted together: the program has read the first as it came, and the empty line
    // after it, one byte, is the key.
    { name: "an empty line pasted after the last answer", readFirst: true,
      before: [["line", "1 2 1 3"], ["line", ""]], typedAhead: false, atOnce: true },
    { name: "text in the field not sent", before: [], typedAhead: true, atOnce: true },
    { name: "nothing typed ahead", before: [], typedAhead: false, atOnce: false },
  ];
  for (const row of rows) {
    await t.test(row.name, async () => {
      const discipline = new LineDiscipline();
      const firstRead = row.readFirst ? discipline.read(100) : null;
      for (const [event, typed] of row.before) {
        EVENTS[event](discipline, typed);
      }
      if (firstRead) {
        assert.equal(text(await firstRead), "1 2 1 3\n");
      }
      const { atOnce, waitOver } = discipline.waitForKey(row.typedAhead);
      assert.equal(atOnce, row.atOnce);
      assert.equal(await settled(waitOver), row.atOnce);
      assert.equal(discipline.waitingForKey, !row.atOnce);
      if (!row.atOnce) {
        assert.equal(discipline.keyPressed(), true);
        assert.equal(await settled(waitOver), true);
      }
      // What was typed ahead is gone with the key: the next read waits.
      assert.equal(await settled(discipline.read(100)), false);
      assert.equal(discipline.keyPressed(), false, "a key with no wait under way ended one");
    });
  }
});

test("what a key press is, at a prompt and while the closing key is awaited", async (t) => {
  const CTRL = { ctrlKey: true };
  const CMD = { metaKey: true };
  // key, modifiers, text selected: at a prompt, and while waiting for the key.
  const rows = [
    ["k", {}, false, "other", "closing-key"],
    ["Enter", {}, false, "other", "closing-key"],
    ["Escape", {}, false, "other", "closing-key"],
    ["F5", {}, false, "other", "closing-key"],
    ["ArrowUp", {}, false, "other", "closing-key"],
    // Modifier and lock keys alone, with the modifiers they set: no key at all.
    ["Shift", { shiftKey: true }, false, "other", "other"],
    ["Control", CTRL, false, "other", "other"],
    ["Meta", CMD, false, "other", "other"],
    ["Alt", { altKey: true }, false, "other", "other"],
    ["AltGraph", { ctrlKey: true, altKey: true }, false, "other", "other"], // as Windows has it
    ["AltGraph", {}, false, "other", "other"],
    ["CapsLock", {}, false, "other", "other"],
    ["NumLock", {}, false, "other", "other"],
    ["ScrollLock", {}, false, "other", "other"],
    ["OS", {}, false, "other", "other"], // the Windows key, in older Firefox
    ["Super", {}, false, "other", "other"],
    ["Hyper", {}, false, "other", "other"],
    ["Fn", {}, false, "other", "other"],
    ["FnLock", {}, false, "other", "other"],
    ["Symbol", {}, false, "other", "other"],
    ["SymbolLock", {}, false, "other", "other"],
    ["Tab", {}, false, "other", "other"],
    ["Tab", CTRL, false, "browser", "browser"],
    ["c", CTRL, false, "interrupt", "closing-key"],
    ["c", CTRL, true, "browser", "browser"],
    ["C", { ctrlKey: true, shiftKey: true }, false, "interrupt", "closing-key"],
    ["c", CMD, true, "browser", "browser"],
    ["c", CMD, false, "browser", "browser"],
    ["d", CTRL, false, "end-of-input", "closing-key"],
    // The letters alone, and with Ctrl+Alt (AltGr on Windows), are typed.
    ["d", {}, false, "other", "closing-key"],
    ["c", {}, false, "other", "closing-key"],
    ["d", { ctrlKey: true, altKey: true }, false, "other", "closing-key"],
    ["c", { ctrlKey: true, altKey: true }, false, "other", "closing-key"],
    ["p", CTRL, false, "browser", "browser"],
    ["f", CTRL, false, "browser", "browser"],
    ["+", CTRL, false, "browser", "browser"],
    ["-", CTRL, false, "browser", "browser"],
    ["0", CTRL, false, "browser", "browser"],
    ["v", CTRL, false, "browser", "browser"],
    ["v", CMD, false, "browser", "browser"],
    ["r", CMD, false, "browser", "browser"],
    // AltGr is Ctrl+Alt on Windows: a character, as the key it types.
    ["[", { ctrlKey: true, altKey: true }, false, "other", "closing-key"],
  ];
  for (const [key, modifiers, textSelected, atPrompt, waiting] of rows) {
    await t.test(`${Object.keys(modifiers).join("+")}${modifiers.ctrlKey || modifiers.metaKey ? "+" : ""}${key}` +
                 `${textSelected ? ", text selected" : ""}`, () => {
      const event = { key, ctrlKey: false, metaKey: false, altKey: false, ...modifiers };
      assert.deepEqual([keyAction(event, { textSelected, waitingForKey: false }),
                        keyAction(event, { textSelected, waitingForKey: true })],
                       [atPrompt, waiting]);
    });
  }
});

test("what a key press is with one of the page's controls focused, at a prompt and while waiting", async (t) => {
  // Enter and Space work the control (a working's summary, the choice to keep them closed), also
  // during the key wait; any other key is what it always is.
  const rows = [
    [" ", "browser", "browser"],
    ["Enter", "browser", "browser"],
    ["k", "other", "closing-key"],
    ["Tab", "other", "other"],
  ];
  for (const [key, atPrompt, waiting] of rows) {
    await t.test(JSON.stringify(key), () => {
      const event = { key, ctrlKey: false, metaKey: false, altKey: false };
      const context = { textSelected: false, controlFocused: true };
      assert.deepEqual([keyAction(event, { ...context, waitingForKey: false }),
                        keyAction(event, { ...context, waitingForKey: true })],
                       [atPrompt, waiting]);
    });
  }
});

// (Node decodes "windows-1252" as Latin-1, 0x80 to 0x9f apart; a browser, and the page's rows,
// by the code page's own table.)
test("the program's bytes shown as Windows-1252", () => {
  assert.equal(textOfBytes(Uint8Array.of(0x35, 0x2f, 0x36, 0x20, 0xe8)), "5/6 \u00e8");
});
