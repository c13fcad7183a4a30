// Times the worst pair (46327 and 46337, 2146654199) in a browser engine, against the plain loop
// with two remainders a candidate, compiled to WebAssembly the same way and run in the same
// browser (common_denominator_search, built by the bench-web preset):
// - whole runs of that program, `plain` and `program` (the search the program picks: the SIMD
//   variant, or the scalar one where the engine has no SIMD), each in a fresh page, compiling its
//   module included;
// - and, given the web page's folder, the page itself as a pupil meets it: from the Enter that
//   sends "1 46327 1 46337" to the result shown, several sums in each of several pages (the first
//   sum of a page apart from the others), and the time from opening the page from its folder to
//   its first prompt (in Chromium also with the processor slowed four times).
// Medians, and the ratios of the plain loop's median to each.
//
//     cmake --workflow --preset bench-web && cmake --workflow --preset web &&
//         npm ci --ignore-scripts --prefix bench/web &&
//         node bench/web/time_search.mjs build/bench-web build/web/page [--engine=NAME]
//
// NAME is an engine of tests/web/browsers.mjs (Chromium by default; "Chromium without SSE4.1",
// Firefox, WebKit), with the environment that names its programs there (SOMMA_FIREFOX, ...).
// Needs the npm packages of bench/web/package.json (puppeteer-core). A measure, not a test: its
// figures go in the contributors' document.
import { readFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";

import { ENGINES, launch } from "../../tests/web/browsers.mjs";
import { serve } from "../../tests/web/serve.mjs";

const engineName = process.argv.find((argument) => argument.startsWith("--engine="))?.slice(9) ??
  "Chromium";
const engine = ENGINES.find((e) => e.name === engineName && e.program !== null);
const withoutSimd = engine.program.includes("without-simd");
const [buildArgument, pageArgument] = process.argv.slice(2).filter((a) => !a.startsWith("--"));
const build = resolve(buildArgument);
const pageFolder = pageArgument ? resolve(pageArgument) : null;
const source = readFileSync(join(build, withoutSimd ? "common_denominator_search_without_simd.js"
                                                    : "common_denominator_search.js"), "utf8");
const RUNS = 5;
const PAGES = 5;
const SUMS_A_PAGE = 8;
const ANSWER = "2146654199";
const WINDOW = { name: "desktop", width: 1280, height: 800 };
const sleep = (ms) => new Promise((resume) => setTimeout(resume, ms));

async function wholeRun(browser, search) {
  const tab = await browser.open("about:blank", { device: WINDOW, scheme: "light" });
  const run = await tab.evaluate((program, args) => new Promise((finished) => {
    let answer = "";
    const started = performance.now();
    window.Module = {
      arguments: args,
      print: (text) => { answer += text; },
      onExit: () => finished({ milliseconds: performance.now() - started, answer }),
    };
    const script = document.createElement("script");
    script.textContent = program;
    document.head.appendChild(script);
  }), source, [search, "46327", "46337"]);
  await browser.closeTabs();
  if (run.answer.trim() !== ANSWER) {
    throw new Error(`${search} answered ${run.answer}`);
  }
  return run.milliseconds;
}

async function until(tab, condition) {
  while (!(await tab.evaluate(condition))) {
    await sleep(10);
  }
}

// The sums of one page: the time from the Enter to the new result shown, each, timed in the page
// (a key listener and a mutation observer put there by this script, not by the page).
async function sumsInPage(browser, url) {
  const tab = await browser.open(url, { device: WINDOW, scheme: "light" });
  await until(tab, () => document.body.innerText.trimEnd().endsWith("numeratore:"));
  const times = [];
  for (let sum = 0; sum < SUMS_A_PAGE; ++sum) {
    await tab.type("1 46327 1 46337");
    await tab.evaluate((answer) => {
      window.sumTime = null;
      let enter = null;
      document.addEventListener("keydown", (event) => {
        enter = event.key === "Enter" ? performance.now() : enter;
      }, { capture: true, once: true });
      const observer = new MutationObserver((mutations) => {
        if (mutations.some((m) => Array.from(m.addedNodes).some((n) => n.textContent.includes(answer)))) {
          observer.disconnect();
          window.sumTime = performance.now() - enter;
        }
      });
      observer.observe(document.body, { childList: true, subtree: true });
      return new Promise((resume) => requestAnimationFrame(() => resume()));
    }, ANSWER);
    await tab.press("Enter");
    await until(tab, () => window.sumTime !== null);
    times.push(await tab.evaluate(() => window.sumTime));
    await until(tab, () => document.body.innerText.includes("Premi un tasto"));
    await tab.press("KeyK");
    await until(tab, () => !document.body.innerText.includes("Premi un tasto"));
  }
  await browser.closeTabs();
  return times;
}

// From opening the page to its first prompt shown, in a fresh tab; in Chromium, `slowdown` times
// slower (Emulation.setCPUThrottlingRate), as an old tablet or Chromebook runs scripts.
async function firstPrompt(browser, url, slowdown) {
  const opened = Date.now();
  const tab = await browser.open(slowdown === 1 ? url : "about:blank", { device: WINDOW, scheme: "light" });
  if (slowdown !== 1) {
    await tab.chromium.cdp.send("Emulation.setCPUThrottlingRate", { rate: slowdown });
    await tab.chromium.page.goto(url);
  }
  await until(tab, () => document.body.innerText.includes("Inserisci il primo numeratore"));
  const ms = Date.now() - opened;
  await browser.closeTabs();
  return ms;
}

function median(values) {
  return [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
}

const browser = await launch(engine, new URL("node_modules", import.meta.url).pathname);
const server = pageFolder ? await serve(pageFolder) : null;
try {
  const times = { plain: [], program: [] };
  for (let run = 0; run < RUNS; ++run) {
    for (const search of Object.keys(times)) {
      times[search].push(await wholeRun(browser, search));
    }
  }
  const plain = median(times.plain);
  const program = median(times.program);
  console.log(`46327 and 46337 in ${engine.name}:`);
  console.log(`  plain loop, two remainders a candidate, whole runs: ${plain.toFixed(0)} ms ` +
              `(median of ${RUNS})`);
  console.log(`  the program's search (${withoutSimd ? "scalar" : "simd128"}), whole runs: ` +
              `${program.toFixed(1)} ms, ${(plain / program).toFixed(0)}x`);
  if (server) {
    const first = [];
    const later = [];
    for (let page = 0; page < PAGES; ++page) {
      const sums = await sumsInPage(browser, `http://127.0.0.1:${server.port}/`);
      first.push(sums[0]);
      later.push(...sums.slice(1));
    }
    const all = [...first, ...later];
    console.log(`  in the page, from Enter to the result shown, ${all.length} sums in ${PAGES} pages: ` +
                `${median(all).toFixed(1)} ms, ${(plain / median(all)).toFixed(0)}x ` +
                `(a page's first sum ${median(first).toFixed(1)} ms, ${(plain / median(first)).toFixed(0)}x; ` +
                `the others ${median(later).toFixed(1)} ms, ${(plain / median(later)).toFixed(0)}x)`);
    const folder = pathToFileURL(join(pageFolder, "index.html")).href;
    for (const slowdown of engine.kind === "chromium" ? [1, 4] : [1]) {
      const prompts = [];
      for (let page = 0; page < PAGES; ++page) {
        prompts.push(await firstPrompt(browser, folder, slowdown));
      }
      console.log(`  the page from its folder, to its first prompt${slowdown === 1 ? "" : `, ${slowdown} times slower`}: ` +
                  `${median(prompts)} ms (median of ${PAGES} fresh tabs)`);
    }
  }
} finally {
  await browser.close();
  await server?.stop();
}
