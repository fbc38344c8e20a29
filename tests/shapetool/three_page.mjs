// A page of three.js modules (node_modules/three, "three" in its import map)
// in headless Chromium, for the shapetool tests: the page is written to
// `dir`, served with `files` (address -> path), and ready once it sets
// window.ready. Errors the page throws land in `problems`.
import fs from "node:fs";
import path from "node:path";
import { sourceDir, startBrowser, startServer } from "../web/harness.mjs";

export async function openThreePage(dir, html, files) {
  const pagePath = path.join(dir, "three.html");
  fs.writeFileSync(pagePath, html);
  const server = await startServer(path.join(sourceDir, "node_modules/three"), { "/three.html": pagePath, ...files });
  const { browser, close } = await startBrowser();
  const tab = await browser.newPage();
  const problems = [];
  tab.on("pageerror", (e) => problems.push(e.message));
  await tab.goto(`${server.url}three.html`);
  await tab.waitForFunction(() => window.ready === true, { timeout: 20000 });
  return {
    tab,
    problems,
    close: async () => {
      await close();
      await server.close();
    },
  };
}
