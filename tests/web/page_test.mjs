// The web page in a real browser, headless Chromium driven by puppeteer-core, as a school opens
// it: from a web server (here one on 127.0.0.1) and from its folder (file://), on a desktop, a
// phone and a tablet. Each row of the table below plays a pupil's runs with the browser's own
// input (key events, inserted text as dictation and handwriting give it, Android-style typing,
// taps, a paste, a resize or a rotation) and reads back what the page shows: its visible text
// and its accessibility tree, never its internals.
//
//     node page_test.mjs PAGE_FOLDER [--smoke] [--only=TEXT] [--engine=NAME]
//
// Without --smoke: every row, from the server, and the smoke rows from the folder. With --smoke
// (the zip's check): the smoke rows from both. SOMMA_NODE_MODULES names the node_modules that
// hold puppeteer-core and axe-core, SOMMA_CHROMIUM the browser. Every request the page makes
// must stay among its own files. The time from opening the page to its first prompt is reported.
//
// Each row runs in Chromium, or in the engines it names (`engines`), through the verbs of
// browsers.mjs: Firefox, WebKit (Safari's engine), Chromium as on a processor without SSE4.1,
// where WebAssembly has no SIMD (as on an old lab PC, or in Safari before 16.4), and Chromium
// with no WebAssembly at all (as where a school's policy or Lockdown Mode turns it off). A row
// that needs Chromium's own protocol (the accessibility tree, heap counts, installability,
// touch and device emulation, inserted text, key code 229, the print to PDF) runs there alone;
// elsewhere a row runs on its devices that are plain windows (a desktop, a board), or on its
// first device as a window of that size. A row that needs a program from the environment
// (`needs`: SOMMA_PDFTOTEXT, poppler's pdftotext) runs where it is named. Each engine and each
// row in it is a test of node:test; the engines one after the other, since rows with windows of
// 30 ms and 300 ms would flake side by side.
//
// What a pupil does and reads is pupil.mjs; the devices, the texts a row expects, the engines
// it names and the page on a server of its own are page_fixtures.mjs.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import assert from "node:assert/strict";

import { after, test } from "node:test";

import { CHROMIUM, ENGINES, FIREFOX, WITHOUT_WEBASSEMBLY, isInstalled, launch }
  from "./browsers.mjs";
import {
  ACCESSIBILITY_TREE_MS, BOARD, BOARD_4K, DEADLINE_MS, DESKTOP, DESKTOP_ZOOMED, EACH_ENGINE,
  FILE_DAMAGED, FILE_NOT_LOADED, INPUT_ENDED, NARROWEST, NOT_A_NUMBER, NO_WEBASSEMBLY, OTHER_PAGE,
  OTHER_PAGE_SHOWS, PHONE, PROGRAM_STOPPED, PROGRAM_WASM_SCRIPTS, PROMPT_1, PROMPT_2, PROMPT_3,
  PROMPT_4, RESULT, RUNNING_ENGINES, SCRIPTS_NEVER_RAN, STILL_WAITING_MS, STORAGE_DEADLINE_MS,
  TABLET, TABLET_LANDSCAPE, TOO_LARGE, WEBASSEMBLY_REFUSED, allAtOnce, siteOfItsOwn, sleep,
  unusedProgram,
} from "./page_fixtures.mjs";
import { Pupil, consoleLines, playSum } from "./pupil.mjs";
import { serve } from "./serve.mjs";

const pageFolder = resolve(process.argv[2]);
const smokeOnly = process.argv.includes("--smoke");
// --only=TEXT: the rows whose name holds TEXT, alone (to try a row by itself).
const only = process.argv.find((argument) => argument.startsWith("--only="))?.slice(7);
// --engine=NAME: that engine alone (see browsers.mjs), installed or not; without it, every engine
// whose programs the environment names.
const engineFilter = process.argv.find((argument) => argument.startsWith("--engine="))?.slice(9);
const nodeModules = process.env.SOMMA_NODE_MODULES;
const axeSource = readFileSync(createRequire(join(resolve(nodeModules), "_"))
  .resolve("axe-core/axe.min.js"), "utf8");

// Sums and the working the page shows below each: `steps` all its steps, or `includes` some;
// `bars`, its picture's bars as [fraction, parts, filled, filled as negative] (none: no picture).
// Where `result` is null the program says the common denominator is too large.
const WORKED_SUMS = [
  { answers: "1 2 1 3", result: "5/6",
    steps: ["Le frazioni: 1/2 e 1/3.",
            "Il programma conta a partire dal denominatore più grande, 3, finché non trova un " +
            "numero divisibile sia per 2 sia per 3: 3, 4, 5, 6 (4 numeri provati).",
            "Sul quaderno basta provare i multipli di 3, il denominatore più grande: 3, 6.",
            "Il denominatore comune è il minimo comune multiplo: m.c.m.(2, 3) = 6. Ogni frazione " +
            "diventa una frazione equivalente con denominatore 6.",
            "1/2 = 3/6, perché 6 : 2 = 3 e 1 × 3 = 3.",
            "1/3 = 2/6, perché 6 : 3 = 2 e 1 × 2 = 2.",
            "La somma: 3/6 + 2/6 = (3 + 2)/6 = 5/6."],
    bars: [["1/2", 2, 1, 0], ["1/3", 3, 1, 0], ["3/6", 6, 3, 0], ["2/6", 6, 2, 0], ["5/6", 6, 5, 0]] },
  { answers: "1 4 1 4", result: "2/4",
    includes: ["I denominatori sono uguali: il denominatore comune è 4, e non serve cercarlo né " +
               "riscrivere le frazioni.",
               "Ridotta ai minimi termini: 2/4 = 1/2, perché M.C.D.(2, 4) = 2, 2 : 2 = 1 e " +
               "4 : 2 = 2. Il programma scrive la somma senza ridurla."],
    bars: [["1/4", 4, 1, 0], ["1/4", 4, 1, 0], ["2/4", 4, 2, 0]] },
  // As read: octal and hexadecimal in decimal, and no refused denominator (-4, then 08 as 0).
  { answers: "012 -4 0x1A -0x10 08", result: "-168/104",
    includes: ["Le frazioni: 10/26 e −16/8.",
               "−16/8 = −208/104, perché 104 : 8 = 13 e (−16) × 13 = −208."],
    bars: [] },
  { answers: "-7 3 5 2", result: "1/6",
    includes: ["−7/3 = −14/6, perché 6 : 3 = 2 e (−7) × 2 = −14.",
               "La somma: −14/6 + 15/6 = (−14 + 15)/6 = 1/6."],
    bars: [["−7/3", 9, 0, 7], ["5/2", 6, 5, 0], ["−14/6", 18, 0, 14], ["15/6", 18, 15, 0],
           ["1/6", 6, 1, 0]] },
  { answers: "1 46327 1 46337", result: "92664/2146654199",
    includes: ["Il programma conta a partire dal denominatore più grande, 46 337, finché non " +
               "trova un numero divisibile sia per 46 327 sia per 46 337: 46 337, 46 338, 46 339, " +
               "…, 2 146 654 199 (2 146 607 863 numeri provati)."],
    bars: [] },
  { answers: "-2147483648 1 -2147483648 2147483647", result: "-4611686018427387904/2147483647",
    includes: ["−2 147 483 648/1 = −4 611 686 016 279 904 256/2 147 483 647, perché " +
               "2 147 483 647 : 1 = 2 147 483 647 e (−2 147 483 648) × 2 147 483 647 = " +
               "−4 611 686 016 279 904 256."],
    bars: [] },
  { answers: "1 46341 1 46343", result: null,
    includes: ["Il conteggio si ferma a 2 147 483 647, il numero intero più grande che il " +
               "programma può usare (32 bit): fino a quel numero nessuno è divisibile per " +
               "entrambi i denominatori.",
               "Il denominatore comune esiste: m.c.m.(46 341, 46 343) = 2 147 580 963, più grande " +
               "di 2 147 483 647, e il programma non può calcolare la somma."],
    bars: [] },
];

// The working of the run under way, checked against its row of WORKED_SUMS.
function checkWorking(working, sum) {
  assert.ok(working, `no working below ${sum.answers}`);
  assert.equal(working.open, true, "the working is not open");
  assert.equal(working.summary, sum.result ? "Come si arriva al risultato"
    : "Perché il programma non dà il risultato");
  if (sum.steps) {
    assert.deepEqual(working.steps, sum.steps);
  }
  for (const step of sum.includes ?? []) {
    assert.ok(working.steps.includes(step), `no step ${step} in:\n${working.steps.join("\n")}`);
  }
  if (sum.result) {
    // The sum is the program's line, to the last digit.
    const added = working.steps.find((step) => step.startsWith("La somma:"));
    assert.ok(added.replace(/\u2212/g, "-").replace(/(\d) (?=\d{3}\b)/g, "$1")
      .endsWith(` = ${sum.result}.`), added);
  }
  assert.deepEqual(working.bars.map((bar) => [bar.label, bar.parts, bar.marked, bar.negative]),
                   sum.bars);
  for (const bar of working.bars) {
    assert.ok(bar.drawn, `${bar.label} has no size on the screen`);
    assert.equal(bar.crossed, bar.negative, `${bar.label}: its negative parts are not crossed`);
    assert.match(bar.description, /^(una barra|\d barre)/);
  }
}

// The rows: what a pupil does, where, and what the page must show. Each takes a fresh page.
const ROWS = [
  {
    name: "a refused denominator, a word that is no number, the result, then a key for the next",
    smoke: true,
    engines: RUNNING_ENGINES,
    devices: [DESKTOP],
    async play(pupil, device, scheme, site, engine) {
      await pupil.waitForLastLine(PROMPT_1);
      // The program this engine can run, and not the other.
      const programs = (await pupil.tab.requests()).map((url) => url.slice(url.lastIndexOf("/") + 1))
        .filter((name) => name.endsWith("-wasm.js"));
      assert.deepEqual(programs, [engine.program]);
      for (const [answer, prompt] of [["1", PROMPT_2], ["-4", PROMPT_2], ["2", PROMPT_3],
                                      ["abc", PROMPT_3], ["1", PROMPT_4]]) {
        await pupil.enter(answer);
        await pupil.waitForLastLine(prompt);
      }
      await pupil.enter("3");
      const dialogue = [`${PROMPT_1} 1`, `${PROMPT_2} -4`, `${PROMPT_2} 2`, `${PROMPT_3} abc`,
                        NOT_A_NUMBER, `${PROMPT_3} 1`, `${PROMPT_4} 3`, `${RESULT} 5/6`];
      await pupil.waitForLines(dialogue);
      assert.deepEqual(consoleLines(await pupil.expectKeyWait()), dialogue);
      await pupil.press("KeyK");
      // The next run below, the last one kept above it.
      await pupil.waitForLines([...dialogue, PROMPT_1]);
    },
  },
  {
    name: "editing anywhere in the line: arrows, Home, End, Delete, Backspace",
    engines: RUNNING_ENGINES,
    devices: [DESKTOP],
    async play(pupil) {
      await pupil.waitForLastLine(PROMPT_1);
      await pupil.type("x1A");
      await pupil.press("Home");
      await pupil.type("0");
      await pupil.press("End");
      await pupil.press("Enter");
      await pupil.waitForLastLine(PROMPT_2);
      await pupil.type("01099");
      await pupil.press("Backspace");
      await pupil.press("ArrowLeft");
      await pupil.press("Delete");
      await pupil.press("Enter");
      await pupil.waitForLastLine(PROMPT_3);
      await pupil.enter("-0x10 010");
      await pupil.waitForLines([`${PROMPT_1} 0x1A`, `${PROMPT_2} 010`, `${PROMPT_3} -0x10 010`,
                                `${PROMPT_4} ${RESULT} 10/8`]);
    },
  },
  {
    name: "32 digits typed, 32 Backspaces, then 5: the 5 is what shows and what is read",
    devices: [PHONE],
    async play(pupil) {
      await pupil.waitForLastLine(PROMPT_1);
      await pupil.type("9".repeat(32));
      for (let i = 0; i < 32; ++i) {
        await pupil.press("Backspace");
      }
      await pupil.type("5");
      assert.equal((await pupil.focusedTextField())?.value, "5");
      await pupil.press("Enter");
      await pupil.enter("2 1 3");
      const shown = await pupil.waitForLines([`${PROMPT_1} 5`, `${PROMPT_2} 2 1 3`,
                                              `${PROMPT_3} ${PROMPT_4} ${RESULT} 17/6`]);
      assert.ok(!shown.includes("9"), `a 9 is still shown:\n${shown}`);
    },
  },
  {
    name: "the window resized or the tablet turned in the middle of a line",
    devices: [DESKTOP, TABLET, TABLET_LANDSCAPE],
    async play(pupil, device) {
      await pupil.waitForLastLine(PROMPT_1);
      await pupil.enter("1");
      await pupil.waitForLastLine(PROMPT_2);
      await pupil.enter("2");
      await pupil.waitForLastLine(PROMPT_3);
      await pupil.type("12");
      // A window snapped narrow, or the tablet turned (a change of the kind of device would
      // reload the page instead).
      const turned = device === DESKTOP ? { ...DESKTOP, width: 360 }
        : { ...device, width: device.height, height: device.width, isLandscape: !device.isLandscape };
      await pupil.chromium.page.setViewport(turned);
      await sleep(100);
      await pupil.chromium.page.setViewport(device);
      await sleep(100);
      await pupil.type("3");
      await pupil.press("Enter");
      await pupil.waitForLastLine(PROMPT_4);
      await pupil.enter("2");
      await pupil.waitForLines([`${PROMPT_3} 123`, `${PROMPT_4} 2`, `${RESULT} 124/2`]);
    },
  },
  {
    name: "a second Enter just after the last answer: the result stays",
    engines: RUNNING_ENGINES,
    devices: [DESKTOP],
    async play(pupil) {
      for (const gapMs of [30, 250]) {
        await playSum(pupil, "1 2 1 3");
        await sleep(gapMs);
        await pupil.press("Enter");
        // The Enter typed ahead is the closing key, as on a console; the next run starts below.
        await pupil.waitForResultThenNextRun("5/6");
      }
    },
  },
  {
    name: "a key pressed while the longest search runs: the result stays",
    engines: RUNNING_ENGINES,
    devices: [DESKTOP],
    async play(pupil) {
      await pupil.waitForLastLine(PROMPT_1);
      await pupil.type("1 46327 1 46337");
      await pupil.press("Enter");
      await pupil.press("KeyK");
      await pupil.waitForResultThenNextRun("92664/2146654199");
    },
  },
  {
    name: "a pasted line longer than the program reads at once, and pasted lines",
    engines: RUNNING_ENGINES,
    devices: [DESKTOP],
    async play(pupil) {
      await pupil.waitForLastLine(PROMPT_1);
      await pupil.paste(`1 2 1 3${" ".repeat(5000)}7`);
      await pupil.press("Enter");
      // What the program did not read counts as the key; the result stays above the next run,
      // and nothing of the long line shows in it.
      const shown = await pupil.waitForResultThenNextRun("5/6");
      assert.ok(!/\s7$/m.test(shown.slice(shown.lastIndexOf(RESULT))), shown);
      // Lines pasted together are entered one by one, ahead of their prompts, as a console
      // echoes them.
      await pupil.paste("1\n2\n1\n3\n");
      await pupil.waitForLines([`${PROMPT_1} 1`, "2", "1", "3",
                                allAtOnce("5/6")]);
    },
  },
  {
    name: "text with no key presses (dictation, handwriting), also as the closing key",
    devices: [TABLET],
    async play(pupil) {
      await pupil.waitForLastLine(PROMPT_1);
      await pupil.insert("1 2 1 3");
      await pupil.press("Enter");
      await pupil.waitForLines([`${PROMPT_1} 1 2 1 3`, allAtOnce("5/6")]);
      await pupil.expectKeyWait();
      await pupil.insert("ok");
      await pupil.waitForResultThenNextRun("5/6");
      assert.equal((await pupil.focusedTextField())?.value, "", "the key was typed as text");
    },
  },
  {
    name: "whatever ends the key wait, its text goes nowhere: the next run's field starts empty " +
          "and is typed into as ever",
    engines: RUNNING_ENGINES,
    devices: [DESKTOP],
    async play(pupil, device, scheme, site, engine) {
      const closings = [
        ["a key", () => pupil.press("KeyK")],
        ["a click", () => pupil.click(".console")],
        ["a paste", () => pupil.paste("ok")],
        ["text with no key", () => pupil.insert("ok")],
        ...engine.kind !== "chromium" ? [] : [
          ["an on-screen keyboard's key, code 229, then its text", () => pupil.typeAsAndroid("k")],
          ["composed text", () => pupil.compose("ok")],
          ["an Android keyboard's word, composed after keys of code 229",
           () => pupil.compose("ok", { withKeys: true })],
        ],
      ];
      for (const [closing, close] of closings) {
        await playSum(pupil, "1 2 1 3");
        await pupil.expectKeyWait();
        await close();
        await pupil.waitForResultThenNextRun("5/6");
        assert.equal(await pupil.fieldText(), "", `after ${closing}, the next run's field is not empty`);
        await pupil.type("7");
        assert.equal(await pupil.fieldText(), "7", `after ${closing}, typing does not go in`);
        await pupil.press("Backspace");
      }
      // And the next run reads what is typed, nothing of the closing text with it.
      await pupil.enter("1 2 1 4");
      await pupil.waitForLines([`${PROMPT_1} 1 2 1 4`, allAtOnce("3/4")]);
    },
  },
  {
    name: "PageUp as the closing key: the next run starts, and the page does not scroll away from it",
    engines: RUNNING_ENGINES,
    devices: [PHONE],
    async play(pupil) {
      // Two results with their workings: taller than the screen, the end of the console in view.
      for (const answers of ["1 2 1 3", "-7 3 5 2"]) {
        await playSum(pupil, answers);
        await pupil.expectKeyWait();
        if (answers === "1 2 1 3") {
          await pupil.press("KeyK");
        }
      }
      assert.ok(await pupil.evaluate(() => window.scrollY > window.innerHeight),
                "the page is not a screen taller: nothing could scroll away");
      await pupil.press("PageUp");
      await pupil.waitForResultThenNextRun("1/6");
      // Nothing moves meanwhile: the line where the pupil types stays on the screen.
      await sleep(STILL_WAITING_MS);
      assert.ok(await pupil.lineInView(), "PageUp scrolled the console's line off the screen");
    },
  },
  {
    name: "Android-style typing: key code 229, then the text",
    devices: [PHONE],
    async play(pupil) {
      await pupil.waitForLastLine(PROMPT_1);
      await pupil.typeAsAndroid("-12 0x1A");
      assert.equal((await pupil.focusedTextField())?.value, "-12 0x1A");
      await pupil.press("Enter");
      await pupil.waitForLastLine(PROMPT_3);
      await pupil.typeAsAndroid("7 13");
      await pupil.press("Enter");
      await pupil.waitForLines([`${PROMPT_1} -12 0x1A`, `${PROMPT_2} ${PROMPT_3} 7 13`,
                                `${PROMPT_4} ${RESULT} 2/26`]);
      await pupil.expectKeyWait();
      await pupil.typeAsAndroid("k");
      await pupil.waitForResultThenNextRun("2/26");
      assert.equal((await pupil.focusedTextField())?.value, "", "the key was typed as text");
    },
  },
  {
    name: "characters beyond Windows-1252: a minus sign, a dash, a space, and others",
    engines: RUNNING_ENGINES,
    devices: [DESKTOP],
    async play(pupil) {
      await pupil.waitForLastLine(PROMPT_1);
      await pupil.type("\u22121\u00a02\u2003\u20131 3");
      await pupil.press("Enter");
      await pupil.waitForLines([`${PROMPT_1} -1 2 -1 3`, allAtOnce("-5/6")]);
      await pupil.press("KeyK");
      await pupil.waitForLastLine(PROMPT_1);
      await pupil.type("\uff11\u{1F600}");
      await pupil.press("Enter");
      await pupil.waitForLines([`${PROMPT_1} ??`, NOT_A_NUMBER, PROMPT_1]);
      // Characters of the code page above 0x7F go as their byte, and show as such: € is 0x80,
      // ÿ 0xFF.
      await pupil.type("\u20ac\u00ff");
      await pupil.press("Enter");
      await pupil.waitForLines([`${PROMPT_1} \u20ac\u00ff`, NOT_A_NUMBER, PROMPT_1]);
    },
  },
  {
    name: "a tap ends the key wait; a scroll, a long press or a selection does not",
    devices: [PHONE, TABLET],
    async play(pupil) {
      await playSum(pupil, "1 2 1 3");
      await pupil.expectKeyWait();
      const { width, height } = pupil.tab.viewport();
      await pupil.swipe(width / 2, height / 2, 0, -80, 150);
      await pupil.swipe(width / 2, height / 2, 0, 0, 700);
      await pupil.selectHeading();
      await pupil.tapMiddle();
      await sleep(STILL_WAITING_MS);
      assert.match(await pupil.shown(), /Premi un tasto/, "the wait ended without a tap");
      await pupil.unselect();
      await pupil.tapMiddle();
      await pupil.waitForResultThenNextRun("5/6");
      // A tap on the page brings the field up, for a tablet's keyboard. (A moment later: two
      // taps in a row are a double tap, which selects a word.)
      await pupil.evaluate(() => document.activeElement.blur());
      await sleep(600);
      await pupil.tapMiddle();
      const deadline = Date.now() + DEADLINE_MS;
      while (!(await pupil.focusedTextField())) {
        assert.ok(Date.now() < deadline, "a tap on the page did not bring the field up");
        await sleep(15);
      }
    },
  },
  {
    name: "the field: the text keyboard, no corrections, Enter that sends; a visible focus ring; " +
          "Tab out and back",
    devices: [DESKTOP],
    async play(pupil) {
      await pupil.waitForLastLine(PROMPT_1);
      const field = await pupil.focusedTextField();
      assert.equal(field?.name, "Risposta per il programma");
      const attributes = await pupil.evaluate(() => {
        const focused = document.activeElement;
        const style = getComputedStyle(focused);
        return {
          inputmode: focused.getAttribute("inputmode"),
          enterkeyhint: focused.getAttribute("enterkeyhint"),
          autocapitalize: focused.getAttribute("autocapitalize"),
          autocorrect: focused.getAttribute("autocorrect"),
          spellcheck: focused.spellcheck,
          autocomplete: focused.getAttribute("autocomplete"),
          ring: style.outlineStyle !== "none" && parseFloat(style.outlineWidth) >= 2,
        };
      });
      assert.deepEqual(attributes, { inputmode: "text", enterkeyhint: "send",
                                     autocapitalize: "off", autocorrect: "off", spellcheck: false,
                                     autocomplete: "off", ring: true });
      await pupil.press("Tab");
      assert.equal(await pupil.focusedTextField(), undefined, "Tab did not leave the console");
      await pupil.tab.down("Shift");
      await pupil.press("Tab");
      await pupil.tab.up("Shift");
      assert.ok(await pupil.focusedTextField(), "Shift+Tab did not come back");
    },
  },
  {
    name: "lines break between words, with no sideways scrolling",
    devices: [NARROWEST, PHONE, DESKTOP_ZOOMED],
    async play(pupil) {
      await playSum(pupil, "1 2 1 3");
      await pupil.waitForLines([allAtOnce("5/6")]);
      await pupil.expectKeyWait();
      const layout = await pupil.evaluate(() => {
        // Every word of the dialogue on one line: a word's characters share one line box.
        const broken = [];
        const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
        for (let node = walker.nextNode(); node; node = walker.nextNode()) {
          for (const match of node.data.matchAll(/\S+/g)) {
            const range = document.createRange();
            range.setStart(node, match.index);
            range.setEnd(node, match.index + match[0].length);
            const tops = new Set(Array.from(range.getClientRects(), (r) => Math.round(r.top)));
            if (tops.size > 1 && match[0].length <= 20) {
              broken.push(match[0]);
            }
          }
        }
        const root = document.documentElement;
        return { broken, sideways: root.scrollWidth > root.clientWidth };
      });
      assert.deepEqual(layout, { broken: [], sideways: false });
    },
  },
  {
    name: "formulas whole at 360 px: no line break in a number, a fraction, a bracket or a " +
          "product, a formula too wide scrolled to; the line that waits in view with the result",
    engines: RUNNING_ENGINES,
    devices: [PHONE],
    async play(pupil) {
      // Each sum, the formulas of its working that must stand on one line, and whether one of
      // them is wider than a phone's line.
      const sums = [
        ["-7 3 5 2", ["−7/3", "(−7) × 2", "6 : 3", "(−14 + 15)/6", "m.c.m.(3, 2)"], false],
        ["3 4 -1 6", ["(−1) × 2", "(−2/12)", "(9 − 2)/12", "12 : 6"], false],
        ["1 46327 1 46337", ["(46 337 + 46 327)/2 146 654 199", "2 146 654 199 : 46 327",
                             "m.c.m.(46 327, 46 337)", "(2 146 607 863 numeri"], false],
        ["-2147483648 1 -2147483648 2147483647",
         ["(−2 147 483 648) × 2 147 483 647", "−4 611 686 016 279 904 256/2 147 483 647"], true],
      ];
      for (const [answers, formulas, tooWide] of sums) {
        await playSum(pupil, answers);
        await pupil.expectKeyWait();
        const layout = await pupil.evaluate((result, wanted) => {
          const run = document.querySelector(".run:last-child");
          // (within a pixel: a box's edges fall between pixels)
          const inView = (box) => box.top > -1 && box.bottom <= window.innerHeight + 1;
          // The text of `root` as it reads, and a range over the part of it that `text` is.
          const rangeOf = (root, text) => {
            const nodes = [];
            const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
            for (let node = walker.nextNode(); node; node = walker.nextNode()) {
              nodes.push(node);
            }
            const whole = nodes.map((node) => node.data).join("").replace(/[\u00a0\u202f]/g, " ");
            const at = whole.indexOf(text);
            if (at < 0) {
              return null;
            }
            // A start at the end of one node is at the start of the next; an end, the other way.
            const range = document.createRange();
            for (const [edge, offset, within] of [["setStart", at, (n, length) => n < length],
                                                  ["setEnd", at + text.length,
                                                   (n, length) => n <= length]]) {
              let left = offset;
              const node = nodes.find((candidate) => {
                if (within(left, candidate.data.length)) {
                  return true;
                }
                left -= candidate.data.length;
                return false;
              });
              range[edge](node, left);
            }
            return range;
          };
          const lines = (range) => new Set(Array.from(range.getClientRects())
            .filter((box) => box.width > 0).map((box) => Math.round(box.top))).size;
          const steps = run.querySelector(".working-steps");
          const root = document.documentElement;
          return {
            // A formula not found, or cut by a line break: on more than one line.
            cut: wanted.filter((formula) => {
              const range = rangeOf(steps, formula);
              return range === null || lines(range) !== 1;
            }),
            tooWide: steps.scrollWidth > steps.clientWidth,
            sideways: root.scrollWidth > root.clientWidth,
            resultInView: inView(rangeOf(run, result).getBoundingClientRect()),
            waitInView: inView(document.querySelector(".console-status").getBoundingClientRect()),
          };
        }, RESULT, formulas);
        assert.deepEqual(layout, { cut: [], tooWide, sideways: false, resultInView: true,
                                   waitInView: true }, answers);
        await pupil.press("KeyK");
      }
    },
  },
  {
    name: "the board view: the console's text at 36 px on a 1920-pixel board, 72 on a 3840-pixel " +
          "one, the working in proportion, the whole width, the picture beside the steps, one " +
          "sum and the line that waits on one screen; remembered, and the normal view as it was",
    engines: RUNNING_ENGINES,
    devices: [BOARD, BOARD_4K],
    async play(pupil, device) {
      const sizes = () => pupil.evaluate(() => {
        const size = (selector) => parseFloat(getComputedStyle(document.querySelector(selector))
          .fontSize);
        return { console: size(".console"), body: document.body.getBoundingClientRect().width };
      });
      await pupil.waitForLastLine(PROMPT_1);
      const normal = await sizes();
      assert.equal(normal.console, 18);
      await pupil.click(".board-view");
      // A teacher's sum, a number at a time.
      for (const [answer, prompt] of [["3", PROMPT_2], ["4", PROMPT_3], ["1", PROMPT_4]]) {
        await pupil.enter(answer);
        await pupil.waitForLastLine(prompt);
      }
      await pupil.enter("6");
      await pupil.expectKeyWait();
      const board = await pupil.evaluate(() => {
        const run = document.querySelector(".run:last-child");
        run.scrollIntoView({ block: "start" });
        const box = (element) => element.getBoundingClientRect();
        const size = (element) => parseFloat(getComputedStyle(element).fontSize);
        const steps = box(run.querySelector(".working-steps"));
        const picture = box(run.querySelector(".working-picture"));
        const status = box(document.querySelector(".console-status"));
        return {
          console: size(document.querySelector(".console")),
          working: size(run.querySelector(".working")),
          widthUsed: box(document.body).width / document.documentElement.clientWidth,
          besideTheSteps: picture.left >= steps.right && picture.top < steps.bottom,
          // (within a pixel: the block's edges fall between pixels)
          oneScreen: box(run).top > -1 && box(run).bottom <= status.top + 1 &&
            status.bottom <= window.innerHeight + 1,
        };
      });
      const scale = device.width / BOARD.width;
      assert.ok(board.console >= 36 * scale - 0.5, `the console at ${board.console} px`);
      assert.ok(Math.abs(board.working / board.console - 17 / 18) < 0.01,
                `the working at ${board.working} px`);
      assert.ok(board.widthUsed > 0.95, `${board.widthUsed} of the width used`);
      assert.deepEqual([board.besideTheSteps, board.oneScreen], [true, true]);
      // Kept on this device; unticked, the page as it was.
      await pupil.tab.reload();
      await pupil.waitForLastLine(PROMPT_1);
      assert.equal((await sizes()).console, board.console, "the board view was forgotten");
      await pupil.click(".board-view");
      assert.deepEqual(await sizes(), normal);
    },
  },
  {
    name: "a fraction or a decimal typed as one answer: the number before the slip taken, the " +
          "slip named on a line of its own, the question asked again",
    engines: RUNNING_ENGINES,
    devices: [DESKTOP],
    async play(pupil) {
      await pupil.waitForLastLine(PROMPT_1);
      await pupil.enter("3/4");
      await pupil.waitForLines([`${PROMPT_1} 3/4`, PROMPT_2, NOT_A_NUMBER, PROMPT_2]);
      await pupil.enter("4");
      await pupil.waitForLastLine(PROMPT_3);
      await pupil.enter("1,5");
      await pupil.waitForLines([`${PROMPT_3} 1,5`, PROMPT_4, NOT_A_NUMBER, PROMPT_4]);
      await pupil.enter("2");
      await pupil.waitForLines([`${PROMPT_4} 2`, `${RESULT} 5/4`]);
    },
  },
  {
    name: "printed on A4 (Chromium's PDF): each sum whole on a sheet, as many a sheet as fit",
    devices: [DESKTOP],
    needs: ["SOMMA_PDFTOTEXT"],
    async play(pupil) {
      const sums = ["1 2 1 3", "-7 3 5 2", "3 4 1 6", "1 4 1 4", "5 2 -1 2", "1 46327 1 46337",
                    "2 3 1 6"];
      for (const answers of sums) {
        await playSum(pupil, answers);
        await pupil.expectKeyWait();
        await pupil.press("KeyK");
      }
      await pupil.waitForLastLine(PROMPT_1);
      // Each sum's first and last line marked, out of the flow, to be found on the sheets.
      await pupil.evaluate(() => document.querySelectorAll(".run").forEach((run, i) => {
        run.style.position = "relative";
        for (const edge of ["top", "bottom"]) {
          const mark = document.createElement("span");
          mark.textContent = `run${i}${edge}`;
          Object.assign(mark.style, { position: "absolute", [edge]: "0", right: "0",
                                      fontSize: "6px" });
          run.append(mark);
        }
      }));
      const folder = mkdtempSync(join(tmpdir(), "somma-frazioni-print-"));
      try {
        const printed = join(folder, "printed.pdf");
        writeFileSync(printed, await pupil.chromium.page.pdf({ format: "A4" }));
        const sheets = execFileSync(process.env.SOMMA_PDFTOTEXT, [printed, "-"], { encoding: "utf8" })
          .split("\f").filter((sheet) => sheet.trim() !== "");
        const sheetOf = (mark) => sheets.findIndex((sheet) => sheet.includes(mark));
        for (const i of sums.keys()) {
          assert.notEqual(sheetOf(`run${i}top`), -1, `run ${i} not printed`);
          assert.equal(sheetOf(`run${i}top`), sheetOf(`run${i}bottom`), `${sums[i]} on two sheets`);
        }
        assert.ok(sheets.length < sums.length, `${sums.length} sums on ${sheets.length} sheets`);
      } finally {
        rmSync(folder, { recursive: true, force: true });
      }
    },
  },
  {
    name: "the page around the console: heading, instructions and state in Italian; standard " +
          "error apart by colour",
    smoke: true,
    devices: [DESKTOP],
    async play(pupil) {
      await pupil.waitForLastLine(PROMPT_1);
      const nodes = await pupil.accessibilityNodes();
      assert.ok(nodes.some((n) => n.role === "heading" && n.name === "Somma frazioni"),
                "no heading");
      assert.ok(nodes.some((n) => n.role === "log" && n.name === "Dialogo con il programma"),
                "no log named in Italian");
      const shown = await pupil.shown();
      assert.match(shown, /Scrivi un numero intero alla volta \(prima il numeratore, poi il /);
      assert.doesNotMatch(shown, /Premi un tasto/, "says it waits for a key before it does");
      for (const node of nodes) {
        assert.doesNotMatch(node.name, /\b(Terminal|input|Submit)\b/, "a name in English");
      }
      await pupil.enter("x");
      await pupil.waitForLastLine(PROMPT_1);
      const colours = await pupil.evaluate((error) => {
        const colourOf = (text) => {
          const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
          for (let node = walker.nextNode(); node; node = walker.nextNode()) {
            if (node.data.includes(text)) {
              return getComputedStyle(node.parentElement).color;
            }
          }
          return null;
        };
        return { prompt: colourOf("Inserisci"), error: colourOf(error) };
      }, NOT_A_NUMBER.slice(0, 20));
      assert.ok(colours.error && colours.error !== colours.prompt, JSON.stringify(colours));
      await pupil.enter("1 2 1 3");
      await pupil.expectKeyWait();
    },
  },
  {
    name: "every prompt and the result in the accessibility tree within 300 ms of being shown",
    devices: [DESKTOP],
    async play(pupil) {
      const inTree = async (text) => (await pupil.accessibilityNodes()).some((node) =>
        node.role === "StaticText" && node.name.includes(text));
      for (const [answer, next] of [[null, PROMPT_1], ["1", PROMPT_2], ["2", PROMPT_3],
                                    ["1", PROMPT_4], ["3", RESULT]]) {
        if (answer !== null) {
          await pupil.enter(answer);
        }
        await pupil.waitFor((shown) => consoleLines(shown).at(-1)?.startsWith(next), next);
        const shownAt = Date.now();
        while (!(await inTree(next))) {
          assert.ok(Date.now() - shownAt <= ACCESSIBILITY_TREE_MS,
                    `${next} not in the accessibility tree ${ACCESSIBILITY_TREE_MS} ms after it showed`);
          await sleep(10);
        }
      }
    },
  },
  {
    name: "no WCAG 2.1 A or AA violation (and contrast of 7:1) at each step, light and dark",
    devices: [DESKTOP],
    schemes: ["light", "dark"],
    async play(pupil, device, scheme) {
      await pupil.waitForLastLine(PROMPT_1);
      await pupil.axe(`${scheme}, at the first prompt`);
      await pupil.enter("abc");
      await pupil.waitForLines([NOT_A_NUMBER, PROMPT_1]);
      await pupil.axe(`${scheme}, at the not-a-number line`);
      await pupil.enter("1 2 1 3");
      await pupil.expectKeyWait();
      await pupil.axe(`${scheme}, at the result, its working open`);
      await pupil.press("KeyK");
      await playSum(pupil, "-7 3 5 2");
      await pupil.expectKeyWait();
      await pupil.axe(`${scheme}, at a working with negative parts`);
      await pupil.click(".board-view");
      await pupil.expectKeyWait();
      await pupil.axe(`${scheme}, in the board view`);
    },
  },
  {
    name: "below each result, how it was found: the count, each fraction rewritten, the picture",
    engines: RUNNING_ENGINES,
    devices: [DESKTOP],
    async play(pupil) {
      for (const sum of WORKED_SUMS) {
        await playSum(pupil, sum.answers);
        const result = sum.result ? `${RESULT} ${sum.result}` : TOO_LARGE;
        await pupil.waitForLastLine(result);
        await pupil.expectKeyWait();
        checkWorking((await pupil.workings()).at(-1), sum);
        await pupil.press("KeyK");
      }
      // A run that ends without a sum has no working.
      await pupil.waitForLastLine(PROMPT_1);
      await pupil.enter("1 2 1");
      await pupil.waitForLastLine(PROMPT_4);
      await pupil.control("D");
      await pupil.waitForLastLine(INPUT_ENDED);
      await pupil.expectKeyWait();
      assert.equal((await pupil.workings()).at(-1), null);
    },
  },
  {
    name: "the working's summary and the choice to keep it closed, worked during the key wait; " +
          "the choice remembered",
    engines: RUNNING_ENGINES,
    devices: [DESKTOP],
    async play(pupil) {
      const current = async () => (await pupil.workings()).at(-1);
      await playSum(pupil, "1 2 1 3");
      await pupil.expectKeyWait();
      // A click on the summary closes the working; Enter and Space on it open and close it again.
      // None of them is the closing key.
      await pupil.click(".run:last-child summary");
      await pupil.expectKeyWait();
      assert.equal((await current()).open, false, "a click did not close the working");
      await pupil.evaluate(() => document.querySelector(".run:last-child summary").focus());
      await pupil.press("Enter");
      await pupil.expectKeyWait();
      assert.equal((await current()).open, true, "Enter did not open the working");
      await pupil.type(" ");
      await pupil.expectKeyWait();
      assert.equal((await current()).open, false, "Space did not close the working");
      await pupil.type(" ");
      // The choice closes every working, and is no closing key either.
      await pupil.click(".keep-working-closed");
      await pupil.expectKeyWait();
      assert.equal((await current()).open, false, "the choice left the working open");
      // Any other key is: the next run, into which the pupil types as ever.
      await pupil.press("KeyK");
      await pupil.waitForLastLine(PROMPT_1);
      await pupil.type("1 2 1 4");
      await pupil.press("Enter");
      await pupil.expectKeyWait();
      assert.deepEqual((await pupil.workings()).map((working) => working?.open),
                       [false, false], "a working shown open while the choice is to keep it closed");
      // Kept on this device: after a reload, the choice is still made.
      await pupil.tab.reload();
      await pupil.waitForLastLine(PROMPT_1);
      assert.equal(await pupil.evaluate(() => document.querySelector(".keep-working-closed").checked),
                   true, "the choice was forgotten");
      await pupil.enter("1 2 1 3");
      await pupil.expectKeyWait();
      assert.equal((await current()).open, false);
      await pupil.click(".keep-working-closed");
      await pupil.expectKeyWait();
      assert.equal((await current()).open, true, "unticked, the choice left the working closed");
      await pupil.tab.reload();
      await pupil.waitForLastLine(PROMPT_1);
      assert.equal(await pupil.evaluate(() => document.querySelector(".keep-working-closed").checked),
                   false, "unticked, the choice came back");
    },
  },
  {
    name: "the working: a tap on its summary works it during the key wait; in the accessibility " +
          "tree; printed with the runs, without the page's controls",
    devices: [TABLET, PHONE],
    async play(pupil) {
      await playSum(pupil, "-7 3 5 2");
      await pupil.expectKeyWait();
      // The result stays in view above its working, however tall the working is.
      const resultInView = await pupil.evaluate((result) => {
        const walker = document.createTreeWalker(document.querySelector(".run:last-child"),
                                                 NodeFilter.SHOW_TEXT);
        for (let node = walker.nextNode(); node; node = walker.nextNode()) {
          const at = node.data.indexOf(result);
          if (at >= 0) {
            const range = document.createRange();
            range.setStart(node, at);
            range.setEnd(node, at + result.length);
            const box = range.getBoundingClientRect();
            return box.top >= 0 && box.bottom <= window.innerHeight;
          }
        }
        return false;
      }, RESULT);
      assert.ok(resultInView, "the result is out of view");
      // Where the summary is now (closing the working may scroll the page).
      const tapSummary = async () => {
        const { x, y } = await pupil.evaluate(() => {
          const box = document.querySelector(".run:last-child summary").getBoundingClientRect();
          return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
        });
        await pupil.chromium.page.touchscreen.tap(x, y);
      };
      await tapSummary();
      await pupil.expectKeyWait();
      assert.equal((await pupil.workings()).at(-1).open, false, "a tap did not close the working");
      await tapSummary();
      await pupil.expectKeyWait();
      // Its steps as text (a formula a piece of it), each bar an image named by what it shows.
      const nodes = await pupil.accessibilityNodes();
      const texts = nodes.filter((n) => n.role === "StaticText").map((n) => n.name).join("")
        .replace(/[\u00a0\u202f]/g, " ");
      assert.ok(texts.includes("−7/3 = −14/6, perché 6 : 3 = 2 e (−7) × 2 = −14."),
                "the steps are not in the accessibility tree");
      assert.ok(nodes.some((n) => n.role === "image" && n.name ===
                                  "3 barre, ciascuna divisa in 3 parti, 7 barrate, perché negative"),
                "the picture has no text alternative");
      // Printed: every working open, even one closed on the screen, and no control.
      await tapSummary();
      await pupil.chromium.page.emulateMediaType("print");
      const printed = await pupil.evaluate(() => {
        window.dispatchEvent(new Event("beforeprint"));
        const shown = (selector) => Array.from(document.querySelectorAll(selector))
          .some((element) => element.getClientRects().length > 0);
        const result = { open: Array.from(document.querySelectorAll(".working"), (w) => w.open),
                         controls: ["input", ".console-status", "header p"].filter(shown),
                         runs: shown(".run") };
        window.dispatchEvent(new Event("afterprint"));
        return result;
      });
      assert.deepEqual(printed, { open: [true], controls: [], runs: true });
      await pupil.chromium.page.emulateMediaType("screen");
      assert.equal((await pupil.workings()).at(-1).open, false, "after the print, still open");
    },
  },
  {
    name: "Ctrl+D on an empty line ends the input; Ctrl+C ends the run, unless text is selected",
    smoke: true,
    engines: RUNNING_ENGINES,
    devices: [DESKTOP],
    async play(pupil) {
      await pupil.waitForLastLine(PROMPT_1);
      await pupil.control("D");
      // On a line of its own, after the prompt that waited.
      await pupil.waitForLines([PROMPT_1, INPUT_ENDED]);
      await pupil.expectKeyWait();
      await pupil.press("Enter");
      await pupil.waitForLastLine(PROMPT_1);
      await pupil.enter("1");
      await pupil.waitForLastLine(PROMPT_2);
      await pupil.selectHeading();
      await pupil.control("C");
      await sleep(STILL_WAITING_MS);
      assert.equal(consoleLines(await pupil.shown()).at(-1), PROMPT_2, "Ctrl+C did not copy");
      await pupil.unselect();
      await pupil.control("C");
      await pupil.waitForLines([`${PROMPT_2} ^C`, PROMPT_1]);
    },
  },
  {
    name: "the log keeps the last 20 runs",
    devices: [DESKTOP],
    async play(pupil) {
      for (let run = 1; run <= 21; ++run) {
        await playSum(pupil, `${run} 1 0 1`);
        await pupil.waitForLines([allAtOnce(`${run}/1`)]);
        await pupil.press("KeyK");
      }
      await pupil.waitForLastLine(PROMPT_1);
      const results = consoleLines(await pupil.shown()).filter((line) => line.includes(RESULT));
      // The run under way is the twentieth.
      assert.deepEqual(results, Array.from({ length: 19 }, (_, i) => allAtOnce(`${i + 3}/1`)));
    },
  },
  {
    name: "a finished run leaves no instance of the program behind; the program compiled once",
    devices: [DESKTOP],
    async play(pupil) {
      for (let run = 1; run <= 3; ++run) {
        await playSum(pupil, "1 2 1 3");
        await pupil.waitForLines([allAtOnce("5/6")]);
        await pupil.press("KeyK");
      }
      await pupil.waitForLastLine(PROMPT_1);
      // What the heap holds once collected: the run under way, and the one compiled module.
      assert.deepEqual(await pupil.webAssemblyObjects(), { instances: 1, modules: 1 });
    },
  },
  {
    name: "installs as an app: the browser finds nothing missing",
    server: true,
    smoke: true,
    devices: [DESKTOP, TABLET],
    async play(pupil) {
      await pupil.waitForLastLine(PROMPT_1);
      const deadline = Date.now() + STORAGE_DEADLINE_MS;
      let errors;
      do {
        await sleep(50);
        ({ installabilityErrors: errors } = await pupil.chromium.cdp.send("Page.getInstallabilityErrors"));
      } while (errors.length > 0 && Date.now() < deadline);
      assert.deepEqual(errors, []);
      const { url } = await pupil.chromium.cdp.send("Page.getAppManifest");
      assert.match(url, /manifest\.webmanifest$/);
    },
  },
  {
    name: "after one visit, the page opens and runs with the server gone; a new version whole",
    ownServer: true,
    smoke: true,
    engines: RUNNING_ENGINES,
    devices: [TABLET],
    async play(pupil, device, scheme, site) {
      await pupil.waitForLastLine(PROMPT_1);
      await pupil.waitUntilKeptOffline();
      await site.stop();
      await pupil.tab.reload();
      await playSum(pupil, "1 2 1 3");
      await pupil.waitForLines([allAtOnce("5/6")]);
      const firstVersion = await pupil.caches();
      assert.equal(firstVersion.length, 1);

      // A folder half updated: a worker of another version whose files are not all there yet.
      // It is not taken, and the page stays whole as it was.
      await site.start();
      const heading = "Somma frazioni (nuova versione)";
      site.newVersion({ "index.html": (html) => html.replace("<h1>Somma frazioni</h1>", `<h1>${heading}</h1>`) },
                      { writeFiles: false });
      assert.equal(await pupil.lookForNewVersion(), null, "a version with a file not its own taken");
      // The folder put back as it was: the page's own checks for a new version, after the reload
      // below, find nothing new, and so none of theirs is under way when the next version comes.
      site.firstVersion();
      await pupil.tab.reload();
      await pupil.waitForLastLine(PROMPT_1);
      assert.deepEqual(await pupil.caches(), firstVersion);
      assert.doesNotMatch(await pupil.shown(), /nuova versione/);

      // The new version whole: taken once no page of the old one is open, and the old one gone.
      site.newVersion({ "index.html": (html) => html.replace("<h1>Somma frazioni</h1>", `<h1>${heading}</h1>`) },
                      { writeFiles: true });
      assert.equal(await pupil.lookForNewVersion(), "installed");
      await pupil.tab.reload();
      await pupil.waitForLastLine(PROMPT_1);
      assert.doesNotMatch(await pupil.shown(), /nuova versione/, "taken while a page used the old");
      // The page closed and opened again, as a pupil comes back to it the next time.
      let page = await pupil.reopen();
      const deadline = Date.now() + STORAGE_DEADLINE_MS;
      while (!(await page.shown()).includes(heading)) {
        assert.ok(Date.now() < deadline, "the new version was never taken");
        await sleep(200);
        page = await page.reopen();
      }
      await page.waitForLastLine(PROMPT_1);
      const newVersion = await page.caches();
      assert.equal(newVersion.length, 1);
      assert.notDeepEqual(newVersion, firstVersion);
    },
  },
  {
    name: "a folder beside the page on its server stays its own after a visit to the page",
    ownServer: true,
    site: { beside: { "/orario/": { "index.html": OTHER_PAGE } } },
    engines: EACH_ENGINE,
    devices: [DESKTOP],
    async play(pupil, device, scheme, site) {
      await pupil.waitForLastLine(PROMPT_1);
      await pupil.waitUntilKeptOffline();
      const other = await pupil.visit(site.urlOf("/orario/"));
      await other.waitFor((shown) => shown === OTHER_PAGE_SHOWS, "the other folder's own page");
      // The page's own addresses are still the page, with the server gone.
      await site.stop();
      for (const address of [site.url, `${site.url}index.html?classe=3A`]) {
        await (await pupil.visit(address)).waitForLastLine(PROMPT_1);
      }
    },
  },
  {
    name: "copies of the page side by side on a server: each opens with the server gone after " +
          "the others were visited, and one that cannot be kept leaves the others be",
    ownServer: true,
    site: { copies: ["/a/", "/b/", "/c/"] },
    engines: EACH_ENGINE,
    devices: [DESKTOP],
    // b/: another version (a class keeps one while another moves on); c/: this version, with a
    // file that only the worker asks for (the program this engine does not run) cut short, so
    // that its worker fails to install.
    prepare(site, engine) {
      site.newVersion({ "index.html": (html) => html.replace("<h1>Somma frazioni</h1>", "<h1>Somma frazioni B</h1>") },
                      { writeFiles: true, at: "/b/" });
      site.edit({ [unusedProgram(engine)]: (text) => text.slice(0, 100) }, { at: "/c/" });
    },
    async play(pupil, device, scheme, site, engine) {
      await pupil.waitForLastLine(PROMPT_1);
      await pupil.waitUntilKeptOffline();
      const c = await pupil.visit(site.urlOf("/c/"));
      await c.waitForLastLine(PROMPT_1);
      const cutShort = `/c/${unusedProgram(engine)}`;
      const deadline = Date.now() + STORAGE_DEADLINE_MS; // it keeps each file before the next
      while (!site.served().includes(cutShort)) {
        assert.ok(Date.now() < deadline, "the worker of c/ never asked for its files");
        await sleep(50);
      }
      assert.equal(await c.workerInstalled(), false, "a worker kept a file cut short");
      const b = await pupil.visit(site.urlOf("/b/"));
      await b.waitForLastLine(PROMPT_1);
      await b.waitUntilKeptOffline();
      await site.stop();
      for (const [at, heading] of [["/a/", "Somma frazioni"], ["/b/", "Somma frazioni B"]]) {
        const copy = await pupil.visit(site.urlOf(at));
        const shown = await copy.waitForLastLine(PROMPT_1);
        assert.equal(shown.split("\n")[0], heading, `${at} shows another copy`);
      }
    },
  },
  {
    name: "from its folder: no worker tried, nothing logged",
    folder: true,
    smoke: true,
    engines: RUNNING_ENGINES,
    devices: [DESKTOP],
    async play(pupil) {
      await playSum(pupil, "1 2 1 3");
      await pupil.waitForLines([allAtOnce("5/6")]);
      assert.deepEqual(pupil.tab.console, []);
      assert.deepEqual(await pupil.evaluate(async () =>
        (await navigator.serviceWorker?.getRegistrations?.().catch(() => []))?.length ?? 0), 0);
    },
  },
  {
    name: "copy with text selected, and the browser's own shortcuts, are no closing key",
    engines: RUNNING_ENGINES,
    devices: [DESKTOP],
    async play(pupil, device, scheme, site, engine) {
      await pupil.recordCopies();
      await playSum(pupil, "1 2 1 3");
      const waiting = consoleLines(await pupil.expectKeyWait());
      const result = `${RESULT} 5/6`;
      await pupil.selectShown(result);
      await pupil.chord("Control", "KeyC", { commands: ["Copy"] });
      await pupil.chord("Meta", "KeyC", { commands: ["Copy"] });
      // Print, find, zoom in, out and back (a whiteboard's), with Ctrl and with Cmd.
      for (const modifier of ["Control", "Meta"]) {
        for (const key of ["KeyP", "KeyF", "Equal", "Minus", "Digit0"]) {
          await pupil.chord(modifier, key);
        }
      }
      await sleep(STILL_WAITING_MS);
      // Ctrl+C copies everywhere; Cmd+C where the system makes it the copy (a Mac; Chromium's
      // here, told to), and the page keeps neither from the browser.
      const { copied, kept } = await pupil.copiesAndShortcutsKept();
      assert.ok(copied.length >= 1 && copied.every((text) => text.trim() === result),
                `the selection was not copied: ${JSON.stringify(copied)}`);
      assert.deepEqual(kept, [], "shortcuts kept from the browser");
      const shown = await pupil.shown();
      assert.match(shown, /Premi un tasto/, "a shortcut ended the key wait");
      assert.deepEqual(consoleLines(shown), waiting);
      // Plain keys still end it, the selection or not.
      await pupil.press("Escape");
      await pupil.waitForResultThenNextRun("5/6");
      // A paste goes into the field wherever the focus was: Cmd+V as Ctrl+V, where the system
      // makes it the paste (Chromium's here, told to).
      await pupil.evaluate(() => document.activeElement.blur());
      await pupil.paste("7 8", engine.kind === "chromium" ? "Meta" : "Control");
      assert.deepEqual(await pupil.evaluate(() => [document.activeElement.getAttribute("aria-label"),
                                                   document.activeElement.value]),
                       ["Risposta per il programma", "7 8"]);
    },
  },
  {
    name: "a file of the program missing, then cut short: the page names it, and what to do",
    ownServer: true,
    engines: RUNNING_ENGINES,
    devices: [DESKTOP],
    expectsMissingFiles: true,
    expectsErrors: true,
    prepare(site) {
      site.edit(Object.fromEntries(PROGRAM_WASM_SCRIPTS.map((name) => [name, null])));
    },
    async play(pupil, device, scheme, site, engine) {
      let shown = await pupil.waitFor((text) => FILE_NOT_LOADED.test(text), "the missing file");
      assert.equal(shown.match(FILE_NOT_LOADED)[1], engine.program);
      assert.doesNotMatch(shown, /SIMD|Inserisci/);
      // Half copied: the script ends in the middle of the program.
      site.edit(Object.fromEntries(PROGRAM_WASM_SCRIPTS.map((name) =>
        [name, (text) => text.slice(0, text.length / 2)])));
      await pupil.tab.reload();
      shown = await pupil.waitFor((text) => FILE_DAMAGED.test(text), "the file cut short");
      assert.equal(shown.match(FILE_DAMAGED)[1], engine.program);
      assert.doesNotMatch(shown, /SIMD|Inserisci|inatteso/);
    },
  },
  {
    name: "a policy of the server that forbids WebAssembly: the page says so, and what to do",
    ownServer: true,
    site: { headers: { "Content-Security-Policy": "default-src 'self'" } },
    refusals: /^Content-Security-Policy: /,
    engines: EACH_ENGINE,
    devices: [DESKTOP],
    async play(pupil) {
      const shown = await pupil.waitFor((text) => WEBASSEMBLY_REFUSED.test(text), "why it cannot run");
      assert.doesNotMatch(shown, /danneggiato|inatteso|Inserisci/);
    },
  },
  {
    name: "scripts served as plain text and refused (nosniff): the page still says what to check",
    ownServer: true,
    site: { types: { ".js": "text/plain; charset=utf-8" }, headers: { "X-Content-Type-Options": "nosniff" } },
    refusals: /\(X-Content-Type-Options: nosniff\)\.$/,
    engines: EACH_ENGINE,
    devices: [DESKTOP],
    async play(pupil) {
      const shown = await pupil.waitFor((text) => SCRIPTS_NEVER_RAN.test(text), "what to check");
      assert.doesNotMatch(shown, /Inserisci/);
    },
  },
  {
    name: "a page whose scripts run never shows the line for scripts that never ran, not for one frame",
    smoke: true,
    // Where a script can be run before the page's own (not WebKit's WebDriver).
    engines: [CHROMIUM, FIREFOX],
    devices: [DESKTOP],
    // Before every frame until the line is gone: whether it is shown.
    beforeLoading: () => {
      window.notStartedShown = 0;
      window.notStartedThere = false;
      const look = () => {
        const line = document.querySelector(".not-started");
        window.notStartedThere ||= line !== null;
        if (line && getComputedStyle(line).visibility !== "hidden") {
          ++window.notStartedShown;
        }
        if (line || document.readyState === "loading") {
          requestAnimationFrame(look);
        }
      };
      requestAnimationFrame(look);
      document.addEventListener("readystatechange", () => {
        window.notStartedThere ||= document.querySelector(".not-started") !== null;
      });
    },
    async play(pupil) {
      await pupil.waitForLastLine(PROMPT_1);
      assert.deepEqual(await pupil.evaluate(() => ({
        there: window.notStartedThere, shown: window.notStartedShown,
        left: document.querySelector(".not-started") !== null })),
      { there: true, shown: 0, left: false });
    },
  },
  {
    name: "the page's own policy: a script put into the page never runs",
    smoke: true,
    refusals: /^Content-Security-Policy: /,
    engines: EACH_ENGINE,
    devices: [DESKTOP],
    async play(pupil) {
      await pupil.waitForLastLine(PROMPT_1);
      const ran = await pupil.evaluate(() => new Promise((done) => {
        const ran = [];
        window.putIntoThePage = (how) => ran.push(how);
        const tries = {
          "a script's text": () => {
            const script = document.createElement("script");
            script.textContent = "putIntoThePage(\"a script's text\")";
            document.head.append(script);
          },
          "markup": () => {
            document.body.insertAdjacentHTML("beforeend",
              "<img src=\"icon.svg\" onload=\"putIntoThePage('markup')\" hidden>");
          },
          "an event's attribute": () => {
            const target = document.createElement("span");
            target.setAttribute("onclick", "putIntoThePage(\"an event's attribute\")");
            document.body.append(target);
            target.click();
            target.remove();
          },
        };
        for (const put of Object.values(tries)) {
          try {
            put();
          } catch {
            // Refused as it was put in (Trusted Types).
          }
        }
        setTimeout(() => done(ran), 200);
      }));
      assert.deepEqual(ran, []);
    },
  },
  {
    name: "WebAssembly turned off: the page says so, and what to do",
    engines: [WITHOUT_WEBASSEMBLY],
    devices: [DESKTOP],
    async play(pupil) {
      const shown = await pupil.waitFor((text) => NO_WEBASSEMBLY.test(text), "why it cannot run");
      assert.doesNotMatch(shown, /SIMD|Inserisci/);
    },
  },
  {
    name: "the program stopping unexpectedly in the middle of a run: the page says so",
    devices: [DESKTOP],
    expectsErrors: true,
    // Every function that the page gives the program fails once told to, as a fault of the
    // program's own would surface once it has been resumed.
    beforeLoading: () => {
      const instantiate = WebAssembly.instantiate;
      WebAssembly.instantiate = (module, imports) => {
        const failing = {};
        for (const [space, functions] of Object.entries(imports ?? {})) {
          failing[space] = {};
          for (const [name, value] of Object.entries(functions)) {
            failing[space][name] = typeof value !== "function" ? value : (...args) => {
              if (window.failTheProgram) {
                throw new WebAssembly.RuntimeError("unreachable (injected)");
              }
              return value(...args);
            };
          }
        }
        return instantiate.call(WebAssembly, module, failing);
      };
    },
    async play(pupil) {
      await pupil.waitForLastLine(PROMPT_1);
      await pupil.evaluate(() => {
        window.failTheProgram = true;
      });
      await pupil.enter("1");
      const shown = await pupil.waitFor((text) => text.includes(PROGRAM_STOPPED), "the program stopped");
      assert.doesNotMatch(shown, /SIMD|Inserisci il primo denominatore/);
    },
  },
];

// A row on each of its devices (and colour schemes) in one browser, each on a fresh page, from
// `url` (whose server is `server`, or none for a folder), or from a site of its own.
async function playRow(browser, row, url, base, server) {
  const { engine } = browser;
  for (const device of devicesIn(row, engine)) {
    for (const scheme of row.schemes ?? ["light"]) {
      const site = row.ownServer ? await siteOfItsOwn(pageFolder, row.site) : null;
      row.prepare?.(site, engine);
      const address = site ? site.url : url;
      const missingBefore = server?.missing.length ?? 0;
      const open = (at = address) => browser.open(at, { device, scheme, beforeLoading: row.beforeLoading });
      const where = `${device.name}${row.schemes ? `, ${scheme}` : ""}`;
      let pupil = null;
      try {
        pupil = new Pupil(await open(), { open, axeSource });
        await row.play(pupil, device, scheme, site, engine);
        // Every request among the page's own files, and every one of them there. (A data: address
        // fetches nothing: Firefox draws a disclosure's triangle in a font it holds so.)
        const elsewhere = (await pupil.tab.requests())
          .filter((request) => !request.startsWith(site ? site.urlOf("/") : base) &&
                               !request.startsWith("data:"));
        assert.deepEqual(elsewhere.map((r) => r.slice(0, 100)), [],
                         "the page asked for something that is not its own");
        if (!row.expectsMissingFiles) {
          const missing = site ? site.missing() : server?.missing.slice(missingBefore) ?? [];
          assert.deepEqual(missing, [], "the page asked for files that are not there");
        }
        // Errors, but for the browser's own word of what a row has it refuse (`refusals`: a
        // policy's, a type's; Firefox tells them as errors of the page).
        if (!row.expectsErrors) {
          assert.deepEqual((await pupil.tab.pageErrors()).filter((error) => !row.refusals?.test(error)),
                           [], "errors in the page");
        }
      } catch (error) {
        error.message = `${where}: ${error.message}`;
        throw error;
      } finally {
        // What the page keeps on the device (the choice to keep the working closed) stays with
        // the row that made it.
        await pupil?.evaluate(() => localStorage.clear()).catch(() => {});
        await site?.remove();
        await browser.closeTabs();
      }
    }
  }
}

// The devices a row runs on in an engine: as it says in Chromium, which emulates them; elsewhere
// each that is a plain window (no phone, no touch), or else the first as a window of its size.
function devicesIn(row, engine) {
  if (engine.kind === "chromium") {
    return row.devices;
  }
  const windows = row.devices.filter((device) => !device.isMobile && !device.hasTouch);
  return windows.length > 0 ? windows : row.devices.slice(0, 1);
}

async function firstPromptMs(browser, url) {
  const opened = Date.now();
  const tab = await browser.open(url, { device: DESKTOP, scheme: "light" });
  await new Pupil(tab).waitForLastLine(PROMPT_1);
  const ms = Date.now() - opened;
  await browser.closeTabs();
  return ms;
}

// Each engine a test, each row in it a test of its own: a failing row is reported, and the rest
// go on. Engines one after the other, each a browser of its own.
const server = await serve(pageFolder);
after(() => server.stop());
const folder = pathToFileURL(pageFolder).href + "/";
const web = `http://127.0.0.1:${server.port}/`;
let enginesTested = 0;
for (const engine of ENGINES) {
  if (engineFilter !== undefined ? engine.name !== engineFilter : !isInstalled(engine)) {
    continue;
  }
  const inEngine = (row) => (row.engines ?? [CHROMIUM]).includes(engine) &&
    (only === undefined || row.name.includes(only)) &&
    (row.needs ?? []).every((name) => process.env[name]);
  const fromServer = ROWS.filter((row) => inEngine(row) && !row.folder && (row.smoke || !smokeOnly));
  const fromFolder = ROWS.filter((row) => inEngine(row) && !row.server && !row.ownServer &&
                                          (row.smoke || row.folder));
  if (fromServer.length + fromFolder.length === 0) {
    continue;
  }
  ++enginesTested;
  test(engine.name, async (engineTest) => {
    const browser = await launch(engine, nodeModules);
    try {
      await browser.allowClipboard(web.slice(0, -1));
      for (const [where, url, base, rows, rowsServer] of [
        ["a web server", web, web, fromServer, server],
        ["its folder", `${folder}index.html`, folder, fromFolder, null]]) {
        for (const row of rows) {
          await engineTest.test(`${row.name} (${where})`,
                                () => playRow(browser, row, url, base, rowsServer));
        }
        if (engine.program !== null && rows.length > 0) {
          engineTest.diagnostic(`page from ${where}: first prompt after ` +
                                `${await firstPromptMs(browser, url)} ms`);
        }
      }
    } finally {
      await browser.close();
    }
  });
}
// Nothing to run (a filter that matches no row, or no engine): said, and a failure, rather than
// a server left waiting for tests that never come.
if (enginesTested === 0) {
  console.error("no row of the page's table matches: nothing was run");
  process.exitCode = 1;
  await server.stop();
}
