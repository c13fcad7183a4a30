// The browsers the page's table runs in, each behind the same few verbs, so that a row says what
// a pupil does (types, presses, pastes, reads what is shown) and not how a browser is driven:
//
//   Chromium              Debian's chromium, headless, through puppeteer-core (CDP)
//   Chromium without      the same, as on a processor without SSE4.1 (no WebAssembly SIMD), or
//   SSE4.1 / WebAssembly  with no WebAssembly at all (as a school's policy or Lockdown Mode leaves
//                         it)
//   Firefox               Debian's firefox-esr, headless, through puppeteer-core (WebDriver BiDi)
//   WebKit                WebKitGTK's MiniBrowser, Safari's engine, through WebKitWebDriver (W3C
//                         WebDriver, a small client below), in an Xvfb display of its own
//
// A browser opens tabs; a tab has the verbs below, and `chromium` (the puppeteer page and its CDP
// session) for the rows that need Chromium's own protocol, which run there only.
//
//   evaluate(fn, ...args)   fn's result, run in the page
//   type(text)              key presses, a character each (any character the keyboard has)
//   press(key), down(key), up(key)
//                           a key by its puppeteer name: "Enter", "KeyK", "Control", "Meta", ...
//   chord(modifier, key, {command})
//                           a key with a modifier held; `command`, the editing command it stands
//                           for where the browser does not run it for a key it is sent ("Copy",
//                           "Paste": headless Chromium)
//   paste(text, modifier)   text put on the clipboard, then Ctrl+V (or Cmd+V)
//   insertText(text)        text put where the focus is with no key pressed, as dictation and
//                           handwriting put it: Chromium's own insertion (CDP); elsewhere the
//                           browser's insertText editing command, as puppeteer itself types a
//                           character with no key in Firefox (WebDriver has no such action)
//   click(selector)         the mouse pressed and released on the first element that matches
//   reload(), close()
//   pageErrors()            the page's errors (in WebKit, from the moment it was open)
//   console                 what the page logged (in WebKit, nothing: WebDriver has no events)
//   requests()              the addresses the page asked for
import { spawn } from "node:child_process";
import { once } from "node:events";
import { accessSync, constants, mkdtempSync, readFileSync, readdirSync, readlinkSync, rmSync }
  from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

import { launchChromium } from "./chromium.mjs";

export const CHROMIUM = { name: "Chromium", kind: "chromium", arguments: [],
                          program: "somma-frazioni-wasm.js" };
export const WITHOUT_SSE4_1 = { name: "Chromium without SSE4.1", kind: "chromium",
                                arguments: ["--js-flags=--no-enable-sse4-1"],
                                program: "somma-frazioni-without-simd-wasm.js" };
export const WITHOUT_WEBASSEMBLY = { name: "Chromium without WebAssembly", kind: "chromium",
                                     arguments: ["--js-flags=--jitless"], program: null };
export const FIREFOX = { name: "Firefox", kind: "firefox", program: "somma-frazioni-wasm.js" };
export const WEBKIT = { name: "WebKit", kind: "webkit", program: "somma-frazioni-wasm.js" };
export const ENGINES = [CHROMIUM, WITHOUT_SSE4_1, WITHOUT_WEBASSEMBLY, FIREFOX, WEBKIT];

// What the engines need from the environment: SOMMA_CHROMIUM, SOMMA_FIREFOX, SOMMA_WEBKIT_DRIVER
// with SOMMA_MINIBROWSER and SOMMA_XVFB. An engine whose programs are not named is not there.
export function isInstalled(engine) {
  const needs = { chromium: ["SOMMA_CHROMIUM"], firefox: ["SOMMA_FIREFOX"],
                  webkit: ["SOMMA_WEBKIT_DRIVER", "SOMMA_MINIBROWSER", "SOMMA_XVFB"] };
  return needs[engine.kind].every((name) => process.env[name]);
}

const sleep = (ms) => new Promise((resume) => setTimeout(resume, ms));

// A folder in memory, where the system has one. Firefox's profile goes there: Firefox writes each
// file that a worker keeps through to the disk before the next, and with a busy disk (a build
// beside the tests) a worker's install took ten seconds and more.
function inMemory() {
  try {
    accessSync("/dev/shm", constants.W_OK);
    return "/dev/shm";
  } catch {
    return null;
  }
}

// The addresses that the page itself knows it loaded, for engines that tell of no request:
// itself, every resource it timed, and its scripts (Firefox times none from file://).
function addressesInThePage() {
  return [location.href, ...performance.getEntriesByType("resource").map((entry) => entry.name),
          ...Array.from(document.scripts, (script) => script.src).filter((source) => source)];
}

export async function launch(engine, nodeModules) {
  if (engine.kind === "webkit") {
    return launchWebKit();
  }
  return launchWithPuppeteer(engine, nodeModules);
}

// ---------------------------------------------------------------------------------------------
// Chromium and Firefox, through puppeteer-core
// ---------------------------------------------------------------------------------------------

async function launchWithPuppeteer(engine, nodeModules) {
  let browser;
  let close;
  if (engine.kind === "chromium") {
    const chromium = await launchChromium(nodeModules, process.env.SOMMA_CHROMIUM, engine.arguments);
    browser = chromium.browser;
    close = () => chromium.close();
  } else {
    const puppeteer = createRequire(join(resolve(nodeModules), "_"))("puppeteer-core");
    const profile = mkdtempSync(join(inMemory() ?? tmpdir(), "somma-frazioni-firefox-"));
    browser = await puppeteer.launch({ browser: "firefox", executablePath: process.env.SOMMA_FIREFOX,
                                       headless: true, userDataDir: profile });
    close = async () => {
      const firefox = browser.process();
      await browser.close();
      // Where Firefox takes long to shut down, puppeteer stops waiting for it and kills it, but
      // does not wait for it to end: the profile is removed once Firefox has ended, and no
      // longer writes in it.
      if (firefox.exitCode === null && firefox.signalCode === null) {
        await once(firefox, "exit");
      }
      rmSync(profile, { recursive: true, force: true });
    };
  }
  return {
    engine,
    // Chromium lets a page write the clipboard only where it is told to.
    async allowClipboard(origin) {
      if (engine.kind === "chromium") {
        await browser.defaultBrowserContext().overridePermissions(origin,
          ["clipboard-read", "clipboard-write", "clipboard-sanitized-write"]);
      }
    },
    open: (url, options) => openWithPuppeteer(engine, browser, url, options),
    async closeTabs() {
      const pages = await browser.pages();
      await Promise.all(pages.filter((p) => p.url() !== "about:blank").map((p) => p.close()));
    },
    close,
  };
}

async function openWithPuppeteer(engine, browser, url, { device, scheme, beforeLoading }) {
  const page = await browser.newPage();
  if (beforeLoading) {
    await page.evaluateOnNewDocument(beforeLoading);
  }
  const tab = {
    page,
    errors: [],
    console: [],
    requested: [],
    viewport: () => page.viewport(),
    evaluate: (fn, ...args) => page.evaluate(fn, ...args),
    type: (text) => page.keyboard.type(text),
    press: (key, options) => page.keyboard.press(key, options),
    down: (key) => page.keyboard.down(key),
    up: (key) => page.keyboard.up(key),
    click: (selector) => page.click(selector),
    async chord(modifier, key, { command } = {}) {
      await page.keyboard.down(modifier);
      await page.keyboard.press(key, engine.kind === "chromium" && command ? { commands: [command] } : {});
      await page.keyboard.up(modifier);
    },
    insertText: (text) => (engine.kind === "chromium"
      ? tab.chromium.cdp.send("Input.insertText", { text }) : page.evaluate(insertTextCommand, text)),
    async paste(text, modifier = "Control") {
      if (engine.kind === "chromium") {
        await page.evaluate((pasted) => navigator.clipboard.writeText(pasted), text);
      } else {
        await copyThroughTheBrowser(tab, text);
      }
      await tab.chord(modifier, "KeyV", { command: "Paste" });
    },
    // Firefox's driver loses the page's frame on a reload that its worker answers: the same
    // address opened again, which is a reload to the page.
    reload: () => (engine.kind === "firefox" ? page.goto(page.url()) : page.reload()),
    close: () => page.close(),
    // Firefox tells of no request for a file:// page: what the page knows it loaded, then.
    requests: async () => [...new Set([...tab.requested,
                                       ...page.isClosed() ? [] : await page.evaluate(addressesInThePage)])],
    pageErrors: async () => tab.errors,
  };
  page.on("request", (request) => tab.requested.push(request.url()));
  page.on("pageerror", (error) => tab.errors.push(error.message));
  page.on("console", (message) => tab.console.push(`${message.type()}: ${message.text()}`));
  if (engine.kind === "chromium") {
    await page.setViewport(device);
    await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: scheme }]);
    tab.chromium = { page, cdp: await page.createCDPSession() };
  } else {
    await page.setViewport({ width: device.width, height: device.height });
  }
  await page.goto(url);
  return tab;
}

// Text inserted where the focus is, by the browser's editing command, with no key.
function insertTextCommand(text) {
  document.execCommand("insertText", false, text);
}

// Text put on the browser's own clipboard as a pupil does it: selected in a field of its own,
// copied with Ctrl+C, the field gone again. For browsers whose clipboard a page cannot write
// under automation.
async function copyThroughTheBrowser(tab, text) {
  await tab.evaluate((copied) => {
    const scratch = document.createElement("textarea");
    scratch.id = "scratch-for-the-clipboard";
    scratch.value = copied;
    document.body.append(scratch);
    scratch.select();
  }, text);
  await tab.chord("Control", "KeyC");
  await tab.evaluate(() => document.getElementById("scratch-for-the-clipboard").remove());
}

// ---------------------------------------------------------------------------------------------
// WebKit, through W3C WebDriver
// ---------------------------------------------------------------------------------------------

// The WebDriver names of the keys the rows press (the code points W3C WebDriver gives them); a
// character is itself.
const WEBDRIVER_KEYS = {
  Enter: "\uE007", Escape: "\uE00C", Backspace: "\uE003", Delete: "\uE017", Tab: "\uE004",
  Home: "\uE011", End: "\uE010", ArrowLeft: "\uE012", ArrowRight: "\uE014",
  PageUp: "\uE00E", PageDown: "\uE00F",
  Shift: "\uE008", Control: "\uE009", Alt: "\uE00A", Meta: "\uE03D",
  Equal: "=", Minus: "-",
};
function webDriverKey(key) {
  if (key in WEBDRIVER_KEYS) {
    return WEBDRIVER_KEYS[key];
  }
  const match = /^(?:Key|Digit)(.)$/.exec(key);
  return match ? match[1].toLowerCase() : key;
}

// The TCP port on which `child` listens on 127.0.0.1, once it does (Linux: its sockets, by their
// inodes, among the machine's listening ones). Nothing tells when a program starts to listen:
// looked for every 20 ms, for at most 10 s.
async function listeningPort(child) {
  const LISTEN = "0A";
  const deadline = Date.now() + 10000;
  while (Date.now() < deadline && child.exitCode === null) {
    let sockets;
    try {
      sockets = new Set(readdirSync(`/proc/${child.pid}/fd`).map((fd) => {
        try {
          return /^socket:\[(\d+)\]$/.exec(readlinkSync(`/proc/${child.pid}/fd/${fd}`))?.[1];
        } catch {
          return undefined; // closed meanwhile
        }
      }).filter((inode) => inode !== undefined));
    } catch {
      break; // the process is gone
    }
    for (const line of readFileSync("/proc/net/tcp", "utf8").split("\n").slice(1)) {
      const [, local, , state, , , , , , inode] = line.trim().split(/\s+/);
      if (state === LISTEN && sockets.has(inode) && local.startsWith("0100007F:")) {
        return parseInt(local.split(":")[1], 16);
      }
    }
    await sleep(20);
  }
  throw new Error(`${process.env.SOMMA_WEBKIT_DRIVER} listens on no port`);
}

// Xvfb on a display it picks itself (-displayfd), then WebKitWebDriver on a port that the
// system picks, in it.
async function launchWebKit() {
  // A screen as large as the largest window a row opens: a 3840x2160 board.
  const xvfb = spawn(process.env.SOMMA_XVFB, ["-displayfd", "3", "-screen", "0", "3840x2160x24",
                                              "-nolisten", "tcp"],
                     { stdio: ["ignore", "ignore", "inherit", "pipe"] });
  const display = await new Promise((found, failed) => {
    xvfb.stdio[3].once("data", (data) => found(String(data).trim()));
    xvfb.once("exit", (status) => failed(new Error(`Xvfb ended (${status})`)));
  });
  // Port 0: the system picks a free one, which the driver does not say; it is read from the
  // socket that the driver listens on, once there is one.
  const driver = spawn(process.env.SOMMA_WEBKIT_DRIVER, ["--port=0"],
                       { env: { ...process.env, DISPLAY: `:${display}` }, stdio: "ignore" });
  const base = `http://127.0.0.1:${await listeningPort(driver)}`;
  async function call(method, path, body) {
    const response = await fetch(base + path, {
      method, headers: { "Content-Type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = await response.json();
    if (!response.ok) {
      throw new Error(`WebDriver ${method} ${path}: ${answer.value?.message ?? response.status}`);
    }
    return answer.value;
  }
  const session = await call("POST", "/session", { capabilities: { alwaysMatch: {
    browserName: "MiniBrowser",
    "webkitgtk:browserOptions": { binary: process.env.SOMMA_MINIBROWSER, args: ["--automation"] },
  } } });
  const id = session.sessionId;
  const at = (path) => `/session/${id}${path}`;
  const firstWindow = await call("GET", at("/window"));
  return {
    engine: WEBKIT,
    async allowClipboard() {},
    open: (url, options) => openInWebKit(call, at, url, options),
    // Every window but the first closed, and the first left blank.
    async closeTabs() {
      for (const handle of await call("GET", at("/window/handles"))) {
        if (handle !== firstWindow) {
          await call("POST", at("/window"), { handle });
          await call("DELETE", at("/window"));
        }
      }
      await call("POST", at("/window"), { handle: firstWindow });
      await call("POST", at("/url"), { url: "about:blank" });
    },
    async close() {
      await call("DELETE", at("")).catch(() => {});
      driver.kill();
      xvfb.kill();
    },
  };
}

async function openInWebKit(call, at, url, { device }) {
  await call("POST", at("/window/rect"), { width: device.width, height: device.height });
  const keys = (actions) => call("POST", at("/actions"),
                                 { actions: [{ type: "key", id: "keyboard", actions }] });
  const tab = {
    console: [],
    viewport: () => ({ width: device.width, height: device.height }),
    async evaluate(fn, ...args) {
      const value = await call("POST", at("/execute/async"), {
        script: `const done = arguments[arguments.length - 1];
                 Promise.resolve((${fn}).apply(null, Array.from(arguments).slice(0, -1)))
                   .then((value) => done({ value }), (error) => done({ error: String(error) }));`,
        args,
      });
      if (value.error !== undefined) {
        throw new Error(value.error);
      }
      return value.value;
    },
    type: (text) => keys(Array.from(text).flatMap((c) => [{ type: "keyDown", value: c },
                                                         { type: "keyUp", value: c }])),
    press: (key) => keys([{ type: "keyDown", value: webDriverKey(key) },
                          { type: "keyUp", value: webDriverKey(key) }]),
    down: (key) => keys([{ type: "keyDown", value: webDriverKey(key) }]),
    up: (key) => keys([{ type: "keyUp", value: webDriverKey(key) }]),
    async click(selector) {
      const found = await call("POST", at("/element"), { using: "css selector", value: selector });
      await call("POST", at(`/element/${Object.values(found)[0]}/click`), {});
    },
    chord: (modifier, key) => keys([
      { type: "keyDown", value: webDriverKey(modifier) }, { type: "keyDown", value: webDriverKey(key) },
      { type: "keyUp", value: webDriverKey(key) }, { type: "keyUp", value: webDriverKey(modifier) }]),
    async paste(text, modifier = "Control") {
      await copyThroughTheBrowser(tab, text);
      await tab.chord(modifier, "KeyV");
    },
    insertText: (text) => tab.evaluate(insertTextCommand, text),
    async reload() {
      await call("POST", at("/refresh"), {});
      await recordErrors();
    },
    close: () => call("POST", at("/url"), { url: "about:blank" }),
    // What the page asked for, as it recorded it: itself and every resource it loaded.
    requests: async () => [...new Set(await tab.evaluate(addressesInThePage))],
    pageErrors: () => tab.evaluate(() => window.errorsForTheTest ?? []),
  };
  // WebDriver has no events: the page's errors from the moment it is open, kept in the page.
  async function recordErrors() {
    await tab.evaluate(() => {
      window.errorsForTheTest = [];
      window.addEventListener("error", (event) => window.errorsForTheTest.push(String(event.message)));
    });
  }
  await call("POST", at("/url"), { url });
  await recordErrors();
  return tab;
}
