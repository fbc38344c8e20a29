// The race view: a race replay played on the wall clock by polyview's replay
// clock (20 replay frames a second), drawn by the engine with its panel, with
// polyview's keys and the panel's seek bar under the mouse.
"use strict";

(async () => {
  const canvas = document.getElementById("view");
  const status = document.getElementById("status");
  const kJumpFrames = 10 * 20; // ten seconds of replay
  const kMoveStep = 0.25; // free camera, per key press, as the window viewer moves
  const kTurnPerPixel = 0.005; // free camera, right-button drag
  const kSteepestPitch = 1.55; // and no further up or down, so the view never turns over
  const kLeftButton = 1;
  const kRightButton = 2;

  let engine;
  const view = {
    size: { width: 640, height: 480 },
    frame: 0,
    lastFrame: 0,
    players: 0,
    follow: 1, // 0: free camera
    lookFrom: 1, // the following view, 1 or 3
    followed: 1,
    camera: null, // {x, y, z, yaw, pitch} of the free view
    panel: true,
    mouse: { x: -1, y: -1, buttons: 0 },
    latched: false, // a press not yet seen by the panel
    dirty: true,
    ready: false, // a race is loaded and its page open
  };

  const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));

  // A new picture is owed: the canvas stops claiming a frame until it comes.
  function invalidate() {
    view.dirty = true;
    Page.pending(canvas);
  }

  const seconds = () => performance.now() / 1000;

  function showStatus() {
    const mode = view.follow ? `following player ${view.follow}, view ${view.lookFrom}` : "free view";
    status.textContent = `${engine.clockPaused() ? "paused" : "playing"} at ${engine.clockSpeed()}x, ${mode}`;
  }

  // One picture: the cars at the frame, the camera, the scene, the panel
  // with the mouse (a latched press counts as held for this one call).
  function draw(frame) {
    const buttons = view.mouse.buttons | (view.latched ? kLeftButton : 0);
    view.latched = false;
    const c = view.camera || { x: 0, y: 0, z: 0, yaw: 0, pitch: 0 };
    const shown = engine.raceDraw(frame, view.follow, view.lookFrom, c.x, c.y, c.z, c.yaw, c.pitch,
      view.panel ? 1 : 0, view.mouse.x, view.mouse.y, buttons);
    if (shown < 0) throw new Error(engine.message());
    if (shown !== frame) engine.clockSeek(shown, seconds());
    view.frame = shown;
    Page.present(engine, canvas, true, shown);
    view.dirty = false;
  }

  function tick(now) {
    try {
      if (view.ready) {
        const frame = engine.clockFrame(now / 1000);
        // The panel reads the mouse on every call, so a held button drags.
        if (frame !== view.frame || view.dirty || view.latched || view.mouse.buttons === kLeftButton) {
          draw(frame);
          showStatus();
        }
      }
    } catch (e) {
      Page.showError(e.message);
    }
    requestAnimationFrame(tick);
  }

  function lastCamera() {
    const f = (i) => engine.cameraField(i);
    return { x: f(0), y: f(1), z: f(2), yaw: f(3), pitch: f(4) };
  }

  // In the free view this only picks the player F1 and F3 will follow.
  function followPlayer(p) {
    if (p < 1 || p > view.players) return;
    view.followed = p;
    if (view.follow !== 0) view.follow = p;
  }

  function moveCamera(forward, right, up) {
    const c = view.camera;
    const fx = -Math.sin(c.yaw);
    const fy = Math.cos(c.yaw);
    c.x += kMoveStep * (forward * fx + right * fy);
    c.y += kMoveStep * (forward * fy - right * fx);
    c.z += kMoveStep * up;
  }

  function onKey(event) {
    if (!view.ready) return;
    const key = event.key;
    const free = view.follow === 0;
    let handled = true;
    const now = seconds();
    const frame = engine.clockFrame(now);
    const seek = (to) => engine.clockSeek(to, now);
    if (key === " ") engine.clockToggle(now);
    else if (key === "ArrowLeft") seek(frame - 1);
    else if (key === "ArrowRight") seek(frame + 1);
    else if (key === "PageUp") seek(frame + kJumpFrames);
    else if (key === "PageDown") seek(frame - kJumpFrames);
    else if (key === "Home") seek(0);
    else if (key === "End") seek(view.lastFrame);
    else if (key === "+") engine.clockScaleSpeed(2, now);
    else if (key === "-") engine.clockScaleSpeed(0.5, now);
    else if (key === "F1" || key === "F3") {
      view.lookFrom = key === "F1" ? 1 : 3;
      view.follow = view.followed;
    } else if (key === "F5") {
      if (!free) view.camera = lastCamera();
      view.follow = 0;
    } else if (key === "Tab") {
      const n = view.players;
      if (n > 0) followPlayer(((view.followed - 1 + (event.shiftKey ? n - 1 : 1)) % n) + 1);
    } else if (/^[1-9]$/.test(key)) followPlayer(Number(key));
    else if (free && /^[wsadqe]$/i.test(key)) {
      const k = key.toLowerCase();
      moveCamera(k === "w" ? 1 : k === "s" ? -1 : 0, k === "d" ? 1 : k === "a" ? -1 : 0, k === "e" ? 1 : k === "q" ? -1 : 0);
    } else handled = false;
    if (!handled) return;
    event.preventDefault();
    invalidate();
  }

  // The mouse in the engine's display-page pixels, not the page's.
  function pagePosition(event) {
    const box = canvas.getBoundingClientRect();
    return {
      x: Math.floor(((event.clientX - box.left) * canvas.width) / box.width),
      y: Math.floor(((event.clientY - box.top) * canvas.height) / box.height),
    };
  }

  let turnFrom = null;
  function onMouse(event) {
    const at = pagePosition(event);
    view.mouse = { x: at.x, y: at.y, buttons: event.buttons & 7 };
    if (event.type === "mousedown") {
      canvas.focus();
      event.preventDefault();
      if (event.button === 0) {
        view.latched = true;
        Page.pending(canvas);
      }
      if (event.button === 2) turnFrom = at;
    }
    if (event.type === "mouseup" && event.button === 2) turnFrom = null;
    if (event.type === "mousemove" && turnFrom && view.follow === 0 && event.buttons & kRightButton) {
      view.camera.yaw -= (at.x - turnFrom.x) * kTurnPerPixel;
      const pitch = view.camera.pitch - (at.y - turnFrom.y) * kTurnPerPixel;
      view.camera.pitch = clamp(pitch, -kSteepestPitch, kSteepestPitch);
      turnFrom = at;
      invalidate();
    }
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
    const libraries = files
      .filter((f) => folderOf(f.path) === base && /\.lib$/i.test(f.path))
      .map((f) => f.path.slice(base.length))
      .sort(byName);
    Page.pending(canvas);
    view.ready = false;
    const root = Page.writeFiles(engine, files, "race");
    engine.FS.chdir(root + "/" + base);
    if (engine.raceLoad(raceName, libraries.join("\n")) !== 0) throw new Error(engine.message());
    view.lastFrame = engine.raceLastFrame();
    view.players = engine.racePlayers();
    if (engine.raceOpen(view.size.width, view.size.height) !== 0) throw new Error(engine.message());
    view.ready = true;
  }

  function openFiles(contents) {
    loadRace(contents);
    Page.clearError();
    view.follow = Math.min(view.follow, view.players);
    view.followed = Math.max(1, Math.min(view.followed, view.players));
    engine.clockSeek(0, seconds());
    invalidate();
  }

  // Draws n frames back to back, presented as always, and returns the
  // frames per second: the view's throughput without the display's pace.
  function benchmark(n) {
    engine.clockRestart(view.frame, 1, seconds());
    const start = performance.now();
    for (let i = 0; i < n; ++i) draw(i % (view.lastFrame + 1));
    return (n * 1000) / (performance.now() - start);
  }

  try {
    const params = Page.settings();
    view.size = Page.parseSize(params.get("size") || "640x480");
    const frame = Page.intSetting(params, "frame", 0, 0, 2147483647);
    view.followed = Page.intSetting(params, "follow", 1, 0, 50) || 1;
    view.lookFrom = Page.intSetting(params, "view", 1, 1, 3);
    if (view.lookFrom === 2) throw new Error("bad view in the address (want 1 or 3): 2");
    view.follow = params.get("follow") === "0" ? 0 : view.followed;
    const paused = params.get("paused") === "1";
    view.panel = params.get("panel") !== "0";
    if (params.has("camera")) {
      const v = params.get("camera").split(",").map(Number);
      if (v.length !== 5 || v.some((x) => !Number.isFinite(x))) {
        throw new Error("bad camera in the address (want X,Y,Z,YAW,PITCH): " + params.get("camera"));
      }
      view.camera = { x: v[0], y: v[1], z: v[2], yaw: v[3], pitch: v[4] };
      view.follow = 0;
    }
    engine = await Page.startEngine();
    const list = new TextDecoder().decode(await Page.fetchBytes("examples/race/files.txt"));
    const names = list.split("\n").filter(Boolean);
    const entries = await Promise.all(
      names.map(async (name) => ({ path: "race/" + name, bytes: await Page.fetchBytes("examples/race/" + name) })),
    );
    loadRace(entries);
    if (view.follow > view.players) throw new Error(`no player ${view.follow} (the race has ${view.players})`);
    if (view.follow === 0 && view.camera === null) {
      draw(0); // the default camera, for F5 to start from
      view.camera = lastCamera();
    }
    engine.clockRestart(frame, paused ? 1 : 0, seconds());
    invalidate();
  } catch (e) {
    // Another race can still be opened.
    Page.showError(e.message);
    view.ready = false;
    if (!engine) return;
  }

  canvas.addEventListener("keydown", onKey);
  for (const type of ["mousedown", "mouseup", "mousemove"]) canvas.addEventListener(type, onMouse);
  canvas.addEventListener("mouseleave", () => (view.mouse = { x: -1, y: -1, buttons: 0 }));
  canvas.addEventListener("contextmenu", (event) => event.preventDefault());
  document.getElementById("play").addEventListener("click", () => onKey({ key: " ", preventDefault() {} }));
  Page.saveButtons(engine, canvas, (ext) => `view_${String(view.frame).padStart(5, "0")}.${ext}`);
  Page.acceptFiles(engine, ["pick-folder", "pick-zip"], openFiles);
  window.raceView = { benchmark };
  canvas.focus();
  requestAnimationFrame(tick);
})();
