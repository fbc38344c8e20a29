// The race view in headless Chromium against polyscene's own pictures.
//   node race_view_test.mjs <directory of polyscene> [screenshot directory]
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import {
  canvasPixels, comparePixels, copyExampleRace, downloaded, errorText, expect, openView, probeVideo, readPng, readTga, runCases, runNative,
  scratchDir, sourceDir, startBrowser, startServer,
} from "./harness.mjs";
import { centralRecord, zipBytes } from "./fixtures.mjs";

const [binDir, screenshots] = process.argv.slice(2).map((p) => path.resolve(p));
const work = scratchDir();
const raceDir = path.join(work, "race");
copyExampleRace(raceDir);
const libraries = ["scenery1.lib", "scenery2.lib"];
let pictures = 0;
const polyscene = (options) => {
  const out = `scene${++pictures}.tga`;
  // The canvas shows the picture composited on the sky, as polyscene writes a still given it.
  const sky = options.includes("--background") ? [] : ["--background", "87CEEB"];
  runNative(path.join(binDir, "polyscene"), [...sky, ...options, "-o", out, "race1", ...libraries], raceDir);
  return readTga(path.join(raceDir, out));
};
// What polyscene says when it refuses these options, without its name and
// "(try --help)".
const polysceneRefusal = (options) => {
  const r = spawnSync(path.join(binDir, "polyscene"), [...options, "race1", ...libraries], { cwd: raceDir, encoding: "utf8" });
  const said = /^polyscene: ([^]*) \(try --help\)\n$/.exec(r.stderr);
  if (r.status !== 1 || !said) throw new Error(`polyscene ${options.join(" ")}: status ${r.status}: ${r.stderr}`);
  return said[1];
};
const lastFrame = Math.floor((fs.statSync(path.join(raceDir, "race1/ALPHA.BIN")).size - 3) / 1120);

// The panel's seek rule: (x - 24) / scale rounded half to even, at most the
// last frame, with scale = (W - 48) / last frame.
function seekFrame(x, width, last) {
  const v = (x - 24) / ((width - 48) / last);
  const f = Math.floor(v);
  const rounded = v - f > 0.5 || (v - f === 0.5 && f % 2 !== 0) ? f + 1 : f;
  return Math.min(rounded, last);
}

// Downloads of this page go to a folder of their own, returned.
const downloadsOf = async (page) => {
  const dir = fs.mkdtempSync(path.join(work, "downloads-"));
  const cdp = await page.createCDPSession();
  await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: dir });
  return dir;
};

const server = await startServer();
const { browser, close } = await startBrowser();
const same = async (page, options, drawsAbove = -1) => {
  const shown = await canvasPixels(page, drawsAbove);
  const diff = comparePixels(shown, polyscene(options), true);
  expect(diff === "", `against polyscene ${options.join(" ")}: ${diff}`);
  return shown;
};
// Each picture drawn from now on until one equals polyscene's (the state
// line over it ends by itself); the last difference when none does.
const untilSame = async (page, options) => {
  const want = polyscene(options);
  let diff = "";
  for (let tries = 0; tries < 40; ++tries) {
    const draws = await page.$eval("#view", (c) => Number(c.dataset.draws));
    diff = comparePixels(await canvasPixels(page), want, true);
    if (diff === "") return;
    await page.waitForFunction((d) => Number(document.getElementById("view").dataset.draws) > d, { timeout: 5000 }, draws);
  }
  expect(false, `never against polyscene ${options.join(" ")}: ${diff}`);
};
// Every file under a folder, as paths relative to it (readdirSync's own
// recursive listing came only in Node 18.17).
const filesUnder = (dir, prefix = "") =>
  fs.readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
    (e.isDirectory() ? filesUnder(path.join(dir, e.name), prefix + e.name + "/") : e.isFile() ? [prefix + e.name] : []));
const raceFiles = (skip) =>
  filesUnder(raceDir)
    .filter((f) => !f.endsWith(".tga") && !skip.test(f))
    .map((f) => ({ path: "myrace/" + f, bytes: fs.readFileSync(path.join(raceDir, f)) }));
// polyscene's picture of the race those files make.
const polysceneOf = (files, options) => {
  const dir = fs.mkdtempSync(path.join(work, "race-"));
  for (const f of files) {
    fs.mkdirSync(path.dirname(path.join(dir, f.path)), { recursive: true });
    fs.writeFileSync(path.join(dir, f.path), f.bytes);
  }
  runNative(path.join(binDir, "polyscene"), ["--background", "87CEEB", ...options, "-o", "scene.tga", "race1", ...libraries], path.join(dir, "myrace"));
  return readTga(path.join(dir, "myrace/scene.tga"));
};

const ok = await runCases([
  ["a paused view equals polyscene's picture at the same frame, camera and size", async () => {
    for (const [query, options] of [
      ["frame=30&follow=1&paused=1", ["--frame", "30", "--follow", "1"]],
      ["frame=60&follow=2&view=3&size=320x240&paused=1", ["--frame", "60", "--follow", "2", "--view", "3", "--size", "320x240"]],
      ["frame=12&camera=7,1,4.5,-0.75,-0.35&panel=0&paused=1", ["--frame", "12", "--camera", "7,1,4.5,-0.75,-0.35", "--no-panel"]],
      ["frame=5&follow=0&paused=1", ["--frame", "5"]],
      // The key made the address's colour, today's look with FF00FF.
      ["frame=40&follow=1&paused=1&background=%23204060", ["--frame", "40", "--follow", "1", "--background", "204060"]],
      ["frame=40&follow=1&paused=1&background=ff00FF", ["--frame", "40", "--follow", "1", "--background", "FF00FF"]],
      // A width past the swizzle's whole steps: the last pixels of each row.
      ["frame=20&follow=1&size=203x151&paused=1", ["--frame", "20", "--follow", "1", "--size", "203x151"]],
    ]) {
      const page = await openView(browser, `${server.url}race.html?${query}`);
      const shown = await same(page, options);
      expect(shown.frame === Number(options[1]), `${query}: data-frame ${shown.frame}`);
      expect(shown.draws === 1, `${query}: ${shown.draws} pictures drawn to show one`);
      await page.close();
    }
    if (screenshots) {
      const page = await openView(browser, `${server.url}race.html?frame=60&follow=1&paused=1`);
      await page.setViewport({ width: 1000, height: 760 });
      await canvasPixels(page);
      await page.screenshot({ path: path.join(screenshots, "web_race_view.png") });
      await page.close();
    }
  }],

  ["a click on the seek bar shows the frame the panel's rule gives, cars and knob together", async () => {
    const page = await openView(browser, `${server.url}race.html?frame=30&follow=1&paused=1`);
    const before = await canvasPixels(page);
    const box = await (await page.$("#view")).boundingBox();
    // A left press with a right click in the same frame reads as both
    // buttons, as in polyview: no seek.
    const mouse = (events) => page.evaluate((list) => {
      const c = document.getElementById("view");
      const b = c.getBoundingClientRect();
      for (const [type, button, buttons] of list) {
        c.dispatchEvent(new MouseEvent(type, { clientX: b.left + 200.5, clientY: b.top + 24.5, button, buttons, bubbles: true }));
      }
    }, events);
    await mouse([["mousedown", 0, 1], ["mousedown", 2, 3], ["mouseup", 2, 1]]);
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    await mouse([["mouseup", 0, 0]]);
    const held = await page.$eval("#view", (c) => Number(c.dataset.draws));
    await page.keyboard.press("ArrowRight");
    await same(page, ["--frame", "31", "--follow", "1"], held);
    expect(seekFrame(200, 640, lastFrame) !== 31, "x 200 seeks to 31: the case shows nothing");
    for (const x of [100, 371, 24, 616]) {
      const want = seekFrame(x, 640, lastFrame);
      const draws = await page.$eval("#view", (c) => Number(c.dataset.draws));
      await page.mouse.click(box.x + x + 0.5, box.y + 24 + 0.5);
      await page.waitForFunction((f) => document.getElementById("view").dataset.frame === String(f), { timeout: 5000 }, want);
      await page.mouse.move(box.x + x + 0.5, box.y + 300);
      await same(page, ["--frame", String(want), "--follow", "1"], draws);
    }
    expect(before.frame === 30, `started at ${before.frame}`);
    await page.close();
  }],

  ["polyview's keys: frames, views, players and the free camera", async () => {
    const page = await openView(browser, `${server.url}race.html?frame=30&follow=1&paused=1&overlay=0`);
    await page.focus("#view");
    const frameAfter = async (key, want) => {
      await page.keyboard.press(key);
      await page.waitForFunction((f) => document.getElementById("view").dataset.frame === String(f), { timeout: 5000 }, want);
    };
    await frameAfter("ArrowRight", 31);
    await frameAfter("ArrowLeft", 30);
    await frameAfter("End", lastFrame);
    await frameAfter("Home", 0);
    await frameAfter("PageUp", Math.min(200, lastFrame));
    await frameAfter("PageDown", 0);
    await frameAfter("ArrowRight", 1);
    const redrawnAfter = async (key) => {
      const draws = await page.$eval("#view", (c) => Number(c.dataset.draws));
      await page.keyboard.press(key);
      await page.waitForFunction((d) => Number(document.getElementById("view").dataset.draws) > d, {}, draws);
    };
    await redrawnAfter("F3");
    await redrawnAfter("Tab");
    await same(page, ["--frame", "1", "--view", "3", "--follow", "2"]);
    expect(await page.evaluate(() => document.activeElement.id) === "view", "Tab moved the focus off the canvas");
    for (const [key, want] of [["+", "2x"], ["+", "4x"], ["-", "2x"], ["-", "1x"], ["-", "0.5x"], ["-", "0.25x"]]) {
      await redrawnAfter(key);
      const text = await page.$eval("#status", (e) => e.textContent);
      expect(text.includes(` ${want},`), `after ${key}: status "${text}"`);
    }
    const following = await canvasPixels(page);
    await redrawnAfter("F5");
    await redrawnAfter("w");
    const free = await canvasPixels(page);
    expect(free.data.some((v, i) => v !== following.data[i]), "the free camera did not move");
    await page.close();
  }],

  ["W, A and D move the free camera as polyview does, with the native build's sin and cos", async () => {
    // The engine's (correctly rounded) sin and cos of this yaw. fdlibm's
    // (Node's Math.sin, some browsers') miss them by the last bit, so a page
    // moving the camera itself could drift from polyview there.
    const yaw = -0.772;
    const [sin, cos] = [-0.6975696667393515, 0.7165169642410082];
    const start = [0, 0, 4.5, yaw, -0.35];
    const keys = { w: [0.25, 0], a: [0, -0.25], d: [0, 0.25] };
    const presses = ["w", "w", "a", "d", "d", "d"];
    // polyview's step, forward and right along the yaw.
    const move = (c, s, k, [forward, right]) =>
      [c[0] + (forward * -s + right * k), c[1] + (forward * k + right * s), c[2], c[3], c[4]];
    let want = start;
    let browserMath = start;
    for (const key of presses) {
      want = move(want, sin, cos, keys[key]);
      browserMath = move(browserMath, Math.sin(yaw), Math.cos(yaw), keys[key]);
    }
    expect(want.some((v, i) => v !== browserMath[i]), "Node's Math.sin and Math.cos agree at this yaw: the case shows nothing");
    const page = await openView(browser, `${server.url}race.html?frame=30&camera=${start.join(",")}&paused=1`);
    await page.focus("#view");
    let draws = 0;
    for (const key of presses) {
      draws = await page.$eval("#view", (c) => Number(c.dataset.draws));
      await page.keyboard.press(key);
      await page.waitForFunction((d) => Number(document.getElementById("view").dataset.draws) > d, {}, draws);
    }
    const shown = await page.evaluate(() => window.raceView.camera());
    expect(shown.every((v, i) => v === want[i]), `camera ${shown}, want ${want}`);
    await same(page, ["--frame", "30", "--camera", want.join(",")], draws);
    await page.close();
  }],

  ["every example frame, and random free cameras, look the same as in the native build", async () => {
    runNative(path.join(binDir, "polyscene"),
      ["--frames", `0:${lastFrame}`, "--follow", "1", "--size", "160x120", "--background", "87CEEB", "-o", "all.tga", "race1", ...libraries], raceDir);
    const page = await openView(browser, `${server.url}race.html?frame=0&follow=1&size=160x120&paused=1`);
    await page.focus("#view");
    for (let f = 0; f <= lastFrame; ++f) {
      if (f > 0) await page.keyboard.press("ArrowRight");
      await page.waitForFunction((want) => document.getElementById("view").dataset.frame === String(want), {}, f);
      const diff = comparePixels(await canvasPixels(page), readTga(path.join(raceDir, `all_${String(f).padStart(5, "0")}.tga`)), true);
      expect(diff === "", `frame ${f}: ${diff}`);
    }
    await page.close();
    let seed = 12345;
    const random = (lo, hi) => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return lo + ((hi - lo) * seed) / 2147483648;
    };
    for (let i = 0; i < 6; ++i) {
      const camera = [random(0, 14), random(0, 14), random(0.3, 6), random(-Math.PI, Math.PI), random(-0.8, 0.2)].join(",");
      const frame = Math.floor(random(0, lastFrame));
      const view = await openView(browser, `${server.url}race.html?frame=${frame}&camera=${camera}&size=200x150&paused=1`);
      await same(view, ["--frame", String(frame), "--camera", camera, "--size", "200x150"]);
      await view.close();
    }
  }],

  ["a race dropped on the page as loose files plays, the race directory being where its replays are", async () => {
    const flat = path.join(work, "flat");
    fs.mkdirSync(flat);
    // Without players.cfg: the caption then names the player by its file, which tells this race from the shipped one.
    const files = raceFiles(/\.tga$|players\.cfg$/).map((f) => ({ name: path.basename(f.path), bytes: f.bytes }));
    for (const f of files) fs.writeFileSync(path.join(flat, f.name), f.bytes);
    runNative(path.join(binDir, "polyscene"), ["--frame", "0", "--follow", "1", "--background", "87CEEB", "-o", "flat.tga", ".", ...libraries], flat);
    const page = await openView(browser, `${server.url}race.html?paused=1`);
    const before = await page.$eval("#view", (c) => Number(c.dataset.draws));
    await page.evaluate((list) => {
      const transfer = new DataTransfer();
      for (const { name, base64 } of list) {
        transfer.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name));
      }
      window.dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, files.map((f) => ({ name: f.name, base64: f.bytes.toString("base64") })));
    const diff = comparePixels(await canvasPixels(page, before), readTga(path.join(flat, "flat.tga")), true);
    expect(diff === "", diff);
    await page.close();
  }],

  ["playing follows the wall clock at 20 frames a second, from the key that starts it", async () => {
    // Times from the page's own clock, which the view runs on: the frame it
    // stops at is bounded by the times around the two presses.
    const page = await openView(browser, `${server.url}race.html?frame=0&follow=1&paused=1`);
    await page.focus("#view");
    const now = () => page.evaluate(() => performance.now());
    const frameIs = (test) => page.waitForFunction(test, { polling: "raf", timeout: 20000 })
      .then((handle) => handle.jsonValue());
    const playSent = await now();
    await page.keyboard.press(" ");
    const moving = await frameIs(() => document.getElementById("view").dataset.frame !== "0" && performance.now());
    // Long enough that a wrong rate cannot hide in the slack of the bounds.
    await frameIs(() => Number(document.getElementById("view").dataset.frame) >= 40);
    const pauseSent = await now();
    await page.keyboard.press(" ");
    const stilled = await frameIs(() => document.getElementById("status").textContent.startsWith("paused") &&
      performance.now());
    const frame = await page.$eval("#view", (c) => Number(c.dataset.frame));
    const low = Math.floor((20 * (pauseSent - moving)) / 1000);
    const high = Math.floor((20 * (stilled - playSent)) / 1000);
    expect(frame >= low && frame <= high, `paused at frame ${frame}; 20 frames a second from the presses give ${low} to ${high}`);
    await page.close();
  }],

  ["a race picked as a zip plays, without a track or players as polyscene draws it; a bad one, or a page too large, says so on the page", async () => {
    const full = path.join(work, "myrace.zip");
    fs.writeFileSync(full, zipBytes(raceFiles(/^$/)));
    const trackless = raceFiles(/\.trk$/i);
    const noTrack = path.join(work, "notrack.zip");
    fs.writeFileSync(noTrack, zipBytes(trackless));
    // The race directory is then the track's folder.
    const playerless = raceFiles(/\.rpl$/i);
    const noPlayers = path.join(work, "noplayers.zip");
    fs.writeFileSync(noPlayers, zipBytes(playerless));
    const page = await openView(browser, `${server.url}race.html?frame=30&follow=2&paused=1`);
    const draws = await page.$eval("#view", (c) => Number(c.dataset.draws));
    await (await page.$("#pick-zip")).uploadFile(full);
    await same(page, ["--frame", "0", "--follow", "2"], draws);
    expect(await errorText(page) === "", `error line: ${await errorText(page)}`);
    // Refused before the engine is touched: the race shown plays on, drawn again.
    const notes = path.join(work, "notes.zip");
    fs.writeFileSync(notes, zipBytes([{ path: "notes.txt", bytes: Buffer.from("no race\n") }]));
    const shown = await page.$eval("#view", (c) => Number(c.dataset.draws));
    await (await page.$("#pick-zip")).uploadFile(notes);
    await page.waitForFunction(() => !document.getElementById("error").hidden, { timeout: 10000 });
    expect(/no race here/.test(await errorText(page)), `error line "${await errorText(page)}"`);
    await same(page, ["--frame", "0", "--follow", "2"], shown);
    // The view followed player 2: kept with a race that has one, and
    // polyscene's free view without players.
    for (const [zip, files, options] of [
      [noTrack, trackless, ["--frame", "0", "--follow", "2"]],
      [noPlayers, playerless, ["--frame", "0"]],
    ]) {
      const before = await page.$eval("#view", (c) => Number(c.dataset.draws));
      await (await page.$("#pick-zip")).uploadFile(zip);
      const diff = comparePixels(await canvasPixels(page, before), polysceneOf(files, options), true);
      expect(diff === "", `${path.basename(zip)}: ${diff}`);
      expect(await errorText(page) === "", `${path.basename(zip)}: error line "${await errorText(page)}"`);
    }
    // Cut short, with its directory pointing past the end, or lying about
    // sizes: refused in words, before a hostile one is inflated.
    const bytes = fs.readFileSync(full);
    const hostile = (entries, patch) => {
      const zip = zipBytes(entries);
      patch(zip);
      return zip;
    };
    const zeros = [{ path: "r/a.trk", bytes: Buffer.alloc(100000) }, { path: "r/b.trk", bytes: Buffer.alloc(10) }];
    const kMiB = 1 << 20;
    const declare = (sizes) => (zip) => sizes.forEach((size, k) => zip.writeUInt32LE(size, centralRecord(zip, k) + 24));
    for (const [name, cut, want] of [
      ["start.zip", bytes.subarray(0, 10), /not a zip file/],
      ["half.zip", bytes.subarray(0, bytes.length >> 1), /not a zip file/],
      ["hollow.zip", Buffer.concat([bytes.subarray(0, 100), bytes.subarray(bytes.length - 22)]), /damaged zip file/],
      ["swells.zip", hostile(zeros, declare([1000])), /damaged zip file: r\/a\.trk holds more than it declares/],
      ["shares.zip", hostile(zeros, (zip) => zip.writeUInt32LE(0, centralRecord(zip, 1) + 42)),
        /damaged zip file: r\/b\.trk shares its data/],
      ["vast.zip", hostile(zeros, declare([64 * kMiB + 1])), /r\/a\.trk is larger than 64 MiB/],
      ["many.zip", hostile([...Array(5)].map((_, k) => ({ path: `r/${k}`, bytes: Buffer.alloc(1) })),
        declare(Array(5).fill(60 * kMiB))), /more than 256 MiB in all/],
      // A car code that names no shape, told as the commands tell it.
      ["oddcar.zip", zipBytes(raceFiles(/^$/).map((f) =>
        (f.path.endsWith("ALPHA.RPL") ? { ...f, bytes: Buffer.from("SL\x01A\0") } : f))),
      /^car shape did not load: STSL\\x01A\.3SH$/],
      // Sparse: refused by its size, never read.
      ["huge.zip", null, /huge\.zip is larger than 64 MiB/],
    ]) {
      fs.writeFileSync(path.join(work, name), cut ?? "");
      if (!cut) fs.truncateSync(path.join(work, name), 5 * 2 ** 30);
      await page.evaluate(() => (document.getElementById("error").hidden = true));
      await (await page.$("#pick-zip")).uploadFile(path.join(work, name));
      await page.waitForFunction(() => !document.getElementById("error").hidden, { timeout: 10000 });
      const said = await errorText(page);
      expect(want.test(said), `${name}: error line "${said}"`);
    }
    expect(page.problems.length === 0, `script errors ${page.problems}`);
    await page.close();
    const huge = await openView(browser, `${server.url}race.html?size=32767x32767`);
    await huge.waitForFunction(() => !document.getElementById("error").hidden, { timeout: 10000 });
    const said = await errorText(huge);
    expect(/cannot create a 32767 x 32767 picture \(out of memory\)/.test(said), `huge page: error line "${said}"`);
    await huge.close();
  }],

  ["Save picture writes polyscene's still of the frame shown: the TGA byte for byte, the PNG pixel for pixel", async () => {
    // The key as alpha whatever the canvas shows, filled only when the address names a background.
    for (const [query, options] of [
      ["frame=30&follow=1&paused=1", ["--frame", "30", "--follow", "1"]],
      ["frame=44&follow=2&view=3&size=320x240&paused=1&background=204060",
        ["--frame", "44", "--follow", "2", "--view", "3", "--size", "320x240", "--background", "204060"]],
    ]) {
      const page = await openView(browser, `${server.url}race.html?${query}`);
      const downloads = await downloadsOf(page);
      await canvasPixels(page);
      await page.click("#save-tga");
      await page.click("#save-png");
      const name = `view_${options[1].padStart(5, "0")}`;
      const tga = await downloaded(path.join(downloads, name + ".tga"));
      const png = readPng(path.join(downloads, name + ".png"));
      runNative(path.join(binDir, "polyscene"), [...options, "-o", "still.tga", "race1", ...libraries], raceDir);
      const still = path.join(raceDir, "still.tga");
      expect(Buffer.compare(tga, fs.readFileSync(still)) === 0, `${query}: the TGA differs from polyscene's`);
      const diff = comparePixels(png, readTga(still), false);
      expect(diff === "", `${query}: the PNG against polyscene's picture: ${diff}`);
      // What the canvas shows stays composited, once the line saying so ends.
      await untilSame(page, options);
      expect(page.problems.length === 0, `${query}: script errors ${page.problems}`);
      await page.close();
    }
  }],

  ["H and ? show the keys over the picture, each change a line that ends by itself, C polyview's polyscene command", async () => {
    const options = ["--frame", "30", "--follow", "1"];
    const page = await openView(browser, `${server.url}race.html?frame=30&follow=1&paused=1`);
    await same(page, options);
    await page.focus("#view");
    const differs = async (key, what) => {
      const draws = await page.$eval("#view", (c) => Number(c.dataset.draws));
      await page.keyboard.press(key);
      const diff = comparePixels(await canvasPixels(page, draws), polyscene(options), true);
      expect(diff !== "", `${what}: the canvas shows polyscene's picture alone`);
    };
    await differs("h", "H");
    await page.keyboard.press("?");
    await untilSame(page, options);
    await differs("+", "+");
    expect(await page.$eval("#status", (e) => e.textContent) === "paused at 2x, following player 1, view 1",
      `status "${await page.$eval("#status", (e) => e.textContent)}"`);
    await untilSame(page, options);
    await page.keyboard.press("c");
    await page.waitForFunction(() => !document.getElementById("command").hidden, { timeout: 5000 });
    const line = await page.$eval("#command", (e) => e.textContent);
    const want = "polyscene --frame 30 --follow 1 --view 1 --size 640x480 race1 scenery1.lib scenery2.lib";
    expect(line === want, `C gave "${line}"`);
    expect(await page.$eval("#view", (c) => c.dataset.command) === want, "C left no data-command");
    expect(page.problems.length === 0, `script errors ${page.problems}`);
    await page.close();
  }],

  ["Save video records the canvas as the replay plays into race1.webm, until Stop or the last frame", async () => {
    const draws = (page) => page.$eval("#view", (c) => Number(c.dataset.draws));
    const label = (page) => page.$eval("#record", (b) => b.textContent);
    // From a paused frame, for about two seconds, stopped by the button;
    // then from near the end, where the last frame stops it.
    for (const [query, stopAt] of [["frame=0&follow=1&size=320x240&paused=1", 40], [`frame=${lastFrame - 12}&size=200x150&paused=1`, null]]) {
      const page = await openView(browser, `${server.url}race.html?${query}`);
      const downloads = await downloadsOf(page);
      await canvasPixels(page);
      const before = await draws(page);
      await page.click("#record");
      expect(await label(page) === "Stop", `${query}: the button reads "${await label(page)}" while recording`);
      if (stopAt !== null) {
        await page.waitForFunction((f) => Number(document.getElementById("view").dataset.frame) >= f, { timeout: 20000 }, stopAt);
        await page.click("#record");
      }
      await page.waitForFunction(() => document.getElementById("record").textContent === "Save video", { timeout: 20000 });
      const recorded = (await draws(page)) - before;
      const file = path.join(downloads, "race1.webm");
      await downloaded(file);
      const got = probeVideo(file);
      const [width, height] = /size=(\d+)x(\d+)/.exec(query).slice(1).map(Number);
      expect(/^vp[89]$/.test(got.codec_name) && Number(got.width) === width && Number(got.height) === height,
        `${query}: ffprobe reads ${JSON.stringify(got)}, want ${width}x${height} VP8 or VP9`);
      // One video frame for each picture drawn while recording.
      const frames = Number(got.nb_read_frames);
      expect(Math.abs(frames - recorded) <= 1 && frames >= (stopAt ?? 13), `${query}: ${frames} frames for ${recorded} pictures drawn`);
      expect(fs.readdirSync(downloads).length === 1, `${query}: downloaded ${fs.readdirSync(downloads)}`);
      expect(page.problems.length === 0, `${query}: script errors ${page.problems}`);
      await page.close();
    }
  }],

  ["an address the commands' options would refuse is refused in their words, each setting one whole word", async () => {
    for (const [query, options] of [
      ["camera=1,,2,3,4", ["--camera", "1,,2,3,4"]],
      ["camera=7,1,4.5,-0.75,-0.35&follow=2", ["--follow", "2", "--camera", "7,1,4.5,-0.75,-0.35"]],
      ["follow=51", ["--follow", "51"]],
      ["follow=-1", ["--follow", "-1"]],
      ["view=2&follow=1", ["--follow", "1", "--view", "2"]],
      ["size=0x10", ["--size", "0x10"]],
      ["frame=1e3", ["--frame", "1e3"]],
      ["frame=-1", ["--frame", "-1"]],
      ["frame=2147483648", ["--frame", "2147483648"]],
      ["background=87CEE", ["--background", "87CEE"]],
      // Not split at the newline: a --no-panel inside a value is no option.
      ["size=320x240%0A--no-panel", ["--size", "320x240\n--no-panel"]],
    ]) {
      const bad = await openView(browser, `${server.url}race.html?${query}`);
      const text = await errorText(bad);
      const want = polysceneRefusal(options);
      expect(text === want, `${query}: error line "${text}", polyscene says "${want}"`);
      expect(bad.problems.length === 0, `${query}: script errors ${bad.problems}`);
      await bad.close();
    }
    // Nor cut at a NUL, which no command-line word can hold.
    const cut = await openView(browser, `${server.url}race.html?size=320x240%00`);
    const text = await errorText(cut);
    expect(text.startsWith("bad size (want WxH, 1 to 32767 each): 320x240"), `size=320x240%00: error line "${text}"`);
    await cut.close();
  }],
]);

await close();
await server.close();
fs.rmSync(work, { recursive: true, force: true });
process.exit(ok ? 0 : 1);
