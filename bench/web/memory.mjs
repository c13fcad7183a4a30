// The web page through a school day: 400 sums in one page, from a web server on 127.0.0.1, and the
// page's memory after 50 of them and after 400: the renderer process's resident and private
// memory (Linux's /proc), the JavaScript heap and the DOM nodes (Chromium's own counts), each
// after a garbage collection.
//
//     cmake --workflow --preset web && npm ci --ignore-scripts --prefix bench/web &&
//         node bench/web/memory.mjs build/web/page
//
// Needs the npm packages of bench/web/package.json (puppeteer-core) and Debian's chromium, on
// Linux. A measure, not a test: its figures go in the contributors' document.
import { readdirSync, readFileSync } from "node:fs";
import { resolve } from "node:path";

import { launchChromium } from "../../tests/web/chromium.mjs";
import { serve } from "../../tests/web/serve.mjs";

const folder = resolve(process.argv[2]);
const nodeModules = new URL("node_modules", import.meta.url).pathname;
const CHECKPOINTS = [50, 400];
const RESULT = "La somma delle frazioni inserite \u00e8: 5/6";

// The browser's renderer processes, by their command lines.
function rendererProcesses() {
  const renderers = [];
  for (const pid of readdirSync("/proc").filter((name) => /^\d+$/.test(name))) {
    try {
      const command = readFileSync(`/proc/${pid}/cmdline`, "utf8");
      if (command.includes("--type=renderer") && command.includes("somma-frazioni-chromium-")) {
        renderers.push(Number(pid));
      }
    } catch {
      // gone meanwhile
    }
  }
  return renderers;
}

function kibOf(pid, field) {
  const line = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8").split("\n")
    .filter((entry) => entry.startsWith(`${field}:`));
  return line.reduce((sum, entry) => sum + Number(entry.match(/(\d+) kB/)[1]), 0);
}

const MIB = 1024;
const server = await serve(folder);
const chromium = await launchChromium(nodeModules);
try {
  const before = new Set(rendererProcesses());
  const page = await chromium.browser.newPage();
  await page.goto(`http://127.0.0.1:${server.port}/`);
  const renderer = rendererProcesses().find((pid) => !before.has(pid));
  const cdp = await page.createCDPSession();
  await cdp.send("HeapProfiler.enable");
  const shown = () => page.evaluate(() => document.body.innerText);
  const waitFor = async (predicate) => {
    while (!predicate(await shown())) {
      await new Promise((resume) => setTimeout(resume, 5));
    }
  };
  await waitFor((text) => text.trimEnd().endsWith("Inserisci il primo numeratore:"));
  const started = Date.now();
  for (let run = 1; run <= CHECKPOINTS.at(-1); ++run) {
    await page.keyboard.type("1 2 1 3");
    await page.keyboard.press("Enter");
    await waitFor((text) => text.includes("Premi un tasto"));
    await page.keyboard.press("KeyK");
    await waitFor((text) => !text.includes("Premi un tasto"));
    if (CHECKPOINTS.includes(run)) {
      await cdp.send("HeapProfiler.collectGarbage");
      await new Promise((resume) => setTimeout(resume, 500));
      await cdp.send("HeapProfiler.collectGarbage");
      const metrics = await page.metrics();
      const results = (await shown()).split(RESULT).length - 1;
      console.log(`after ${run} runs: renderer ${(kibOf(renderer, "Rss") / MIB).toFixed(1)} MiB ` +
                  `resident, ${((kibOf(renderer, "Private_Dirty") + kibOf(renderer, "Private_Clean")) / MIB).toFixed(1)} MiB private; ` +
                  `JS heap ${(metrics.JSHeapUsedSize / 2 ** 20).toFixed(1)} MiB; ` +
                  `${metrics.Nodes} DOM nodes; ${results} results in the log ` +
                  `(${((Date.now() - started) / run).toFixed(0)} ms a run)`);
    }
  }
} finally {
  await chromium.close();
  await server.stop();
}
