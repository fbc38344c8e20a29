// What the browser tests share: a static server on 127.0.0.1 over the built
// site, headless Chromium through puppeteer-core, the native commands'
// pictures read back from their TGA files, and pixel comparison.
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";

const require = (await import("node:module")).createRequire(import.meta.url);

export const sourceDir = path.resolve(path.dirname(new URL(import.meta.url).pathname), "../..");
// The tests' fixture names its own site; the web preset's is the default.
export const siteDir = process.env.POLYSNAP_WEB_SITE ? path.resolve(process.env.POLYSNAP_WEB_SITE)
  : path.join(sourceDir, "build/web");

const types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".css": "text/css",
  ".wasm": "application/wasm",
  ".txt": "text/plain",
  ".mp4": "video/mp4",
  ".webm": "video/webm",
};

// Serves the site folder only, and the test's own `extra` files under the
// names given ({"/name": path}); anything else is not found.
export async function startServer(root = siteDir, extra = {}) {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, "http://127.0.0.1");
    const wanted = decodeURIComponent(url.pathname);
    const file = extra[wanted] ?? path.join(root, wanted);
    const inside = wanted in extra || file.startsWith(root + path.sep);
    fs.readFile(inside ? file : "/nonexistent", (error, data) => {
      if (error) {
        res.writeHead(404).end();
        return;
      }
      res.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream" });
      res.end(data);
    });
  });
  await new Promise((ok) => server.listen(0, "127.0.0.1", ok));
  return { url: `http://127.0.0.1:${server.address().port}/`, close: () => new Promise((ok) => server.close(ok)) };
}

// Another origin (its own port on 127.0.0.1) that answers every request with
// `body` and keeps each path asked for in `requests`: a page that must not
// reach it shows there whether it did.
export async function startOtherSite(body) {
  const requests = [];
  const server = http.createServer((req, res) => {
    requests.push(req.url);
    res.writeHead(200, { "Content-Type": "application/octet-stream", "Access-Control-Allow-Origin": "*" });
    res.end(body);
  });
  await new Promise((ok) => server.listen(0, "127.0.0.1", ok));
  return { host: `127.0.0.1:${server.address().port}`, requests, close: () => new Promise((ok) => server.close(ok)) };
}

export function chromiumPath() {
  if (process.env.POLYSNAP_CHROMIUM) return process.env.POLYSNAP_CHROMIUM;
  for (const dir of (process.env.PATH || "").split(":")) {
    for (const name of ["chromium", "chromium-browser"]) {
      const candidate = path.join(dir, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  return null;
}

export async function startBrowser() {
  const puppeteer = require("puppeteer-core");
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "polysnap-chromium-"));
  const args = [
    "--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", `--user-data-dir=${profile}`,
  ];
  // Chromium's sandbox refuses to start as root.
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath: chromiumPath(), headless: true, args, pipe: true });
  return {
    browser,
    close: async () => {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Opens a page and waits until its canvas shows a picture (data-frame set)
// or the error line speaks.
export async function openView(browser, url) {
  const page = await browser.newPage();
  const problems = [];
  page.on("pageerror", (e) => problems.push(e.message));
  await page.goto(url);
  await page.waitForFunction(
    () => document.getElementById("view").dataset.frame !== undefined || !document.getElementById("error").hidden,
    { timeout: 20000 },
  );
  page.problems = problems;
  return page;
}

export const errorText = (page) => page.$eval("#error", (e) => (e.hidden ? "" : e.textContent));

// The canvas as {width, height, data} of RGBA bytes, once data-frame is set
// (and, when given, data-draws has passed `drawsAbove`).
export async function canvasPixels(page, drawsAbove = -1) {
  await page.waitForFunction(
    (above) => {
      const c = document.getElementById("view");
      return c.dataset.frame !== undefined && Number(c.dataset.draws) > above;
    },
    { timeout: 20000 },
    drawsAbove,
  );
  return page.evaluate(() => {
    const c = document.getElementById("view");
    const d = c.getContext("2d").getImageData(0, 0, c.width, c.height);
    return { width: c.width, height: c.height, frame: Number(c.dataset.frame), draws: Number(c.dataset.draws),
      data: Array.from(d.data) };
  });
}

// A 24- or 32-bit run-length TGA as the project writes it, as RGBA rows top
// first (alpha 255 without an alpha channel).
export function readTga(file) {
  const b = fs.readFileSync(file);
  const width = b.readUInt16LE(12);
  const height = b.readUInt16LE(14);
  const depth = b[16];
  const descriptor = b[17];
  if (b[2] !== 10 || (depth !== 32 && depth !== 24)) {
    throw new Error(`${file}: not a 24- or 32-bit run-length TGA (type ${b[2]}, ${depth} bits)`);
  }
  const size = depth / 8;
  const pixels = Buffer.alloc(width * height * 4);
  let at = 18 + b[0];
  let n = 0;
  const put = (o) => {
    pixels[n * 4] = b[o + 2];
    pixels[n * 4 + 1] = b[o + 1];
    pixels[n * 4 + 2] = b[o];
    pixels[n * 4 + 3] = size === 4 ? b[o + 3] : 255;
    ++n;
  };
  while (n < width * height) {
    const head = b[at++];
    const count = (head & 0x7f) + 1;
    if (head & 0x80) {
      for (let k = 0; k < count; ++k) put(at);
      at += size;
    } else {
      for (let k = 0; k < count; ++k, at += size) put(at);
    }
  }
  const topDown = (descriptor & 0x20) !== 0;
  const data = Buffer.alloc(pixels.length);
  for (let row = 0; row < height; ++row) {
    const from = topDown ? row : height - 1 - row;
    pixels.copy(data, row * width * 4, from * width * 4, (from + 1) * width * 4);
  }
  return { width, height, data };
}

// An 8-bit RGBA or RGB PNG without interlacing, as a browser's canvas
// writes one, as RGBA rows top first.
export function readPng(file) {
  const b = fs.readFileSync(file);
  if (b.toString("latin1", 1, 4) !== "PNG") throw new Error(`${file}: not a PNG file`);
  let width = 0;
  let height = 0;
  let channels = 0;
  const packed = [];
  for (let at = 8; at < b.length; ) {
    const length = b.readUInt32BE(at);
    const type = b.toString("latin1", at + 4, at + 8);
    const body = b.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      channels = { 2: 3, 6: 4 }[body[9]];
      if (body[8] !== 8 || !channels || body[12] !== 0) throw new Error(`${file}: not an 8-bit RGB(A) PNG without interlacing`);
    } else if (type === "IDAT") {
      packed.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(packed));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let row = 0; row < height; ++row) {
    const filter = raw[row * (stride + 1)];
    const line = raw.subarray(row * (stride + 1) + 1, (row + 1) * (stride + 1));
    const out = rows.subarray(row * stride, (row + 1) * stride);
    const up = row > 0 ? rows.subarray((row - 1) * stride, row * stride) : Buffer.alloc(stride);
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? out[i - channels] : 0;
      const c = i >= channels ? up[i - channels] : 0;
      const p = a + up[i] - c;
      const [pa, pb, pc] = [Math.abs(p - a), Math.abs(p - up[i]), Math.abs(p - c)];
      const paeth = pa <= pb && pa <= pc ? a : pb <= pc ? up[i] : c;
      const predicted = [0, a, up[i], (a + up[i]) >> 1, paeth][filter];
      out[i] = (line[i] + predicted) & 0xff;
    }
  }
  const data = Buffer.alloc(width * height * 4, 255);
  for (let i = 0; i < width * height; ++i) rows.copy(data, i * 4, i * channels, i * channels + channels);
  return { width, height, data };
}

// What ffprobe reads of a video's first stream: codec_name, width, height,
// nb_read_frames, duration and the rest, as strings.
export function probeVideo(file) {
  const r = spawnSync("ffprobe", ["-v", "error", "-count_frames", "-select_streams", "v:0", "-of",
    "default=noprint_wrappers=1", "-show_entries", "stream=codec_name,width,height,nb_read_frames:format=duration", file],
  { encoding: "utf8" });
  if (r.status !== 0) throw new Error(`ffprobe ${file}: status ${r.status}: ${r.stderr}`);
  return Object.fromEntries(r.stdout.trim().split("\n").map((line) => line.split("=")));
}

// Waits until `file` exists and its size has held for a moment: a browser's
// download is written under another name and renamed when done.
export async function downloaded(file, timeout = 20000) {
  let last = -1;
  for (const end = Date.now() + timeout; Date.now() < end; await new Promise((r) => setTimeout(r, 100))) {
    const size = fs.existsSync(file) ? fs.statSync(file).size : -1;
    if (size > 0 && size === last) return fs.readFileSync(file);
    last = size;
  }
  throw new Error(`${path.basename(file)} was not downloaded`);
}

// Every pixel of the canvas against the native picture: RGB where the
// picture is opaque (or everywhere with ignoreAlpha), alpha always unless
// ignored. Returns "" or a description of the first differences.
export function comparePixels(canvas, picture, ignoreAlpha) {
  if (canvas.width !== picture.width || canvas.height !== picture.height) {
    return `size ${canvas.width}x${canvas.height}, want ${picture.width}x${picture.height}`;
  }
  const out = [];
  let count = 0;
  for (let i = 0; i < picture.width * picture.height; ++i) {
    const o = i * 4;
    const alpha = picture.data[o + 3];
    const rgbMatters = ignoreAlpha || alpha !== 0;
    const same =
      (!rgbMatters ||
        (canvas.data[o] === picture.data[o] && canvas.data[o + 1] === picture.data[o + 1] &&
          canvas.data[o + 2] === picture.data[o + 2])) &&
      (ignoreAlpha || canvas.data[o + 3] === alpha);
    if (!same) {
      if (++count <= 3) {
        out.push(`(${i % picture.width},${Math.floor(i / picture.width)}) canvas ${Array.from(canvas.data.slice(o, o + 4))} ` +
          `native ${Array.from(picture.data.subarray(o, o + 4))}`);
      }
    }
  }
  return count === 0 ? "" : `${count} pixels differ, first ${out.join("; ")}`;
}

// Runs a native command in `dir`; throws with its error output on failure.
export function runNative(program, args, dir) {
  const r = spawnSync(program, args, { cwd: dir, encoding: "utf8" });
  if (r.status !== 0) throw new Error(`${path.basename(program)} ${args.join(" ")}: status ${r.status}: ${r.stderr}`);
}

// The committed files of examples/race (examples/files.txt) into `dest`:
// what a user's runs left in examples/ never reaches a test.
export function copyExampleRace(dest) {
  const list = fs.readFileSync(path.join(sourceDir, "examples/files.txt"), "utf8").split("\n");
  for (const name of list.filter((line) => line.startsWith("race/"))) {
    const to = path.join(dest, name.slice("race/".length));
    fs.mkdirSync(path.dirname(to), { recursive: true });
    fs.copyFileSync(path.join(sourceDir, "examples", name), to);
  }
}

export function scratchDir() {
  return fs.mkdtempSync(path.join(os.tmpdir(), "polysnap-web-"));
}

// A tiny checker: named cases, each reported, the run failing if any did.
export async function runCases(cases) {
  let failed = 0;
  for (const [name, body] of cases) {
    try {
      await body();
      console.log(`ok   ${name}`);
    } catch (e) {
      ++failed;
      console.log(`FAIL ${name}: ${e.message}`);
    }
  }
  console.log(`${cases.length - failed} passed, ${failed} failed`);
  return failed === 0;
}

export function expect(condition, message) {
  if (!condition) throw new Error(message);
}
