// Lighthouse 12 on the web page, as a phone on a slow network sees it (Lighthouse's own mobile
// settings: a mid-range phone, slow 4G, simulated), from a web server on 127.0.0.1: three runs,
// each in a fresh browser, and the median of each category's score, with the timings behind the
// performance score.
//
//     cmake --workflow --preset web && npm ci --ignore-scripts --prefix bench/web &&
//         node bench/web/lighthouse.mjs build/web/page
//
// Needs the npm packages of bench/web/package.json (Lighthouse, puppeteer-core) and Debian's
// chromium. Lighthouse's trace engine asks for two packages by the dist-tag `latest`, which moves
// on: the lock would then no longer satisfy it, and `npm ci` would refuse to install. The
// `overrides` of package.json hold them at the lock's versions. No package's install scripts are
// run (--ignore-scripts): none is needed to measure. A measure, not a test: its figures go in the contributors' document.
import lighthouse from "lighthouse";
import { resolve } from "node:path";

import { launchChromium } from "../../tests/web/chromium.mjs";
import { serve } from "../../tests/web/serve.mjs";

const RUNS = 3;
const folder = resolve(process.argv[2]);
const nodeModules = new URL("node_modules", import.meta.url).pathname;
const CATEGORIES = ["performance", "accessibility", "best-practices", "seo"];
// Lighthouse reads the site's robots.txt with a fetch from inside the page, which the page's own
// policy refuses (connect-src 'none'): the audit would fail on the page's policy, and it judges
// the school's site, whose root holds its robots.txt, not the page's folder.
const SKIPPED = ["robots-txt"];
const TIMINGS = ["first-contentful-paint", "largest-contentful-paint", "total-blocking-time",
                 "cumulative-layout-shift", "speed-index"];

function median(values) {
  return [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
}

const server = await serve(folder);
const runs = [];
try {
  for (let run = 0; run < RUNS; ++run) {
    const chromium = await launchChromium(nodeModules);
    try {
      const page = await chromium.browser.newPage();
      const { lhr } = await lighthouse(`http://127.0.0.1:${server.port}/`,
                                       { logLevel: "error", onlyCategories: CATEGORIES, skipAudits: SKIPPED },
                                       undefined, page);
      runs.push(lhr);
      const requested = lhr.audits["network-requests"].details.items.map((item) => item.url);
      console.log(`run ${run + 1}: performance ${Math.round(lhr.categories.performance.score * 100)}, ` +
                  `first contentful paint ${lhr.audits["first-contentful-paint"].displayValue}, ` +
                  `${requested.length} requests`);
    } finally {
      await chromium.close();
    }
  }
} finally {
  await server.stop();
}

const last = runs.at(-1);
console.log(`Lighthouse ${last.lighthouseVersion}, ${last.environment.hostUserAgent.match(/Chrome\/\S+/)}, ` +
            `mobile, median of ${RUNS} runs:`);
for (const category of CATEGORIES) {
  console.log(`  ${category}: ${Math.round(median(runs.map((lhr) => lhr.categories[category].score)) * 100)}`);
}
for (const timing of TIMINGS) {
  const value = median(runs.map((lhr) => lhr.audits[timing].numericValue));
  const unit = timing === "cumulative-layout-shift" ? "" : " ms";
  console.log(`  ${timing}: ${timing === "cumulative-layout-shift" ? value.toFixed(3) : value.toFixed(0)}${unit}`);
}
for (const audit of Object.values(last.audits)) {
  if (audit.score !== null && audit.score < 0.9 && audit.scoreDisplayMode !== "informative") {
    console.log(`  below 90: ${audit.id} (${audit.displayValue ?? audit.score})`);
  }
}
