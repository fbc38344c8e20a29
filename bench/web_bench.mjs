// The web page's speed and size, measured in one run against the native
// build: the example car's frame at 640x480 (bench.html against
// BM_Frame/640/480), the race view's throughput at 640x480 (frames drawn,
// panel and canvas included, not held to the display's refresh), and the
// size of the .wasm and .js.
//   node bench/web_bench.mjs [build/release]
// Needs the web preset's site in build/web and the release build's benchmarks.
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { siteDir, sourceDir, startBrowser, startServer } from "../tests/web/harness.mjs";

const release = path.resolve(process.argv[2] || path.join(sourceDir, "build/release"));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const kRuns = 5;

// Native and web runs alternate, so that a busy machine slows both alike;
// the ratio is the median of the pairs'.
const nativeFrameMs = () => {
  const r = spawnSync(path.join(release, "bench/polysnap_bench"),
    ["--benchmark_filter=^BM_Frame/640/480$", "--benchmark_format=json"], { encoding: "utf8" });
  if (r.status !== 0) throw new Error("polysnap_bench failed: " + r.stderr);
  return JSON.parse(r.stdout).benchmarks[0].real_time / 1000;
};

const server = await startServer();
const { browser, close } = await startBrowser();
const webFrameMs = async () => {
  const page = await browser.newPage();
  await page.goto(`${server.url}bench.html?frames=2000`);
  await page.waitForFunction(() => document.getElementById("result").textContent !== "running" ||
    !document.getElementById("error").hidden, { timeout: 60000 });
  const text = await page.$eval("#result", (e) => e.textContent);
  if (text === "running") throw new Error(await page.$eval("#error", (e) => e.textContent));
  await page.close();
  return JSON.parse(text).meanMs;
};
const nativeMs = [];
const webMs = [];
const ratios = [];
for (let i = 0; i < kRuns; ++i) {
  nativeMs.push(nativeFrameMs());
  webMs.push(await webFrameMs());
  ratios.push(webMs[i] / nativeMs[i]);
}
const raceFps = [];
const page = await browser.newPage();
await page.goto(`${server.url}race.html?paused=1&follow=1&size=640x480`);
await page.waitForFunction(() => document.getElementById("view").dataset.frame !== undefined, { timeout: 20000 });
for (let i = 0; i < kRuns; ++i) raceFps.push(await page.evaluate(() => window.raceView.benchmark(400)));
await page.close();
await close();
await server.close();

const bytes = ["polysnap.wasm", "polysnap.js"].map((f) => fs.statSync(path.join(siteDir, f)).size);
const total = bytes[0] + bytes[1];
const carRatio = median(ratios);
const line = (ok, text) => console.log(`${ok ? "ok  " : "OVER"} ${text}`);
line(carRatio <= 3, `car frame 640x480: web ${median(webMs).toFixed(3)} ms, native ${median(nativeMs).toFixed(3)} ms, ` +
  `ratio ${carRatio.toFixed(2)} (median of ${kRuns} pairs, ${Math.min(...ratios).toFixed(2)} to ` +
  `${Math.max(...ratios).toFixed(2)}; limit 3)`);
line(median(raceFps) >= 200, `race view 640x480: ${median(raceFps).toFixed(0)} frames/s (at least 200)`);
line(total <= 400 * 1000, `size: polysnap.wasm ${bytes[0]} + polysnap.js ${bytes[1]} = ${total} bytes (at most 400 KB)`);
