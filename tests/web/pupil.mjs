// A pupil at the page, for the page's table (page_test.mjs): what the page shows, read as a pupil
// reads it (its visible text, the working below each result, its accessibility tree, never its
// internals), and the browser's own ways of typing and touching: an engine's verbs
// (browsers.mjs), or, where only Chromium has a way (touch, an input method, the accessibility
// tree, the heap), its protocol. Then the console's lines, read from what the page shows, and a
// whole sum played.
import assert from "node:assert/strict";

import { DEADLINE_MS, PROMPT_1, RESULT, STILL_WAITING_MS, STORAGE_DEADLINE_MS, sleep }
  from "./page_fixtures.mjs";

// A pupil at the page: what it shows, and the browser's own ways of typing and touching. `tab` is
// the page in a browser's tab (browsers.mjs); `open(url)` opens a new tab at an address (the
// page's, without one); `axeSource` is axe-core's script, which axe() evaluates in the page.
export class Pupil {
  constructor(tab, { open = null, axeSource = null } = {}) {
    this.tab = tab;
    this.chromium = tab.chromium; // the puppeteer page and its CDP session, in Chromium alone
    this.open = open;
    this.axeSource = axeSource;
  }

  // The same pupil at another tab.
  #at(tab) {
    return new Pupil(tab, { open: this.open, axeSource: this.axeSource });
  }

  // The page closed, and a moment later opened again in a new tab, as a pupil comes back to it.
  async reopen() {
    await this.tab.close();
    await sleep(STILL_WAITING_MS);
    return this.#at(await this.open());
  }

  // Another address opened in a new tab of the same browser (in WebKit, in the same window).
  async visit(url) {
    return this.#at(await this.open(url));
  }

  evaluate(fn, ...args) {
    return this.tab.evaluate(fn, ...args);
  }

  press(key) {
    return this.tab.press(key);
  }

  // The page's visible text, line by line, without the blanks at the ends of lines, and without
  // the working below each result (see workings()): what the console and the page around it
  // show. The workings are left out of the layout for the moment the text is read, within one
  // task, so nothing is painted without them.
  async shown() {
    return this.tab.evaluate(() => {
      const workings = Array.from(document.querySelectorAll(".working"));
      const { scrollX, scrollY } = window;
      for (const working of workings) {
        working.style.display = "none";
      }
      const text = document.body.innerText;
      for (const working of workings) {
        working.style.display = "";
      }
      window.scrollTo(scrollX, scrollY);
      return text.replace(/\u00a0/g, " ").split("\n").map((line) => line.trimEnd())
        .join("\n").trim();
    });
  }

  // The working below each run's result, a run at a time (null for a run with none), as shown:
  // whether it is open, its summary, its steps' visible text, and each bar of its picture with
  // the fraction beside it, its text alternative, its parts as drawn (all, filled, filled as
  // negative, crossed) and whether it has a size on the screen.
  async workings() {
    return this.tab.evaluate(() => Array.from(document.querySelectorAll(".run"), (run) => {
      const details = run.querySelector(".working");
      if (!details) {
        return null;
      }
      return {
        open: details.open,
        summary: details.querySelector("summary").innerText.trim(),
        // As it reads: a formula's no-break spaces as spaces.
        steps: details.open ? Array.from(details.querySelectorAll("li"),
                                         (li) => li.innerText.replace(/[\u00a0\u202f]/g, " ").trim())
          : [],
        bars: Array.from(details.querySelectorAll("svg"), (svg) => {
          const box = svg.getBoundingClientRect();
          return {
            label: svg.previousElementSibling.innerText.trim(),
            description: svg.getAttribute("aria-label"),
            parts: svg.querySelectorAll(".part").length,
            marked: svg.querySelectorAll(".part.marked").length,
            negative: svg.querySelectorAll(".part.negative").length,
            crossed: svg.querySelectorAll(".negative-mark").length,
            drawn: !details.open || (box.width > 0 && box.height > 0 && box.height < box.width),
          };
        }),
      };
    }));
  }

  async click(selector) {
    await this.tab.click(selector);
  }

  async waitFor(predicate, what) {
    const deadline = Date.now() + DEADLINE_MS;
    let shown = await this.shown();
    while (!predicate(shown)) {
      assert.ok(Date.now() < deadline, `the page never showed ${what}; it shows:\n${shown}`);
      await sleep(15);
      shown = await this.shown();
    }
    return shown;
  }

  // The console's last line ends with `text` (a prompt may follow the one before it on its line,
  // as on a console, when the answers came on one line).
  async waitForLastLine(text) {
    return this.waitFor((shown) => {
      const last = consoleLines(shown).at(-1);
      return last === text || (last?.endsWith(` ${text}`) ?? false);
    }, JSON.stringify(text));
  }

  // A run's result, and below it the next run.
  async waitForResultThenNextRun(fraction) {
    return this.waitFor((shown) => {
      const lines = consoleLines(shown);
      return lines.at(-1) === PROMPT_1 && (lines.at(-2)?.endsWith(`${RESULT} ${fraction}`) ?? false);
    }, `the result ${fraction}, then the next run`);
  }

  async waitForLines(lines, what = lines.join(" / ")) {
    return this.waitFor((shown) => endsWithLines(shown, lines), what);
  }

  // The run waits for its key: the page says so, and nothing changes meanwhile.
  async expectKeyWait() {
    const shown = await this.waitFor((text) => /Premi un tasto/.test(text), "the key wait");
    await sleep(STILL_WAITING_MS);
    assert.equal(await this.shown(), shown, "the run did not wait for a key");
    return shown;
  }

  async type(text) {
    await this.tab.type(text);
  }

  async enter(text = "") {
    await this.type(text);
    await this.tab.press("Enter");
  }

  // Text inserted with no key pressed: dictation, handwriting, a keyboard's suggestion.
  async insert(text) {
    await this.tab.insertText(text);
  }

  // An input method's composition (a phone keyboard's word, dictation as it is heard, an IME):
  // the text composed a character at a time, under the input method, then committed; each
  // character after a key code 229 where `withKeys`, as an Android keyboard gives them. Chromium
  // alone lets its input methods be driven (CDP); WebDriver, and so Firefox's and WebKit's
  // drivers, have no composition.
  async compose(text, { withKeys = false } = {}) {
    const { cdp } = this.chromium;
    const key = (type) => cdp.send("Input.dispatchKeyEvent", { type, key: "Unidentified",
                                                               windowsVirtualKeyCode: 229 });
    for (let length = 1; length <= text.length; ++length) {
      if (withKeys) {
        await key("rawKeyDown");
      }
      await cdp.send("Input.imeSetComposition", { text: text.slice(0, length),
                                                  selectionStart: length, selectionEnd: length });
      if (withKeys) {
        await key("keyUp");
      }
    }
    await cdp.send("Input.insertText", { text }); // committed
  }

  // What the console's text field holds, as it shows it.
  async fieldText() {
    return this.tab.evaluate(() => document.querySelector(".console-field").value);
  }

  // Whether the console's line, where the pupil types, is on the screen.
  async lineInView() {
    return this.tab.evaluate(() => {
      const box = document.querySelector(".console-line").getBoundingClientRect();
      return box.bottom > 0 && box.top < window.innerHeight;
    });
  }

  // An Android keyboard's way: each character a key press of code 229, then inserted text.
  async typeAsAndroid(text) {
    for (const character of text) {
      await this.chromium.cdp.send("Input.dispatchKeyEvent", { type: "rawKeyDown", key: "Unidentified",
                                                     windowsVirtualKeyCode: 229 });
      await this.chromium.cdp.send("Input.insertText", { text: character });
      await this.chromium.cdp.send("Input.dispatchKeyEvent", { type: "keyUp", key: "Unidentified",
                                                     windowsVirtualKeyCode: 229 });
    }
  }

  async control(letter) {
    await this.tab.chord("Control", `Key${letter}`);
  }

  // A key pressed with `modifier` held: "Control", or "Meta" (Cmd on a Mac); `command`, the
  // editing command it stands for (see browsers.mjs).
  async chord(modifier, key, options = {}) {
    await this.tab.chord(modifier, key, options);
  }

  async paste(text, modifier = "Control") {
    await this.tab.paste(text, modifier);
  }

  // From now on, what each copy carries (the text selected when the page is asked to copy), and
  // the keys pressed with Ctrl or Cmd that the page kept from the browser.
  async recordCopies() {
    await this.tab.evaluate(() => {
      window.copiedTexts = [];
      window.shortcutsKept = [];
      document.addEventListener("copy", () => window.copiedTexts.push(String(window.getSelection())));
      window.addEventListener("keydown", (event) => {
        if ((event.ctrlKey || event.metaKey) && event.defaultPrevented) {
          window.shortcutsKept.push(event.key);
        }
      });
    });
  }

  async copiesAndShortcutsKept() {
    return this.tab.evaluate(() => ({ copied: window.copiedTexts, kept: window.shortcutsKept }));
  }

  // The text that the page shows holding `text`, selected, as a pupil selects it to copy it.
  async selectShown(text) {
    await this.tab.evaluate((wanted) => {
      const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        const at = node.data.indexOf(wanted);
        if (at >= 0) {
          const range = document.createRange();
          range.setStart(node, at);
          range.setEnd(node, at + wanted.length);
          window.getSelection().removeAllRanges();
          window.getSelection().addRange(range);
          return;
        }
      }
      throw new Error(`no ${wanted} shown`);
    }, text);
  }

  // Text selected on the page (its heading), as a pupil selects it to copy; and none.
  async selectHeading() {
    await this.tab.evaluate(() => {
      const range = document.createRange();
      range.selectNodeContents(document.querySelector("h1"));
      window.getSelection().removeAllRanges();
      window.getSelection().addRange(range);
    });
  }

  async unselect() {
    await this.tab.evaluate(() => window.getSelection().removeAllRanges());
  }

  async touch(type, points) {
    await this.chromium.cdp.send("Input.dispatchTouchEvent", { type, touchPoints: points });
  }

  // A finger down at (x, y), moved by (dx, dy) in steps, and lifted after `ms`.
  async swipe(x, y, dx, dy, ms) {
    await this.touch("touchStart", [{ x, y }]);
    for (let step = 1; step <= 5; ++step) {
      await sleep(ms / 6);
      await this.touch("touchMove", [{ x: x + (dx * step) / 5, y: y + (dy * step) / 5 }]);
    }
    await sleep(ms / 6);
    await this.touch("touchEnd", []);
  }

  async tapMiddle() {
    const { width, height } = this.tab.viewport();
    await this.chromium.page.touchscreen.tap(width / 2, height / 2);
  }

  // The accessibility tree, flattened: role, name, value and focus of every node.
  async accessibilityNodes() {
    const { nodes } = await this.chromium.cdp.send("Accessibility.getFullAXTree");
    return nodes.filter((node) => !node.ignored).map((node) => ({
      role: node.role?.value, name: node.name?.value ?? "", value: node.value?.value ?? "",
      focused: node.properties?.some((p) => p.name === "focused" && p.value.value) ?? false,
    }));
  }

  async focusedTextField() {
    return (await this.accessibilityNodes()).find((node) => node.role === "textbox" &&
                                                            node.focused);
  }

  // How many WebAssembly instances and modules the page's heap holds once collected, from a heap
  // snapshot (where each is an object named by its constructor).
  async webAssemblyObjects() {
    const chunks = [];
    const keep = ({ chunk }) => chunks.push(chunk);
    const { cdp } = this.chromium;
    cdp.on("HeapProfiler.addHeapSnapshotChunk", keep);
    await cdp.send("HeapProfiler.enable");
    await cdp.send("HeapProfiler.collectGarbage");
    await cdp.send("HeapProfiler.takeHeapSnapshot", { reportProgress: false });
    cdp.off("HeapProfiler.addHeapSnapshotChunk", keep);
    const { snapshot: { meta }, nodes, strings } = JSON.parse(chunks.join(""));
    const fields = meta.node_fields.length;
    const nameAt = meta.node_fields.indexOf("name");
    const typeAt = meta.node_fields.indexOf("type");
    const objectType = meta.node_types[0].indexOf("object");
    const counts = { instances: 0, modules: 0 };
    for (let node = 0; node < nodes.length; node += fields) {
      if (nodes[node + typeAt] === objectType) {
        const name = strings[nodes[node + nameAt]];
        counts.instances += name === "Instance" ? 1 : 0;
        counts.modules += name === "Module" ? 1 : 0;
      }
    }
    return counts;
  }

  // Once the page's worker keeps it: the page under the control of a worker that is activated,
  // as the worker's events tell (controllerchange, then its statechange), never a look at a
  // state that may still be moving.
  async waitUntilKeptOffline() {
    const kept = await this.tab.evaluate((deadlineMs) => new Promise((done) => {
      const container = navigator.serviceWorker;
      const whenActivated = (worker) => {
        const check = () => {
          if (worker.state === "activated") {
            done(true);
          }
        };
        worker.addEventListener("statechange", check);
        check();
      };
      container.addEventListener("controllerchange", () => whenActivated(container.controller));
      if (container.controller) {
        whenActivated(container.controller);
      }
      setTimeout(() => done(false), deadlineMs);
    }), STORAGE_DEADLINE_MS);
    assert.ok(kept, "the page was never kept by its worker");
  }

  // Has the browser look for a new version of the page's worker, and waits for the outcome, as
  // the new worker's own events tell it: the state it settles in once it has installed, where it
  // waits to take over ("installed"); null where there is none (none found, or it failed to
  // install). The update's promise settles once the new worker is the registration's installing
  // one; from then on its statechange says when it is no longer installing. (Sampled, the
  // registration may already show it waiting while its state still says "installing".)
  async lookForNewVersion() {
    const state = await this.tab.evaluate(async (deadlineMs) => {
      const registration = await navigator.serviceWorker.getRegistration();
      await registration.update().catch(() => {}); // a worker that cannot even be fetched
      const found = registration.installing ?? registration.waiting;
      if (!found) {
        return null;
      }
      const settled = await new Promise((done) => {
        const check = () => {
          if (found.state !== "installing") {
            done(found.state);
          }
        };
        found.addEventListener("statechange", check);
        check();
        setTimeout(() => done("still installing"), deadlineMs);
      });
      return settled === "redundant" ? null : settled;
    }, STORAGE_DEADLINE_MS);
    assert.notEqual(state, "still installing", "the new worker never finished installing");
    return state;
  }

  async caches() {
    return this.tab.evaluate(async () => (await caches.keys()).sort());
  }

  // Once the worker that this page registered, whose install is known to have begun, is done
  // installing, as its own events tell: whether it keeps the page.
  async workerInstalled() {
    const installed = await this.tab.evaluate(async (deadlineMs) => {
      const registration = await navigator.serviceWorker.getRegistration();
      const worker = registration?.installing;
      if (!worker) {
        return Boolean(registration?.waiting || registration?.active); // done already
      }
      return new Promise((done) => {
        const check = () => {
          if (worker.state !== "installing") {
            done(worker.state !== "redundant");
          }
        };
        worker.addEventListener("statechange", check);
        check();
        setTimeout(() => done("still installing"), deadlineMs);
      });
    }, STORAGE_DEADLINE_MS);
    assert.notEqual(installed, "still installing", "the worker never finished installing");
    return installed;
  }

  // axe-core evaluated through the browser's protocol, as the page's own policy refuses any
  // script put into it.
  async axe(when) {
    await this.chromium.page.evaluate(this.axeSource);
    const violations = await this.tab.evaluate(async () => {
      const results = await window.axe.run(document, {
        runOnly: { type: "tag", values: ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa"] },
        rules: { "color-contrast-enhanced": { enabled: true } },
      });
      return results.violations.map((v) =>
        `${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(" ")).join(", ")})`);
    });
    assert.deepEqual(violations, [], `axe, ${when}`);
  }
}

// The lines of the console: the page's text from the first prompt to the end, without the line
// that says the run waits for a key.
export function consoleLines(shown) {
  const lines = shown.split("\n");
  const first = lines.findIndex((line) => line.startsWith(PROMPT_1));
  return lines.slice(first < 0 ? lines.length : first)
    .filter((line) => line !== "" && !line.startsWith("Premi un tasto"));
}

function endsWithLines(shown, expected) {
  const lines = consoleLines(shown);
  return expected.every((line, i) => lines.at(i - expected.length) === line);
}

// One whole sum, from its first prompt: the run's lines.
export async function playSum(pupil, answers) {
  await pupil.waitForLastLine(PROMPT_1);
  await pupil.enter(answers);
}
