// The car view: polysnap's picture of a car archive, its paint jobs and
// sizes, and a turntable (drag turns the car, the wheel moves the camera).
"use strict";

(async () => {
  const canvas = document.getElementById("view");
  const paintJobs = document.getElementById("paint-jobs");
  const sizeChoice = document.getElementById("size");
  const poseLine = document.getElementById("pose");
  const kDegreesPerPixel = 0.5;
  const kZoomPerWheelUnit = 0.0015;

  let engine;
  const state = {
    archive: null, // {name, bytes}
    materials: null, // bytes of defmat.txt
    folder: null, // where the engine's file system holds both, once written
    paint: 1,
    size: { width: 320, height: 200 },
    // polysnap's --turn (degrees) and --zoom, which the address's turn= and
    // zoom= give
    turn: 0,
    zoom: 1,
    turned: false,
  };

  const baseName = (path) => path.split("/").pop();
  // The pose is kept to three decimals, so the numbers shown, the address
  // and polysnap's --turn and --zoom with them all draw the same picture.
  const rounded = (value) => Number(value.toFixed(3));
  const poseText = (value) => String(value);
  // The name polysnap gives the picture.
  const pictureName = (ext) => engine.carOutputName(state.archive ? state.archive.name : "car.3sh", ext);

  function syncControls() {
    const jobs = Math.max(1, engine.carPaintJobs());
    if (paintJobs.childElementCount !== jobs) {
      paintJobs.replaceChildren();
      for (let p = 1; p <= jobs; ++p) {
        const button = document.createElement("button");
        button.type = "button";
        button.textContent = String(p);
        button.title = "Paint job " + p;
        button.addEventListener("click", () => attempt(() => (state.paint = p)));
        paintJobs.appendChild(button);
      }
    }
    for (const button of paintJobs.children) {
      button.setAttribute("aria-pressed", String(Number(button.textContent) === state.paint));
    }
    const sizeText = `${state.size.width}x${state.size.height}`;
    if (![...sizeChoice.options].some((o) => o.value === sizeText)) sizeChoice.add(new Option(sizeText));
    sizeChoice.value = sizeText;
    poseLine.textContent = `turn ${poseText(state.turn)}°, zoom ${poseText(state.zoom)}`;
    const params = Page.settings();
    params.set("paint", String(state.paint));
    params.set("size", sizeText);
    if (state.turned) {
      params.set("turn", poseText(state.turn));
      params.set("zoom", poseText(state.zoom));
    } else {
      params.delete("turn");
      params.delete("zoom");
    }
    Page.setAddress(params);
  }

  // Runs the render job on the car's folder, written afresh when the car or
  // its materials change; `reload` also when only the paint job or size
  // changed, else only the turntable moves.
  function draw(reload) {
    Page.pending(canvas);
    if (reload) {
      if (state.folder === null) {
        const files = [{ path: state.archive.name, bytes: state.archive.bytes }];
        if (state.materials) files.push({ path: "defmat.txt", bytes: state.materials });
        state.folder = Page.writeFiles(engine, files, "car");
      }
      engine.FS.chdir(state.folder);
      if (engine.carRender(state.archive.name, state.paint, state.size.width, state.size.height) !== 0) {
        throw new Error(`${state.archive.name}: ${engine.message()}`);
      }
    }
    if (state.turned && engine.carTurn(state.turn, state.zoom) !== 0) throw new Error(engine.message());
    if (reload) Page.showWarnings(engine);
    Page.present(engine, canvas, false, 0);
    syncControls();
  }

  // On failure the error stays on the page and the last good car comes back.
  function attempt(change) {
    const saved = { ...state };
    try {
      change();
      draw(true);
      Page.clearError();
    } catch (e) {
      Page.showError(e.message);
      // The car's folder may hold the files that failed: written again.
      Object.assign(state, saved, { folder: null });
      try {
        if (state.archive) draw(true);
      } catch (_) {
        // the shipped car itself failed: nothing else to show
      }
    }
  }

  function openFiles(contents) {
    const materials = contents.find((f) => baseName(f.path).toLowerCase() === "defmat.txt");
    const archive = contents.find((f) => f !== materials);
    attempt(() => {
      if (archive) state.archive = { name: baseName(archive.path), bytes: archive.bytes };
      if (materials) state.materials = materials.bytes;
      state.folder = null;
      state.paint = 1;
      state.turned = false;
    });
  }

  let turnQueued = false;
  function turnSoon() {
    state.turned = true;
    if (turnQueued) return;
    turnQueued = true;
    Page.pending(canvas);
    requestAnimationFrame(() => {
      turnQueued = false;
      try {
        draw(false);
      } catch (e) {
        Page.showError(e.message);
      }
    });
  }

  try {
    const params = Page.settings();
    engine = await Page.startEngine();
    state.paint = Page.intSetting(params, "paint", 1, 1, engine.maxPaintJob());
    state.size = Page.parseSize(engine, params.get("size") || "320x200");
    const carUrl = Page.siteAddress(params.get("car") || "examples/car.3sh");
    if (!carUrl) throw new Error("car= names an archive on this site, not another");
    if (params.has("turn") || params.has("zoom")) {
      if (engine.carPose(params.get("turn") || "0", params.get("zoom") || "1") !== 0) {
        throw new Error("bad turn= or zoom= in the address: " + engine.message());
      }
      state.turn = engine.carPoseTurn();
      state.zoom = engine.carPoseZoom();
      state.turned = true;
    }
    const [bytes, materials] = await Promise.all([
      Page.fetchBytes(carUrl),
      Page.fetchBytes(new URL("defmat.txt", carUrl)).catch(() => Page.fetchBytes("examples/defmat.txt")),
    ]);
    const path = carUrl.pathname;
    let name = baseName(path);
    try {
      name = baseName(decodeURIComponent(path));
    } catch {}  // a stray "%" stays as it is
    state.archive = { name, bytes };
    state.materials = materials;
    draw(true);
  } catch (e) {
    Page.showError(e.message);
    if (!engine) return;
  }

  sizeChoice.addEventListener("change", () => attempt(() => (state.size = Page.parseSize(engine, sizeChoice.value))));
  document.getElementById("reset").addEventListener("click", () => {
    state.turn = 0;
    state.zoom = 1;
    state.turned = false;
    attempt(() => {});
  });
  Page.saveButtons(engine, pictureName);
  Page.acceptFiles(engine, canvas, ["pick"], openFiles);

  let dragX = null;
  canvas.addEventListener("pointerdown", (event) => {
    dragX = event.clientX;
    canvas.setPointerCapture(event.pointerId);
  });
  canvas.addEventListener("pointermove", (event) => {
    if (dragX === null) return;
    state.turn = rounded(state.turn + (event.clientX - dragX) * kDegreesPerPixel);
    dragX = event.clientX;
    turnSoon();
  });
  const endDrag = () => (dragX = null);
  canvas.addEventListener("pointerup", endDrag);
  canvas.addEventListener("pointercancel", endDrag);
  canvas.addEventListener(
    "wheel",
    (event) => {
      event.preventDefault();
      const zoom = state.zoom * Math.exp(event.deltaY * kZoomPerWheelUnit);
      state.zoom = rounded(Math.min(engine.carFarthestZoom(), Math.max(engine.carNearestZoom(), zoom)));
      turnSoon();
    },
    { passive: false },
  );
})();
