// The web page's speed and size, measured in one run against the native
// build: the example car's frame at 640x480 (bench.html against
// BM_Frame/640/480), the race view's throughput at 640x480 and 1280x960
// (frames drawn, panel and canvas included, not held to the display's
// refresh) against native render_frame of the race at the same size
// (BM_RaceFrame, following player 1), and the size of the .wasm and .js.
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
const nativeMs = (filter) => {
  const r = spawnSync(path.join(release, "bench/polysnap_bench"),
    [`--benchmark_filter=${filter}`, "--benchmark_format=json"], { encoding: "utf8" });
  if (r.status !== 0) throw new Error("polysnap_bench failed: " + r.stderr);
  const b = JSON.parse(r.stdout).benchmarks[0];
  if (!b || b.error_occurred) throw new Error(`polysnap_bench: ${filter}: ${b ? b.error_message : "not found"}`);
  return b.real_time / { ns: 1e6, us: 1e3, ms: 1 }[b.time_unit];
};
const nativeFrameMs = () => nativeMs("^BM_Frame/640/480$");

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
const carNativeMs = [];
const webMs = [];
const ratios = [];
for (let i = 0; i < kRuns; ++i) {
  carNativeMs.push(nativeFrameMs());
  webMs.push(await webFrameMs());
  ratios.push(webMs[i] / carNativeMs[i]);
}
// The race view's speed as a share of native render_frame's: 0.5 is half
// as many frames a second.
const raceSizes = [{ w: 640, h: 480, goal: 0.65 }, { w: 1280, h: 960, goal: 0.55 }];
for (const size of raceSizes) {
  const page = await browser.newPage();
  await page.goto(`${server.url}race.html?paused=1&follow=1&size=${size.w}x${size.h}`);
  await page.waitForFunction(() => document.getElementById("view").dataset.frame !== undefined, { timeout: 20000 });
  size.fps = [];
  size.shares = [];
  for (let i = 0; i < kRuns; ++i) {
    const native = nativeMs(`^BM_RaceFrame/w:${size.w}/h:${size.h}/follow:1$`);
    size.fps.push(await page.evaluate(() => window.raceView.benchmark(400)));
    size.shares.push(native / (1000 / size.fps[i]));
  }
  await page.close();
}
await close();
await server.close();

const bytes = ["polysnap.wasm", "polysnap.js"].map((f) => fs.statSync(path.join(siteDir, f)).size);
const total = bytes[0] + bytes[1];
const carRatio = median(ratios);
const line = (ok, text) => console.log(`${ok ? "ok  " : "OVER"} ${text}`);
line(carRatio <= 3, `car frame 640x480: web ${median(webMs).toFixed(3)} ms, native ${median(carNativeMs).toFixed(3)} ms, ` +
  `ratio ${carRatio.toFixed(2)} (median of ${kRuns} pairs, ${Math.min(...ratios).toFixed(2)} to ` +
  `${Math.max(...ratios).toFixed(2)}; limit 3)`);
for (const size of raceSizes) {
  const share = median(size.shares);
  line(share >= size.goal, `race view ${size.w}x${size.h}: ${median(size.fps).toFixed(0)} frames/s, ` +
    `${share.toFixed(2)}x native render_frame (median of ${kRuns} pairs, ${Math.min(...size.shares).toFixed(2)} to ` +
    `${Math.max(...size.shares).toFixed(2)}; at least ${size.goal})`);
}
line(median(raceSizes[0].fps) >= 200, `race view 640x480: ${median(raceSizes[0].fps).toFixed(0)} frames/s (at least 200)`);
line(total <= 400 * 1000, `size: polysnap.wasm ${bytes[0]} + polysnap.js ${bytes[1]} = ${total} bytes (at most 400 KB)`);
