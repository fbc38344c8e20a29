// The car view in headless Chromium against polysnap's own pictures.
//   node car_view_test.mjs <directory of polysnap> [screenshot directory]
import fs from "node:fs";
import path from "node:path";
import {
  canvasPixels, comparePixels, errorText, expect, openView, readTga, runCases, runNative, scratchDir, sourceDir,
  startBrowser, startOtherSite, startServer,
} from "./harness.mjs";
import { archiveBytes, wedgeShape } from "./fixtures.mjs";

const [binDir, screenshots] = process.argv.slice(2).map((p) => path.resolve(p));
const work = scratchDir();
for (const f of ["car.3sh", "defmat.txt"]) fs.copyFileSync(path.join(sourceDir, "examples", f), path.join(work, f));
const polysnapPicture = (archive, paint, width, height) => {
  runNative(path.join(binDir, "polysnap"), [archive, String(paint), String(width), String(height)], work);
  return readTga(path.join(work, archive.replace(/\.[^.]*$/, ".tga")));
};
// An archive unlike the shipped car: a lopsided wedge in two paint jobs.
const wedge = path.join(work, "wedge.3sh");
fs.writeFileSync(wedge, archiveBytes([["car1", wedgeShape()]]));
const noCar = path.join(work, "wings.3sh");
fs.writeFileSync(noCar, archiveBytes([["wing", wedgeShape()]]));
const notArchive = path.join(work, "notes.3sh");
fs.writeFileSync(notArchive, "this is a text file, not a shape archive\n");

// polysnap's picture with its turntable options.
const posedPicture = (turn, zoom, width, height) => {
  runNative(path.join(binDir, "polysnap"), ["--turn", turn, "--zoom", zoom, "car.3sh", "1", String(width), String(height)],
    work);
  return readTga(path.join(work, "car.tga"));
};
const warningText = (page) => page.$eval("#warnings", (e) => (e.hidden ? "" : e.textContent));

const server = await startServer(undefined, { "/more/wedge.3sh": wedge });
// Serves a drawable archive to anyone who asks, as an attacker's site would.
const other = await startOtherSite(fs.readFileSync(wedge));
const { browser, close } = await startBrowser();
const draws = (page) => page.$eval("#view", (c) => Number(c.dataset.draws || 0));

const ok = await runCases([
  ["the car canvas equals polysnap's picture, every pixel, paint jobs beyond the car's own too", async () => {
    for (const [paint, width, height] of [[1, 320, 200], [3, 320, 200], [1, 640, 480], [3, 640, 480], [6, 320, 200],
      [16, 320, 200], [3, 203, 151]]) {
      const page = await openView(browser, `${server.url}index.html?paint=${paint}&size=${width}x${height}`);
      const diff = comparePixels(await canvasPixels(page), polysnapPicture("car.3sh", paint, width, height), false);
      expect(diff === "", `paint ${paint} at ${width}x${height}: ${diff}`);
      const jobs = await page.$$eval("#paint-jobs button", (b) => b.length);
      expect(paint !== 6 || jobs < 6, `the car has ${jobs} paint jobs: 6 is one of its own`);
      if (screenshots && paint === 3 && width === 640) {
        await page.setViewport({ width: 1000, height: 760 });
        await page.screenshot({ path: path.join(screenshots, "web_car_view.png") });
      }
      await page.close();
    }
  }],

  ["turn= and zoom= in the address draw polysnap's --turn and --zoom, and the page shows them", async () => {
    for (const [turn, zoom] of [["0", "1"], ["90", "1"], ["-22.5", "0.25"], ["180", "2.5"], ["33.333", "8"]]) {
      const page = await openView(browser, `${server.url}index.html?turn=${turn}&zoom=${zoom}`);
      const diff = comparePixels(await canvasPixels(page), posedPicture(turn, zoom, 320, 200), false);
      expect(diff === "", `turn ${turn} zoom ${zoom}: ${diff}`);
      const shown = await page.$eval("#pose", (e) => e.textContent);
      expect(shown === `turn ${Number(turn)}°, zoom ${Number(zoom)}`, `shown "${shown}"`);
      await page.close();
    }
    for (const [query, want] of [["zoom=9", /^bad turn= or zoom= in the address: bad zoom \(want 0\.25 to 8\): 9$/],
      ["turn=left", /bad turn \(want degrees/]]) {
      const page = await openView(browser, `${server.url}index.html?${query}`);
      const text = await errorText(page);
      expect(want.test(text), `${query}: error line "${text}"`);
      await page.close();
    }
  }],

  ["a paint job beyond the car's own is drawn as polysnap draws it, with polysnap's warning", async () => {
    for (const [paint, want] of [[1, ""], [6, "warning: paint job 6 is beyond the car's 5: drawn as paint job 1"]]) {
      const page = await openView(browser, `${server.url}index.html?paint=${paint}`);
      const text = await warningText(page);
      expect(text === want, `paint ${paint}: warnings "${text}"`);
      await page.close();
    }
  }],

  ["a car picked through the file input is the one shown, in each of its paint jobs", async () => {
    const page = await openView(browser, `${server.url}index.html`);
    const before = await draws(page);
    const input = await page.$("#pick");
    await input.uploadFile(wedge);
    let diff = comparePixels(await canvasPixels(page, before), polysnapPicture("wedge.3sh", 1, 320, 200), false);
    expect(diff === "", `paint 1: ${diff}`);
    const buttons = await page.$$eval("#paint-jobs button", (b) => b.map((x) => x.textContent));
    expect(buttons.join() === "1,2", `paint-job buttons ${buttons}`);
    const next = await draws(page);
    await page.click("#paint-jobs button:nth-child(2)");
    diff = comparePixels(await canvasPixels(page, next), polysnapPicture("wedge.3sh", 2, 320, 200), false);
    expect(diff === "", `paint 2: ${diff}`);
    expect(new URL(page.url()).searchParams.get("paint") === "2", `address ${page.url()}`);
    await page.close();
  }],

  ["a car dropped on the page is the one shown; the old one is not claimed while the drop is read", async () => {
    const page = await openView(browser, `${server.url}index.html`);
    // The canvas's data-frame just after the drop.
    const drop = (name, bytes) => page.evaluate((name, base64) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name));
      window.dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));
      return document.getElementById("view").dataset.frame ?? "none";
    }, name, bytes.toString("base64"));
    const before = await draws(page);
    expect(await drop("wedge.3sh", fs.readFileSync(wedge)) === "none", "data-frame stayed while the drop was read");
    const diff = comparePixels(await canvasPixels(page, before), polysnapPicture("wedge.3sh", 1, 320, 200), false);
    expect(diff === "", diff);
    // A drop that cannot be read leaves the car shown, named again.
    const shown = await draws(page);
    await drop("broken.zip", Buffer.from("not a zip"));
    await page.waitForFunction(() => !document.getElementById("error").hidden, { timeout: 10000 });
    expect(/not a zip file/.test(await errorText(page)), `error line "${await errorText(page)}"`);
    const after = await page.$eval("#view", (c) => [c.dataset.frame, Number(c.dataset.draws)]);
    expect(after[0] === "0" && after[1] === shown, `after a failed read: data-frame ${after[0]}, draws ${after[1]}`);
    await page.close();
  }],

  ["car= shows another archive of the site, with the shipped materials when none lies beside it", async () => {
    const page = await openView(browser, `${server.url}index.html?car=more/wedge.3sh&paint=2`);
    const diff = comparePixels(await canvasPixels(page), polysnapPicture("wedge.3sh", 2, 320, 200), false);
    expect(diff === "", diff);
    await page.close();
    const away = await openView(browser, `${server.url}index.html?car=https://example.invalid/car.3sh`);
    expect(/names an archive on this site/.test(await errorText(away)), `error line "${await errorText(away)}"`);
    await away.close();
  }],

  ["car= naming another site, however written, fetches nothing from it", async () => {
    // The browser drops tabs and a leading space and reads "\\" as "/" when
    // it resolves an address; each of these once reached the other site.
    for (const car of [`/%5C${other.host}/x/car.3sh`, `%20http://${other.host}/x/car.3sh`,
      `ht%09tp://${other.host}/x/car.3sh`, `http://${other.host}/x`, `//${other.host}/x/car.3sh`]) {
      const page = await openView(browser, `${server.url}index.html?car=${car}`);
      // A fetch starts before any error could be shown: settled by now.
      await new Promise((ok) => setTimeout(ok, 300));
      const error = await errorText(page);
      expect(/names an archive on this site/.test(error), `car=${car}: error line "${error}"`);
      expect(other.requests.length === 0, `car=${car}: the other site was asked for ${other.requests.join(", ")}`);
      const drawn = await page.$eval("#view", (c) => c.dataset.frame);
      expect(drawn === undefined, `car=${car}: a car was drawn`);
      await page.close();
    }
  }],

  ["dragging turns the car, the wheel zooms, and reset gives polysnap's view again", async () => {
    const reference = polysnapPicture("car.3sh", 1, 320, 200);
    const page = await openView(browser, `${server.url}index.html?size=320x200`);
    const start = await canvasPixels(page);
    const box = await (await page.$("#view")).boundingBox();
    await page.mouse.move(box.x + 100, box.y + 100);
    await page.mouse.down();
    await page.mouse.move(box.x + 160, box.y + 100, { steps: 4 });
    await page.mouse.up();
    const turned = await canvasPixels(page, start.draws);
    expect(comparePixels(turned, reference, false) !== "", "the drag changed nothing");
    await page.mouse.wheel({ deltaY: 300 });
    const zoomed = await canvasPixels(page, turned.draws);
    expect(zoomed.data.some((v, i) => v !== turned.data[i]), "the wheel changed nothing");
    await page.click("#reset");
    const reset = await canvasPixels(page, zoomed.draws);
    const diff = comparePixels(reset, reference, false);
    expect(diff === "", `after reset: ${diff}`);
    await page.close();
  }],

  ["save picture downloads polysnap's TGA file byte for byte, and a PNG", async () => {
    const downloads = fs.mkdtempSync(path.join(work, "downloads-"));
    const page = await openView(browser, `${server.url}index.html?paint=3&size=320x200`);
    const cdp = await page.createCDPSession();
    await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
    await page.click("#save-tga");
    await page.click("#save-png");
    const saved = (name) => path.join(downloads, name);
    for (let i = 0; i < 400 && !(fs.existsSync(saved("car.tga")) && fs.existsSync(saved("car.png"))); ++i) {
      await new Promise((r) => setTimeout(r, 50));
    }
    polysnapPicture("car.3sh", 3, 320, 200);
    expect(fs.existsSync(saved("car.tga")), "no car.tga downloaded");
    expect(Buffer.compare(fs.readFileSync(saved("car.tga")), fs.readFileSync(path.join(work, "car.tga"))) === 0,
      "the TGA differs from polysnap's file");
    expect(fs.existsSync(saved("car.png")) && fs.readFileSync(saved("car.png")).subarray(1, 4).toString() === "PNG",
      "no PNG downloaded");
    // An archive named without a ".": polysnap's picture name adds one.
    const plain = path.join(work, "plain");
    fs.copyFileSync(wedge, plain);
    const before = await draws(page);
    await (await page.$("#pick")).uploadFile(plain);
    await canvasPixels(page, before);
    await page.click("#save-tga");
    await page.click("#save-png");
    for (let i = 0; i < 400 && !(fs.existsSync(saved("plain.tga")) && fs.existsSync(saved("plain.png"))); ++i) {
      await new Promise((r) => setTimeout(r, 50));
    }
    runNative(path.join(binDir, "polysnap"), ["plain", "1", "320", "200"], work);
    expect(fs.existsSync(saved("plain.tga")) && fs.existsSync(saved("plain.png")),
      `downloaded ${fs.readdirSync(downloads)}, want plain.tga and plain.png`);
    expect(Buffer.compare(fs.readFileSync(saved("plain.tga")), fs.readFileSync(path.join(work, "plain.tga"))) === 0,
      "plain.tga differs from polysnap's file");
    await page.close();
  }],

  ["bad input ends in a plain message on the page, and the last car stays", async () => {
    const reference = polysnapPicture("car.3sh", 1, 320, 200);
    for (const [file, want] of [[notArchive, /notes\.3sh: not a shape archive/], [noCar, /no "car1"/]]) {
      const page = await openView(browser, `${server.url}index.html`);
      const before = await draws(page);
      await (await page.$("#pick")).uploadFile(file);
      await page.waitForFunction(() => !document.getElementById("error").hidden, { timeout: 10000 });
      const text = await errorText(page);
      expect(want.test(text), `${path.basename(file)}: error line "${text}"`);
      const back = await canvasPixels(page, before);
      expect(comparePixels(back, reference, false) === "", "the shipped car did not come back");
      // A paint job then drawn clears the message.
      await page.click("#paint-jobs button:nth-child(3)");
      const painted = await canvasPixels(page, back.draws);
      expect(comparePixels(painted, polysnapPicture("car.3sh", 3, 320, 200), false) === "", "paint job 3 not shown");
      expect(await errorText(page) === "", `error line after paint job 3: "${await errorText(page)}"`);
      await page.close();
    }
    for (const [query, want] of [["size=32767x32767", /cannot create a 32767 x 32767 picture \(out of memory\)/],
      ["size=0x10", /^bad size \(want WxH, 1 to 32767 each\): 0x10$/], ["paint=x", /bad paint/],
      ["paint=17", /^bad paint in the address \(want 1 to 16\): 17$/], ["paint=0", /want 1 to 16/]]) {
      const page = await openView(browser, `${server.url}index.html?${query}`);
      const text = await errorText(page);
      expect(want.test(text), `${query}: error line "${text}"`);
      expect(page.problems.length === 0, `${query}: script errors ${page.problems}`);
      await page.close();
    }
  }],
]);

await close();
await server.close();
await other.close();
fs.rmSync(work, { recursive: true, force: true });
process.exit(ok ? 0 : 1);
