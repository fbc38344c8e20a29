// shapetool's race export in three.js, in headless Chromium without WebGL:
// GLTFLoader reads it and an AnimationMixer on the loaded scene runs the
// replay; at each time asked the named node must stand, and face, where the
// replay frame places its car.
//   node race_in_three.mjs <cases.json>
// cases.json: [{file, unit, node, frame, time, x, y, z, yaw, pitch, roll}],
// the car in scene units and radians as the race holds it, the file beside
// cases.json exported at `unit` metres per scene unit.
import fs from "node:fs";
import path from "node:path";
import { expect, runCases } from "../web/harness.mjs";
import { openThreePage } from "./three_page.mjs";

const casesFile = path.resolve(process.argv[2]);
const cases = JSON.parse(fs.readFileSync(casesFile, "utf8"));
const page = `<!doctype html><title>race</title>
<script type="importmap">{"imports": {"three": "/build/three.module.js"}}</script>
<script type="module">
import * as THREE from "three";
import { GLTFLoader } from "/examples/jsm/loaders/GLTFLoader.js";
window.at = async (name, node, time) => {
  const bytes = await (await fetch(name)).arrayBuffer();
  const gltf = await new GLTFLoader().parseAsync(bytes, "");
  const mixer = new THREE.AnimationMixer(gltf.scene);
  for (const clip of gltf.animations) mixer.clipAction(clip).play();
  mixer.setTime(time);
  // The loader makes names fit its animation paths, spaces as "_".
  const o = gltf.scene.getObjectByName(THREE.PropertyBinding.sanitizeNodeName(node));
  if (!o) return null;
  o.updateWorldMatrix(true, false);
  const p = new THREE.Vector3(), q = new THREE.Quaternion(), s = new THREE.Vector3();
  o.matrixWorld.decompose(p, q, s);
  return { clips: gltf.animations.length, p: p.toArray(), q: q.toArray() };
};
window.ready = true;
</script>`;
const dir = path.dirname(casesFile);

// The engine's turns (x right, y forward, z up), then the export's axes:
// X = -x, Y = z, Z = y.
function expected(c) {
  const unit = c.unit;
  const rz = (a) => [[Math.cos(a), -Math.sin(a), 0], [Math.sin(a), Math.cos(a), 0], [0, 0, 1]];
  const rx = (a) => [[1, 0, 0], [0, Math.cos(a), -Math.sin(a)], [0, Math.sin(a), Math.cos(a)]];
  const ry = (a) => [[Math.cos(a), 0, Math.sin(a)], [0, 1, 0], [-Math.sin(a), 0, Math.cos(a)]];
  const mul = (a, b) => a.map((row) => b[0].map((_, j) => row.reduce((s, v, k) => s + v * b[k][j], 0)));
  const C = [[-1, 0, 0], [0, 0, 1], [0, 1, 0]];
  const m = mul(mul(C, mul(mul(rz(c.yaw), rx(c.pitch)), ry(c.roll))), C);  // C is its own transpose
  return { p: [-c.x * unit, c.z * unit, c.y * unit], m };
}

// The node's turn as a matrix, from its quaternion.
function matrix([x, y, z, w]) {
  return [
    [1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)],
    [2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)],
    [2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)],
  ];
}

const served = {};
for (const c of cases) served["/" + c.file] = path.join(dir, c.file);
const { tab, problems, close } = await openThreePage(dir, page, served);

const ok = await runCases(cases.map((c) => [
  `${c.file}: ${c.node} at ${c.time} s stands where frame ${c.frame} places the car`, async () => {
    const got = await tab.evaluate((f, n, t) => window.at(f, n, t), "/" + c.file, c.node, c.time);
    expect(got !== null, `no node named ${c.node}`);
    expect(got.clips === 1, `${got.clips} animations`);
    const want = expected(c);
    // The keys are floats: a place within a millimetre, a turn within 1e-5.
    const off = Math.hypot(...got.p.map((v, k) => v - want.p[k]));
    expect(off < 1e-3, `at ${JSON.stringify(got.p)}, frame ${c.frame} is at ${JSON.stringify(want.p)}`);
    const m = matrix(got.q);
    const worst = Math.max(...m.flatMap((row, i) => row.map((v, j) => Math.abs(v - want.m[i][j]))));
    expect(worst < 1e-5, `turned ${JSON.stringify(m)}, frame ${c.frame} turns ${JSON.stringify(want.m)}`);
    expect(problems.length === 0, problems.join("; "));
  },
]));
await close();
process.exit(ok ? 0 : 1);
