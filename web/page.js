// What both views share: starting the engine, the error line, the address
// settings, putting the engine's picture on the canvas, downloads, and
// reading what a user picks or drops (files, folders, zips).
"use strict";

const Page = (() => {
  const errorLine = () => document.getElementById("error");

  function showError(text) {
    const line = errorLine();
    line.textContent = text;
    line.hidden = false;
  }

  function clearError() {
    const line = errorLine();
    line.textContent = "";
    line.hidden = true;
  }

  // The engine's warnings of its last load, below the error line, as the
  // commands print them.
  function showWarnings(engine) {
    const area = document.getElementById("warnings");
    const lines = [];
    for (let i = 0; i < engine.warningCount(); ++i) lines.push("warning: " + engine.warning(i));
    area.textContent = lines.join("\n");
    area.hidden = lines.length === 0;
  }

  // The engine's entry points by name, with the module kept for its file
  // system and memory. A fault inside it ends in the error line too.
  async function startEngine() {
    const module = await createPolysnap({
      onAbort: (what) => showError("The engine stopped: " + what + ". Reload the page."),
      print: () => {},
      printErr: () => {},
    });
    const c = (name, result, args) => module.cwrap(name, result, args);
    return {
      module,
      FS: module.FS,
      message: c("web_message", "string", []),
      warningCount: c("web_warning_count", "number", []),
      warning: c("web_warning", "string", ["number"]),
      carRender: c("web_car_render", "number", ["string", "number", "number", "number"]),
      carPaintJobs: c("web_car_paint_jobs", "number", []),
      carPose: c("web_car_pose", "number", ["string", "string"]),
      carPoseTurn: c("web_car_pose_turn", "number", []),
      carPoseZoom: c("web_car_pose_zoom", "number", []),
      carNearestZoom: c("web_car_nearest_zoom", "number", []),
      carFarthestZoom: c("web_car_farthest_zoom", "number", []),
      carTurn: c("web_car_turn", "number", ["number", "number"]),
      maxPaintJob: c("web_max_paint_job", "number", []),
      carOutputName: c("web_car_output_name", "string", ["string", "string"]),
      word: c("web_word", "number", ["number"]),
      viewParse: c("web_view_parse", "number", []),
      parsedWidth: c("web_parsed_width", "number", []),
      parsedHeight: c("web_parsed_height", "number", []),
      raceLoad: c("web_race_load", "number", ["string", "string"]),
      raceLastFrame: c("web_race_last_frame", "number", []),
      raceOpen: c("web_race_open", "number", []),
      viewStart: c("web_view_start", "number", ["number"]),
      raceStep: c("web_race_step", "number", ["number"]),
      pointerMoved: c("web_pointer_moved", "number", ["number", "number"]),
      pointerButton: c("web_pointer_button", "number", ["number", "number"]),
      key: c("web_key", "number", ["string", "number", "number"]),
      turn: c("web_turn", "number", ["number", "number"]),
      viewRedraw: c("web_view_redraw", null, []),
      viewPlain: c("web_view_plain", null, []),
      viewSay: c("web_view_say", null, ["string", "number"]),
      viewCommand: c("web_view_command", "string", []),
      viewFollow: c("web_view_follow", "number", []),
      viewLook: c("web_view_look", "number", []),
      clockSeek: c("web_clock_seek", null, ["number", "number"]),
      clockRestart: c("web_clock_restart", null, ["number", "number", "number"]),
      clockPaused: c("web_clock_paused", "number", []),
      clockSpeed: c("web_clock_speed", "number", []),
      cameraField: c("web_camera_field", "number", ["number"]),
      pictureRgba: c("web_picture_rgba", "number", ["number"]),
      pictureWidth: c("web_picture_width", "number", []),
      pictureHeight: c("web_picture_height", "number", []),
      saveTga: c("web_save_tga", "number", ["string"]),
      backgroundGiven: c("web_background_given", "number", []),
      fileLimit: c("web_file_limit", "number", []),
    };
  }

  const settings = () => new URLSearchParams(window.location.search);

  function intSetting(params, name, fallback, min, max) {
    if (!params.has(name)) return fallback;
    const text = params.get(name);
    const value = Number(text);
    if (!/^[+-]?\d+$/.test(text) || value < min || value > max) {
      throw new Error(`bad ${name} in the address (want ${min} to ${max}): ${text}`);
    }
    return value;
  }

  // Settings as the commands' words, read by the engine as the commands
  // read their options; what they refuse is refused in their words. Each
  // word goes over whole, as bytes.
  function parseWords(engine, words) {
    const encoder = new TextEncoder();
    for (const word of words) {
      const bytes = encoder.encode(word);
      const room = engine.word(bytes.length);
      if (!room) throw new Error(engine.message());
      engine.module.HEAPU8.set(bytes, room);
    }
    if (engine.viewParse() !== 0) throw new Error(engine.message());
  }

  // A size as --size takes it.
  function parseSize(engine, text) {
    parseWords(engine, ["--size", text]);
    return { width: engine.parsedWidth(), height: engine.parsedHeight() };
  }

  function setAddress(params) {
    const query = params.toString();
    window.history.replaceState(null, "", query ? "?" + query : window.location.pathname);
  }

  // The engine's last picture onto the canvas at 1:1, straight from its
  // memory. A view (opaque) has no alpha channel, which spares the canvas a
  // premultiply. data-frame says which replay frame is shown; data-draws
  // counts.
  function present(engine, canvas, opaque, frame) {
    const pointer = engine.pictureRgba(opaque ? 1 : 0);
    if (!pointer) throw new Error(engine.message() || "no picture to show");
    const w = engine.pictureWidth();
    const h = engine.pictureHeight();
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
    }
    const pixels = new Uint8ClampedArray(engine.module.HEAPU8.buffer, pointer, w * h * 4);
    canvas.getContext("2d", { alpha: !opaque }).putImageData(new ImageData(pixels, w, h), 0, 0);
    canvas.dataset.frame = String(frame);
    canvas.dataset.draws = String(Number(canvas.dataset.draws || 0) + 1);
  }

  function pending(canvas) {
    delete canvas.dataset.frame;
  }

  function download(name, blob) {
    const link = document.createElement("a");
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  }

  // The page's two save buttons, both writing the picture shown as a still,
  // as the commands write it whatever the canvas shows: the key as alpha
  // unless the address asked for a background. The PNG is the browser's,
  // the TGA the engine's own writer's. name(ext) names the file.
  // `plain`, when given, draws the picture to save without what the view
  // writes over it; `saved` is told the name.
  function saveButtons(engine, name, plain = () => {}, saved = () => {}) {
    document.getElementById("save-png").addEventListener("click", () => {
      plain();
      const pointer = engine.pictureRgba(engine.backgroundGiven());
      if (!pointer) {
        showError("cannot write the PNG picture: " + (engine.message() || "no picture"));
        return;
      }
      const still = document.createElement("canvas");
      still.width = engine.pictureWidth();
      still.height = engine.pictureHeight();
      const pixels = new Uint8ClampedArray(engine.module.HEAPU8.buffer, pointer, still.width * still.height * 4);
      still.getContext("2d").putImageData(new ImageData(pixels, still.width, still.height), 0, 0);
      const file = name("png");
      still.toBlob((blob) => download(file, blob), "image/png");
      saved(file);
    });
    document.getElementById("save-tga").addEventListener("click", () => {
      const path = "/picture.tga";
      plain();
      if (engine.saveTga(path) !== 0) {
        showError("cannot write the TGA picture: " + engine.message());
        return;
      }
      const bytes = engine.FS.readFile(path);
      engine.FS.unlink(path);
      const file = name("tga");
      download(file, new Blob([bytes], { type: "image/x-tga" }));
      saved(file);
    });
  }

  function removeTree(FS, dir) {
    for (const name of FS.readdir(dir)) {
      if (name === "." || name === "..") continue;
      const path = dir + "/" + name;
      if (FS.isDir(FS.lstat(path).mode)) removeTree(FS, path);
      else FS.unlink(path);
    }
    FS.rmdir(dir);
  }

  // Writes {path, bytes} entries into the view's one folder of the engine's
  // file system, emptied first so that no earlier files stay in memory or
  // mix with these, and returns that folder.
  function writeFiles(engine, entries, name) {
    const root = "/" + name;
    engine.FS.chdir("/");
    if (engine.FS.analyzePath(root).exists) removeTree(engine.FS, root);
    engine.FS.mkdir(root);
    for (const { path, bytes } of entries) {
      const parts = path.split("/").filter((p) => p !== "" && p !== "." && p !== "..");
      let dir = root;
      for (const part of parts.slice(0, -1)) {
        dir += "/" + part;
        if (!engine.FS.analyzePath(dir).exists) engine.FS.mkdir(dir);
      }
      if (parts.length > 0) engine.FS.writeFile(dir + "/" + parts[parts.length - 1], bytes);
    }
    return root;
  }

  // A drop or pick holds at most this much in all, zips opened.
  const kLargestDrop = 256 << 20;
  const mib = (n) => `${n / (1 << 20)} MiB`;

  // What one drop may still read: every file and every inflated zip entry
  // takes from it, and no single one may pass the engine's file limit.
  function readBudget(engine) {
    const perFile = engine.fileLimit();
    let left = kLargestDrop;
    return {
      take(name, size) {
        if (size > perFile) throw new Error(`${name} is larger than ${mib(perFile)}, more than this page reads of one file`);
        if (size > left) throw new Error(`the files come to more than ${mib(kLargestDrop)} in all, more than this page reads`);
        left -= size;
      },
    };
  }

  // An entry's inflated bytes, never more than it declares.
  async function inflate(raw, size, name) {
    const reader = new Blob([raw]).stream().pipeThrough(new DecompressionStream("deflate-raw")).getReader();
    const out = new Uint8Array(size);
    let got = 0;
    try {
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        if (value.length > size - got) throw new Error(`damaged zip file: ${name} holds more than it declares`);
        out.set(value, got);
        got += value.length;
      }
    } catch (e) {
      reader.cancel().catch(() => {});
      throw e.message.startsWith("damaged zip file") ? e : new Error(`damaged zip file: ${name} does not inflate`);
    }
    if (got !== size) throw new Error(`damaged zip file: ${name} holds less than it declares`);
    return out;
  }

  // Zip archives, read here so nothing is uploaded: stored and deflated
  // entries, found through the central directory. Every entry's size is
  // checked before any is inflated, and each must have data of its own:
  // records sharing one would inflate it again and again.
  async function readZip(buffer, budget) {
    const data = new DataView(buffer);
    const bytes = new Uint8Array(buffer);
    let end = -1;
    for (let i = bytes.length - 22; i >= Math.max(0, bytes.length - 65557); --i) {
      if (data.getUint32(i, true) === 0x06054b50) {
        end = i;
        break;
      }
    }
    if (end < 0) throw new Error("not a zip file");
    const count = data.getUint16(end + 10, true);
    let at = data.getUint32(end + 16, true);
    const records = [];
    const names = new TextDecoder();
    const locals = new Set();
    for (let k = 0; k < count; ++k) {
      if (at + 46 > bytes.length || data.getUint32(at, true) !== 0x02014b50) throw new Error("damaged zip file");
      const method = data.getUint16(at + 10, true);
      const packed = data.getUint32(at + 20, true);
      const size = data.getUint32(at + 24, true);
      const nameLength = data.getUint16(at + 28, true);
      const extra = data.getUint16(at + 30, true);
      const comment = data.getUint16(at + 32, true);
      const local = data.getUint32(at + 42, true);
      const name = names.decode(bytes.subarray(at + 46, at + 46 + nameLength));
      at += 46 + nameLength + extra + comment;
      if (name.endsWith("/")) continue;
      if (locals.has(local)) throw new Error(`damaged zip file: ${name} shares its data with another entry`);
      locals.add(local);
      if (local + 30 > bytes.length || data.getUint32(local, true) !== 0x04034b50) throw new Error("damaged zip file");
      const start = local + 30 + data.getUint16(local + 26, true) + data.getUint16(local + 28, true);
      if (start + packed > bytes.length) throw new Error("damaged zip file");
      if (method !== 0 && method !== 8) throw new Error(`zip entry ${name} uses a method this page cannot read`);
      if (method === 0 && packed !== size) throw new Error(`damaged zip file: ${name} holds other than it declares`);
      budget.take(name, size);
      records.push({ name, method, size, raw: bytes.subarray(start, start + packed) });
    }
    const entries = [];
    for (const { name, method, size, raw } of records) {
      entries.push({ path: name, bytes: method === 0 ? raw.slice() : await inflate(raw, size, name) });
    }
    return entries;
  }

  // Files from a file input (with their folder paths when a folder was
  // picked) or a drop (folders walked), as {path, file}.
  function pickedFiles(fileList) {
    return Array.from(fileList, (file) => ({ path: file.webkitRelativePath || file.name, file }));
  }

  async function droppedFiles(transfer) {
    const entries = Array.from(transfer.items || [])
      .map((item) => (item.webkitGetAsEntry ? item.webkitGetAsEntry() : null))
      .filter(Boolean);
    if (entries.length === 0) return pickedFiles(transfer.files);
    const out = [];
    const walk = async (entry, prefix) => {
      if (entry.isFile) {
        const file = await new Promise((ok, fail) => entry.file(ok, fail));
        out.push({ path: prefix + entry.name, file });
      } else if (entry.isDirectory) {
        const reader = entry.createReader();
        for (;;) {
          const batch = await new Promise((ok, fail) => reader.readEntries(ok, fail));
          if (batch.length === 0) break;
          for (const child of batch) await walk(child, prefix + entry.name + "/");
        }
      }
    };
    for (const entry of entries) await walk(entry, "");
    return out;
  }

  // Picked or dropped files as {path, bytes}, every zip among them opened.
  // Sizes are checked before anything is read.
  async function fileContents(engine, files) {
    const budget = readBudget(engine);
    for (const { path, file } of files) budget.take(path, file.size);
    const out = [];
    for (const { path, file } of files) {
      const buffer = await file.arrayBuffer();
      if (/\.zip$/i.test(path)) {
        for (const entry of await readZip(buffer, budget)) out.push(entry);
      } else {
        out.push({ path, bytes: new Uint8Array(buffer) });
      }
    }
    return out;
  }

  // Files picked through the given file inputs or dropped anywhere on the
  // page are read and go to open(contents); what fails shows in the error
  // line. The canvas owes a new picture from the moment they come, unless
  // reading them fails: the engine has not been touched, so the picture
  // shown is still the one named.
  function acceptFiles(engine, canvas, inputIds, open) {
    const opened = async (files) => {
      const frame = canvas.dataset.frame;
      const draws = canvas.dataset.draws;
      pending(canvas);
      let contents;
      try {
        contents = await fileContents(engine, await files);
        if (contents.length === 0) throw new Error("nothing to open");
      } catch (e) {
        if (frame !== undefined && canvas.dataset.frame === undefined && canvas.dataset.draws === draws) {
          canvas.dataset.frame = frame;
        }
        showError(e.message);
        return;
      }
      try {
        await open(contents);
      } catch (e) {
        showError(e.message);
      }
    };
    for (const id of inputIds) {
      const input = document.getElementById(id);
      input.addEventListener("change", () => {
        opened(pickedFiles(input.files));
        input.value = "";
      });
    }
    window.addEventListener("dragover", (event) => {
      event.preventDefault();
      document.body.classList.add("dropping");
    });
    window.addEventListener("dragleave", () => document.body.classList.remove("dropping"));
    window.addEventListener("drop", (event) => {
      event.preventDefault();
      document.body.classList.remove("dropping");
      opened(droppedFiles(event.dataTransfer));
    });
  }

  // An address the page took from its own address, resolved as the browser
  // will fetch it; null unless it is on this site, under the page's folder.
  // No pattern on the text can tell: the browser drops tabs and spaces and
  // reads "\\" as "/" before it resolves.
  function siteAddress(text) {
    let url;
    try {
      url = new URL(text, window.location.href);
    } catch {
      return null;
    }
    const site = new URL(".", window.location.href);
    if (url.origin !== site.origin || !url.pathname.startsWith(site.pathname)) return null;
    return url;
  }

  async function fetchBytes(url) {
    const response = await fetch(url);
    if (!response.ok) throw new Error(`cannot load ${url} (${response.status})`);
    return new Uint8Array(await response.arrayBuffer());
  }

  return {
    showError, clearError, showWarnings, startEngine, settings, intSetting, parseWords, parseSize, setAddress, present, pending,
    download, saveButtons, writeFiles, acceptFiles, siteAddress, fetchBytes,
  };
})();
