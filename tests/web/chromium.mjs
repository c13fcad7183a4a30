// Debian's chromium, headless, driven by puppeteer-core from the node_modules given (those that
// the web build installed for its tests, or the measuring scripts' own): for the page's tests
// and for measuring the page.
import { createRequire } from "node:module";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

// A browser with a profile of its own, which close() removes. Only as root does it run without
// its sandbox, which refuses to start for root; and it stays off the network, which a closed
// machine would refuse it many times over.
export async function launchChromium(nodeModules, executablePath = "/usr/bin/chromium",
                                     extraArguments = []) {
  const puppeteer = createRequire(join(resolve(nodeModules), "_"))("puppeteer-core");
  const profile = mkdtempSync(join(tmpdir(), "somma-frazioni-chromium-"));
  const asRoot = process.getuid?.() === 0;
  const browser = await puppeteer.launch({
    executablePath,
    headless: true,
    userDataDir: profile,
    args: [...asRoot ? ["--no-sandbox"] : [], "--disable-gpu", "--disable-quic", "--no-first-run",
           "--disable-background-networking", "--disable-component-update", "--disable-sync",
           ...extraArguments],
  });
  return {
    browser,
    async close() {
      await browser.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}
