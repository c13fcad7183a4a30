// Times the worst pair (46327 and 46337, 2146654199) in headless Chromium, against the plain loop
// with two remainders a candidate, compiled to WebAssembly the same way and run in the same
// browser (common_denominator_search, built by the bench-web preset):
// - whole runs of that program, `plain` and `program` (the search the program picks, the
//   WebAssembly SIMD variant), each in a fresh page, compiling its module included;
// - and, given the web page's folder, the page itself as a pupil meets it: from the Enter that
//   sends "1 46327 1 46337" to the result shown, several sums in each of several pages (the first
//   sum of a page, which meets the module freshly compiled, apart from the others).
// Medians, and the ratios of the plain loop's median to each.
//
//     cmake --workflow --preset bench-web && cmake --workflow --preset web &&
//         npm ci --prefix bench/web &&
//         node bench/web/time_search.mjs build/bench-web build/web/page [--without-sse4.1]
//
// With --without-sse4.1, in Chromium as on a processor without SSE4.1, whose WebAssembly has no
// SIMD: the search programs and the page's program built without it.
//
// Needs the npm packages of bench/web/package.json (puppeteer-core) and Debian's chromium. A
// measure, not a test: its figures go in the contributors' document.
import { readFileSync } from "node:fs";
import { join, resolve } from "node:path";

import { launchChromium } from "../../tests/web/chromium.mjs";
import { serve } from "../../tests/web/serve.mjs";

const withoutSse41 = process.argv.includes("--without-sse4.1");
const [buildArgument, pageArgument] = process.argv.slice(2).filter((a) => !a.startsWith("--"));
const build = resolve(buildArgument);
const pageFolder = pageArgument ? resolve(pageArgument) : null;
const source = readFileSync(join(build, withoutSse41 ? "common_denominator_search_without_simd.js"
                                                     : "common_denominator_search.js"), "utf8");
const RUNS = 5;
const PAGES = 5;
const SUMS_A_PAGE = 8;
const ANSWER = "2146654199";

async function wholeRun(browser, search) {
  const page = await browser.newPage();
  const run = await page.evaluate((program, args) => new Promise((finished) => {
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
  await page.close();
  if (run.answer.trim() !== ANSWER) {
    throw new Error(`${search} answered ${run.answer}`);
  }
  return run.milliseconds;
}

// The sums of one page: the time from the Enter to the new result shown, each, timed in the page
// (a key listener and a mutation observer put there by this script, not by the page).
async function sumsInPage(browser, url) {
  const page = await browser.newPage();
  await page.goto(url);
  await page.waitForFunction(() => document.body.innerText.trimEnd().endsWith("numeratore:"));
  const times = [];
  for (let sum = 0; sum < SUMS_A_PAGE; ++sum) {
    await page.keyboard.type("1 46327 1 46337");
    const shown = page.evaluate((answer) => new Promise((done) => {
      let enter = null;
      document.addEventListener("keydown", (event) => {
        enter = event.key === "Enter" ? performance.now() : enter;
      }, { capture: true, once: true });
      const observer = new MutationObserver((mutations) => {
        if (mutations.some((m) => Array.from(m.addedNodes).some((n) => n.textContent.includes(answer)))) {
          observer.disconnect();
          done(performance.now() - enter);
        }
      });
      observer.observe(document.body, { childList: true, subtree: true });
    }), ANSWER);
    await page.evaluate(() => new Promise((resume) => requestAnimationFrame(resume)));
    await page.keyboard.press("Enter");
    times.push(await shown);
    await page.waitForFunction(() => document.body.innerText.includes("Premi un tasto"));
    await page.keyboard.press("KeyK");
    await page.waitForFunction(() => !document.body.innerText.includes("Premi un tasto"));
  }
  await page.close();
  return times;
}

function median(values) {
  return [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
}

const chromium = await launchChromium(new URL("node_modules", import.meta.url).pathname,
                                      "/usr/bin/chromium",
                                      withoutSse41 ? ["--js-flags=--no-enable-sse4-1"] : []);
const browser = chromium.browser;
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
  console.log(`46327 and 46337 in ${(await browser.version())}` +
              `${withoutSse41 ? ", without SSE4.1 (no WebAssembly SIMD)" : ""}:`);
  console.log(`  plain loop, two remainders a candidate, whole runs: ${plain.toFixed(0)} ms ` +
              `(median of ${RUNS})`);
  console.log(`  the program's search (${withoutSse41 ? "scalar" : "simd128"}), whole runs: ${program.toFixed(1)} ms, ` +
              `${(plain / program).toFixed(0)}x`);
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
  }
} finally {
  await chromium.close();
  await server?.stop();
}
