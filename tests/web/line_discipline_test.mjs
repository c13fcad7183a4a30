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

test("what the program reads after lines, the end of the input, and reads of a given size", async (t) => {
  const rows = [
    { name: "a line and its end", events: [["line", "1 2"]], reads: [[100, "1 2\n"]] },
    { name: "lines typed ahead, read in pieces", events: [["line", "12"], ["line", "3"]],
      reads: [[2, "12"], [100, "\n3\n"]] },
    { name: "Ctrl+D on an empty line: one end, then reads wait again",
      events: [["endOfInput", ""]], reads: [[100, ""], [100, null]] },
    { name: "Ctrl+D after text: the text without its end", events: [["endOfInput", "12"]],
      reads: [[100, "12"], [100, null]] },
    { name: "a minus sign, dashes and spaces as the program can read them",
      events: [["line", "\u22121\u00a02\u2003\u20131"]], reads: [[100, "-1 2 -1\n"]] },
    { name: "characters beyond Windows-1252 as question marks", events: [["line", "\uff11\u{1F600}\u00ad"]],
      reads: [[100, "???\n"]] },
    { name: "nothing sent: the read waits", events: [], reads: [[100, null]] },
  ];
  for (const row of rows) {
    await t.test(row.name, async () => {
      const discipline = new LineDiscipline();
      for (const [event, typed] of row.events) {
        EVENTS[event](discipline, typed);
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
    { name: "text in the field not sent", before: [], typedAhead: true, atOnce: true },
    { name: "nothing typed ahead", before: [], typedAhead: false, atOnce: false },
  ];
  for (const row of rows) {
    await t.test(row.name, async () => {
      const discipline = new LineDiscipline();
      for (const [event, typed] of row.before) {
        EVENTS[event](discipline, typed);
      }
      const { atOnce, ended } = discipline.waitForKey(row.typedAhead);
      assert.equal(atOnce, row.atOnce);
      assert.equal(await settled(ended), row.atOnce);
      assert.equal(discipline.waitingForKey, !row.atOnce);
      if (!row.atOnce) {
        assert.equal(discipline.keyPressed(), true);
        assert.equal(await settled(ended), true);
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
    ["Shift", { shiftKey: true }, false, "other", "other"],
    ["Control", CTRL, false, "other", "other"],
    ["Meta", CMD, false, "other", "other"],
    ["Tab", {}, false, "other", "other"],
    ["Tab", CTRL, false, "browser", "browser"],
    ["c", CTRL, false, "interrupt", "closing-key"],
    ["c", CTRL, true, "browser", "browser"],
    ["C", { ctrlKey: true, shiftKey: true }, false, "interrupt", "closing-key"],
    ["c", CMD, true, "browser", "browser"],
    ["c", CMD, false, "browser", "browser"],
    ["d", CTRL, false, "end-of-input", "closing-key"],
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
