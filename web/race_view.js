// The race view: a race replay played on the wall clock by polyview's replay
// clock (20 replay frames a second), drawn by the engine with its panel, with
// polyview's keys and the panel's seek bar under the mouse.
"use strict";

(async () => {
  const canvas = document.getElementById("view");
  const status = document.getElementById("status");
  let engine;
  const view = {
    frame: 0,
    lastFrame: 0,
    ready: false, // a race is loaded and its page open
    raceName: "race",
  };
  // A recording under way: the canvas's stream, one video frame asked for
  // each picture drawn, and the browser's own WebM encoder.
  let recording = null;

  const seconds = () => performance.now() / 1000;

  // Written only when it changes: a text written every frame makes the
  // browser lay the page out again every frame.
  function showStatus() {
    const follow = engine.viewFollow();
    const mode = follow ? `following player ${follow}, view ${engine.viewLook()}` : "free view";
    const text = `${engine.clockPaused() ? "paused" : "playing"} at ${engine.clockSpeed()}x, ${mode}`;
    if (status.textContent !== text) status.textContent = text;
  }

  // One viewer iteration: a picture when one is owed or the clock moved on.
  function step(now) {
    const shown = engine.raceStep(now);
    if (shown === -2) throw new Error(engine.message());
    if (shown < 0) return;
    view.frame = shown;
    Page.present(engine, canvas, true, shown);
    showStatus();
    if (recording) {
      recording.track.requestFrame();
      // The last frame is taken at the next paint, so the stop waits for it.
      if (shown === view.lastFrame) requestAnimationFrame(() => requestAnimationFrame(stopRecording));
    }
  }

  const recordButton = document.getElementById("record");
  const kRecordTypes = ["video/webm;codecs=vp9", "video/webm;codecs=vp8", "video/webm"];

  // Records while the replay plays, from the frame shown (from the start
  // at the end), until Stop or the last frame; the file is named after the
  // race directory.
  function startRecording() {
    const type = kRecordTypes.find((t) => window.MediaRecorder && MediaRecorder.isTypeSupported(t));
    if (!type || !canvas.captureStream) throw new Error("this browser cannot record a WebM video");
    const stream = canvas.captureStream(0);
    const recorder = new MediaRecorder(stream, { mimeType: type });
    const chunks = [];
    const name = view.raceName + ".webm";
    recorder.ondataavailable = (event) => chunks.push(event.data);
    recorder.onstop = () => Page.download(name, new Blob(chunks, { type: "video/webm" }));
    recording = { recorder, track: stream.getVideoTracks()[0] };
    recorder.start();
    recordButton.textContent = "Stop";
    if (engine.clockPaused()) engine.key(" ", 0, seconds());
    engine.viewRedraw();
  }

  function stopRecording() {
    if (!recording) return;
    recording.recorder.stop();
    recording.track.stop();
    recording = null;
    recordButton.textContent = "Save video";
  }

  function tick(now) {
    try {
      if (view.ready) step(now / 1000);
    } catch (e) {
      Page.showError(e.message);
    }
    requestAnimationFrame(tick);
  }

  // C: polyview's polyscene command for the view shown, on the clipboard
  // when the browser allows, and in the canvas's data-command.
  function copyCommand() {
    const line = engine.viewCommand();
    canvas.dataset.command = line;
    const said = (text) => {
      engine.viewSay(text, seconds());
      Page.pending(canvas);
    };
    if (navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(line).then(() => said("copied the polyscene command"), () => said("polyscene command: see the page"));
    } else {
      said("polyscene command: see the page");
    }
    const shown = document.getElementById("command");
    shown.textContent = line;
    shown.hidden = false;
  }

  function onKey(event) {
    if (!view.ready) return;
    if ((event.key === "c" || event.key === "C") && !event.ctrlKey && !event.metaKey) {
      event.preventDefault();
      copyCommand();
      return;
    }
    if (!engine.key(event.key, event.shiftKey ? 1 : 0, seconds())) return;
    event.preventDefault();
    Page.pending(canvas);
  }

  // The mouse in the engine's display-page pixels, not the page's.
  function pagePosition(event) {
    const box = canvas.getBoundingClientRect();
    return {
      x: Math.floor(((event.clientX - box.left) * canvas.width) / box.width),
      y: Math.floor(((event.clientY - box.top) * canvas.height) / box.height),
    };
  }

  // The pointer goes to the engine, which latches presses as polyview does;
  // a right-button drag turns the free camera.
  let turnFrom = null;
  function onMouse(event) {
    const at = pagePosition(event);
    let owed = engine.pointerMoved(at.x, at.y);
    if (event.type === "mousedown") {
      canvas.focus();
      event.preventDefault();
      owed = engine.pointerButton(event.button, 1);
      if (event.button === 2) turnFrom = at;
    } else if (event.type === "mouseup") {
      owed = engine.pointerButton(event.button, 0);
      if (event.button === 2) turnFrom = null;
    } else if (turnFrom) {
      owed = engine.turn(at.x - turnFrom.x, at.y - turnFrom.y);
      turnFrom = at;
    }
    if (owed) Page.pending(canvas);
  }

  // Files of a race: the race directory is the folder of the replay files
  // (or of the track), the libraries are the ".lib" files beside it, loaded
  // in the order of their names.
  function loadRace(entries) {
    const files = entries.map((e) => ({ path: e.path.replace(/\\/g, "/").replace(/^\/+/, ""), bytes: e.bytes }));
    const folderOf = (p) => p.slice(0, p.lastIndexOf("/") + 1);
    const byName = (a, b) => (a < b ? -1 : a > b ? 1 : 0);
    const marked = (re) => files.filter((f) => re.test(f.path)).map((f) => folderOf(f.path)).sort(byName);
    const raceFolder = marked(/\.rpl$/i)[0] ?? marked(/\.trk$/i)[0];
    if (raceFolder === undefined) throw new Error("no race here: no replay (.rpl) files and no track (.trk)");
    const inner = raceFolder.replace(/\/$/, "");
    const base = folderOf(inner);
    const raceName = inner.slice(base.length) || ".";
    view.raceName = raceName === "." ? "race" : raceName;
    const libraries = files
      .filter((f) => folderOf(f.path) === base && /\.lib$/i.test(f.path))
      .map((f) => f.path.slice(base.length))
      .sort(byName);
    Page.pending(canvas);
    view.ready = false;
    const root = Page.writeFiles(engine, files, "race");
    engine.FS.chdir(root + "/" + base);
    if (engine.raceLoad(raceName, libraries.join("\n")) !== 0) throw new Error(engine.message());
    Page.showWarnings(engine);
    view.lastFrame = engine.raceLastFrame();
    if (engine.raceOpen() !== 0) throw new Error(engine.message());
    view.ready = true;
  }

  function openFiles(contents) {
    try {
      loadRace(contents);
      Page.clearError();
      engine.clockSeek(0, seconds());
    } finally {
      // Refused before it reached the engine, the race shown goes on.
      if (view.ready) engine.viewRedraw();
    }
  }

  // The address as the commands' words: size, frame, follow, view, camera and background
  // are their options of those names, panel=0 is --no-panel and paused=1
  // --paused; follow=0 is the page's free view from polyscene's camera.
  function addressWords(params) {
    const words = [];
    for (const name of ["size", "frame", "follow", "view", "camera", "background"]) {
      if (!params.has(name)) continue;
      if (name === "follow" && params.get(name) === "0") words.push("--free-view");
      else words.push("--" + name, params.get(name));
    }
    if (params.get("panel") === "0") words.push("--no-panel");
    if (params.get("paused") === "1") words.push("--paused");
    if (params.get("overlay") === "0") words.push("--no-overlay");
    return words;
  }

  // Draws n frames back to back, presented as always, and returns the
  // frames per second: the view's throughput without the display's pace.
  function benchmark(n) {
    engine.clockRestart(view.frame, 1, seconds());
    const start = performance.now();
    for (let i = 0; i < n; ++i) {
      engine.clockSeek(i % (view.lastFrame + 1), seconds());
      engine.viewRedraw();
      step(seconds());
    }
    return (n * 1000) / (performance.now() - start);
  }

  try {
    engine = await Page.startEngine();
    Page.parseWords(engine, addressWords(Page.settings()));
    const list = new TextDecoder().decode(await Page.fetchBytes("examples/race/files.txt"));
    const names = list.split("\n").filter(Boolean);
    const entries = await Promise.all(
      names.map(async (name) => ({ path: "race/" + name, bytes: await Page.fetchBytes("examples/race/" + name) })),
    );
    loadRace(entries);
    if (engine.viewStart(seconds()) !== 0) throw new Error(engine.message());
    Page.pending(canvas);
  } catch (e) {
    // Another race can still be opened.
    Page.showError(e.message);
    view.ready = false;
    if (!engine) return;
  }

  canvas.addEventListener("keydown", onKey);
  // A button let go off the canvas is still let go.
  for (const type of ["mousedown", "mousemove"]) canvas.addEventListener(type, onMouse);
  window.addEventListener("mouseup", onMouse);
  canvas.addEventListener("mouseleave", () => engine.pointerMoved(-1, -1));
  canvas.addEventListener("contextmenu", (event) => event.preventDefault());
  document.getElementById("play").addEventListener("click", () => onKey({ key: " ", shiftKey: false, preventDefault() {} }));
  Page.saveButtons(
    engine,
    (ext) => `view_${String(view.frame).padStart(5, "0")}.${ext}`,
    () => engine.viewPlain(),
    (file) => {
      engine.viewSay("saved " + file, seconds());
      Page.pending(canvas);
    },
  );
  Page.acceptFiles(engine, canvas, ["pick-folder", "pick-zip"], openFiles);
  recordButton.addEventListener("click", () => {
    try {
      if (recording) stopRecording();
      else startRecording();
    } catch (e) {
      Page.showError(e.message);
    }
  });
  // The camera of the picture shown: x, y, z, yaw, pitch.
  const camera = () => [0, 1, 2, 3, 4].map((i) => engine.cameraField(i));
  window.raceView = { benchmark, camera };
  canvas.focus();
  requestAnimationFrame(tick);
})();
