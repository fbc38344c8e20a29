// polyscene's MP4 and WebM videos played in headless Chromium: each plays
// to its end, at the size drawn, lasting its frames at the rate asked.
//   node video_playback_test.mjs <directory of polyscene>
import fs from "node:fs";
import path from "node:path";
import { copyExampleRace, expect, runCases, runNative, scratchDir, sourceDir, startBrowser, startServer } from "./harness.mjs";

const [binDir] = process.argv.slice(2).map((p) => path.resolve(p));
const work = scratchDir();
const raceDir = path.join(work, "race");
copyExampleRace(raceDir);
const frames = Math.floor((fs.statSync(path.join(raceDir, "race1/ALPHA.BIN")).size - 3) / 1120) + 1;

// name | polyscene options | frames | seconds it must last
const videos = [
  ["race.mp4", ["--frames", "0:"], frames, frames / 20],
  ["race.webm", ["--frames", "0:"], frames, frames / 20],
  // A range, slowed: 40 frames at 10 a second.
  ["slow.mp4", ["--frames", "20:59", "--speed", "0.5"], 40, 4],
  ["fast.webm", ["--frames", "20:59", "--speed", "4"], 40, 0.5],
];
const page = "<!doctype html><title>playback</title><body></body>";
const pagePath = path.join(work, "play.html");
fs.writeFileSync(pagePath, page);
const served = { "/play.html": pagePath };
for (const [name, options] of videos) {
  runNative(path.join(binDir, "polyscene"),
    [...options, "--follow", "1", "--size", "160x120", "-o", name, "race1", "scenery1.lib", "scenery2.lib"], raceDir);
  served["/" + name] = path.join(raceDir, name);
}

const server = await startServer(work, served);
const { browser, close } = await startBrowser();
const tab = await browser.newPage();
await tab.goto(`${server.url}play.html`);

const ok = await runCases(videos.map(([name, options, count, seconds]) => [
  `${name} (${options.join(" ")}) plays to its end, ${count} frames lasting ${seconds} s`, async () => {
    // Played faster than drawn, which leaves the video's own times alone.
    const got = await tab.evaluate(async (url) => {
      const video = document.createElement("video");
      video.muted = true;
      document.body.replaceChildren(video);
      const ended = new Promise((ok, fail) => {
        video.onended = ok;
        video.onerror = () => fail(new Error(`cannot play: ${video.error && video.error.message}`));
      });
      video.src = url;
      await new Promise((ok, fail) => {
        video.onloadedmetadata = ok;
        video.onerror = () => fail(new Error(`cannot load: ${video.error && video.error.message}`));
      });
      video.playbackRate = 4;
      await video.play();
      await ended;
      const quality = video.getVideoPlaybackQuality();
      return { duration: video.duration, at: video.currentTime, width: video.videoWidth, height: video.videoHeight,
        decoded: quality.totalVideoFrames };
    }, server.url + name);
    expect(got.width === 160 && got.height === 120, `${name}: ${got.width}x${got.height}, want 160x120`);
    // Within one frame's time.
    const frame = seconds / count;
    expect(Math.abs(got.duration - seconds) < frame / 2, `${name}: lasts ${got.duration} s, want ${seconds} s`);
    expect(Math.abs(got.at - got.duration) < frame, `${name}: ended at ${got.at} s of ${got.duration} s`);
    expect(got.decoded === count, `${name}: ${got.decoded} frames decoded, want ${count}`);
  }]));

await close();
await server.close();
fs.rmSync(work, { recursive: true, force: true });
process.exit(ok ? 0 : 1);
