// Times the worst pair (46327 and 46337, 2146654199) in headless Chromium: the program's search,
// which picks the WebAssembly SIMD variant there, against the plain loop with two remainders a
// candidate, both compiled to WebAssembly the same way, in common_denominator_search (built by
// the bench-web preset). Whole runs in a fresh page each, compiling the module included; the
// median of five of each, and their ratio.
//
//     cmake --workflow --preset bench-web && npm ci --prefix bench/web &&
//         node bench/web/time_search.mjs build/bench-web
//
// Needs the npm packages of bench/web/package.json (puppeteer-core) and Debian's chromium.
import { readFileSync } from "node:fs";
import { join, resolve } from "node:path";

import { launchChromium } from "../../tests/web/chromium.mjs";

const build = resolve(process.argv[2]);
const source = readFileSync(join(build, "common_denominator_search.js"), "utf8");
const RUNS = 5;

async function time(browser, search) {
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
  if (run.answer.trim() !== "2146654199") {
    throw new Error(`${search} answered ${run.answer}`);
  }
  return run.milliseconds;
}

function median(values) {
  return [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
}

const chromium = await launchChromium(new URL("node_modules", import.meta.url).pathname);
const browser = chromium.browser;
try {
  const times = { plain: [], program: [] };
  for (let run = 0; run < RUNS; ++run) {
    for (const search of Object.keys(times)) {
      times[search].push(await time(browser, search));
    }
  }
  const plain = median(times.plain);
  const program = median(times.program);
  console.log(`46327 and 46337 in ${(await browser.version())}, median of ${RUNS} runs each:`);
  console.log(`  plain loop, two remainders a candidate: ${plain.toFixed(0)} ms`);
  console.log(`  the program's search (simd128):          ${program.toFixed(1)} ms`);
  console.log(`  ratio: ${(plain / program).toFixed(0)}x`);
} finally {
  await chromium.close();
}
