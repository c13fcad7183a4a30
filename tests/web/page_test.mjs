// The web page in a real browser, headless Chromium driven by puppeteer-core, opened as a school
// opens it: from its folder (file://) and from a web server (here one on 127.0.0.1). A pupil's
// runs are played on its terminal, key by key, and what the terminal shows is read back.
//
//     node page_test.mjs PAGE_FOLDER
//
// SOMMA_NODE_MODULES names the node_modules that hold puppeteer-core, SOMMA_CHROMIUM the browser.
// Every request the page makes must stay among its own files. The time from opening the page to
// its first prompt is reported.
import { readFileSync } from "node:fs";
import { createServer } from "node:http";
import { extname, join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import assert from "node:assert/strict";

import { launchChromium } from "./chromium.mjs";

const pageFolder = resolve(process.argv[2]);
const DEADLINE_MS = 10000;
const STILL_WAITING_MS = 500;

const PROMPT_1 = "Inserisci il primo numeratore: ";
const PROMPT_2 = "Inserisci il primo denominatore: ";
const PROMPT_3 = "Inserisci il secondo numeratore: ";
const PROMPT_4 = "Inserisci il secondo denominatore: ";
const RESULT = "La somma delle frazioni inserite \u00e8: ";
const NOT_A_NUMBER = "Valore non valido: serve un numero intero (per esempio 12, -3 o 0x1A).";

// The page's files, served as any static web server serves them.
function serve(folder) {
  const types = { ".html": "text/html; charset=utf-8", ".js": "text/javascript",
                  ".css": "text/css", ".svg": "image/svg+xml" };
  const server = createServer((request, response) => {
    const name = new URL(request.url, "http://127.0.0.1").pathname.replace(/^\/$/, "/index.html");
    try {
      const body = readFileSync(join(folder, name.replace(/^\/+/, "")));
      response.writeHead(200, { "Content-Type": types[extname(name)] || "application/octet-stream" });
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  return new Promise((started) =>
    server.listen(0, "127.0.0.1", () => started(server)));
}

class Terminal {
  constructor(page) {
    this.page = page;
  }

  // What the terminal shows, line by line (a line too long for its width, wrapped onto the next
  // row, as one), without the blanks at the end of a line or of the screen (a prompt's own
  // blank among them).
  async screen() {
    return this.page.evaluate(() => {
      const buffer = window.sommaTerminal.buffer.active;
      const lines = [];
      for (let row = 0; row < buffer.length; ++row) {
        const line = buffer.getLine(row);
        if (line.isWrapped && lines.length > 0) {
          lines[lines.length - 1] += line.translateToString(true);
        } else {
          lines.push(line.translateToString(true));
        }
      }
      return lines.map((line) => line.trimEnd()).join("\n").trimEnd();
    });
  }

  async waitFor(predicate, what) {
    const deadline = Date.now() + DEADLINE_MS;
    let shown = await this.screen();
    while (!predicate(shown)) {
      assert.ok(Date.now() < deadline, `the terminal never showed ${what}; it shows:\n${shown}`);
      await new Promise((resume) => setTimeout(resume, 20));
      shown = await this.screen();
    }
    return shown;
  }

  async waitForEnd(text) {
    return this.waitFor((shown) => shown.endsWith(text.trimEnd()), JSON.stringify(text));
  }

  async type(text) {
    await this.page.keyboard.type(text);
  }

  async enter(text) {
    await this.type(text);
    await this.page.keyboard.press("Enter");
  }

  async control(letter) {
    await this.page.keyboard.down("Control");
    await this.page.keyboard.press(`Key${letter}`);
    await this.page.keyboard.up("Control");
  }

  // The result, or an error line, is shown, and the run waits for a key: nothing changes
  // meanwhile; the key starts a new run in a cleared terminal.
  async expectKeyWaitThenNewRun(lastLine) {
    const shown = await this.waitForEnd(lastLine);
    await new Promise((resume) => setTimeout(resume, STILL_WAITING_MS));
    assert.equal(await this.screen(), shown, "the run did not wait for a key");
    await this.page.keyboard.press("KeyK");
    await this.waitFor((now) => now === PROMPT_1.trimEnd(), "a new run in a cleared terminal");
    return shown;
  }
}

async function check(browser, url, base) {
  const page = await browser.newPage();
  const requests = [];
  page.on("request", (request) => requests.push(request.url()));
  const opened = Date.now();
  await page.goto(url);
  const terminal = new Terminal(page);
  await terminal.waitForEnd(PROMPT_1);
  const firstPromptMs = Date.now() - opened;

  // The page says what it is, and takes the keys at once.
  assert.equal(await page.evaluate(() => document.documentElement.lang), "it");
  assert.equal(await page.title(), "Somma frazioni");
  assert.ok(await page.evaluate(() =>
    document.activeElement && document.activeElement.classList.contains("xterm-helper-textarea")),
    "the terminal does not have the focus");
  // Its screen-reader mode gives the dialogue to screen readers, a moment after it is shown.
  await page.waitForFunction((prompt) =>
    document.querySelector(".xterm-accessibility-tree")?.textContent.includes(prompt),
    { timeout: DEADLINE_MS }, PROMPT_1.trim());

  // A refused denominator is asked for again, something that is not a number is explained and
  // asked for again, and the result shows the accented letter.
  await terminal.enter("1");
  await terminal.waitForEnd(PROMPT_2);
  await terminal.enter("-4");
  await terminal.waitFor((shown) => shown.endsWith(`-4\n${PROMPT_2.trimEnd()}`), "prompt 2 again");
  await terminal.enter("2");
  await terminal.waitForEnd(PROMPT_3);
  await terminal.enter("abc");
  await terminal.waitFor((shown) => shown.endsWith(`abc\n${NOT_A_NUMBER}\n${PROMPT_3.trimEnd()}`),
                         "the not-a-number line and prompt 3 again");
  await terminal.enter("1");
  await terminal.waitForEnd(PROMPT_4);
  await terminal.enter("3");
  const dialogue = await terminal.expectKeyWaitThenNewRun(`${RESULT}5/6`);
  assert.equal(dialogue, [`${PROMPT_1}1`, `${PROMPT_2}-4`, `${PROMPT_2}2`, `${PROMPT_3}abc`,
                          NOT_A_NUMBER, `${PROMPT_3}1`, `${PROMPT_4}3`, `${RESULT}5/6`].join("\n"));

  // Hexadecimal and octal, and Backspace, which erases what it follows: 0x1A/010 + -0x10/010.
  await terminal.enter("0x1A");
  await terminal.type("0109");
  await terminal.page.keyboard.press("Backspace");
  await terminal.waitFor((shown) => shown.endsWith(`${PROMPT_2}010`), "the 9 erased");
  await terminal.page.keyboard.press("Enter");
  await terminal.enter("-0x10 010");
  await terminal.expectKeyWaitThenNewRun(`${RESULT}10/8`);

  // A common denominator too large for 32 bits: the error line, then the key wait.
  await terminal.enter("1 2147483646 1 2147483647");
  await terminal.expectKeyWaitThenNewRun(
    "Errore: il minimo comune multiplo dei denominatori supera 2147483647, il limite dei numeri " +
    "interi a 32 bit.");

  // Ctrl+D on an empty line ends the input.
  await terminal.control("D");
  await terminal.expectKeyWaitThenNewRun(
    "Errore: input terminato prima di leggere tutti e quattro i numeri.");

  // Ctrl+C ends the run, and a new one starts.
  await terminal.enter("1");
  await terminal.waitForEnd(PROMPT_2);
  await terminal.control("C");
  await terminal.waitFor((now) => now === PROMPT_1.trimEnd(), "a new run after Ctrl+C");

  // (The program's WebAssembly, which it carries in itself, comes from a data: URL.)
  const elsewhere = requests.filter((request) =>
    !request.startsWith(base) && !request.startsWith("data:application/octet-stream;base64,"));
  assert.deepEqual(elsewhere.map((request) => request.slice(0, 100)), [],
                   "the page asked for something that is not its own");
  await page.close();
  return firstPromptMs;
}

const server = await serve(pageFolder);
const chromium = await launchChromium(process.env.SOMMA_NODE_MODULES, process.env.SOMMA_CHROMIUM);
const browser = chromium.browser;
try {
  const folder = pathToFileURL(pageFolder).href + "/";
  const web = `http://127.0.0.1:${server.address().port}/`;
  for (const [where, url, base] of [["its folder", `${folder}index.html`, folder],
                                    ["a web server", web, web]]) {
    const firstPromptMs = await check(browser, url, base);
    console.log(`page from ${where}: every run as on the console; first prompt after ` +
                `${firstPromptMs} ms`);
  }
} finally {
  await chromium.close();
  server.close();
}
