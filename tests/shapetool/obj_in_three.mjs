// shapetool's OBJ export as three.js's OBJLoader shows it in headless
// Chromium: the faces meshes (the body's, and each wheel's and sphere's),
// the lines and the points objects of their own, each holding what the
// file wrote.
//   node obj_in_three.mjs <directory holding car.obj and kind.obj>
import fs from "node:fs";
import path from "node:path";
import { expect, runCases } from "../web/harness.mjs";
import { openThreePage } from "./three_page.mjs";

const [dir] = process.argv.slice(2).map((p) => path.resolve(p));
const page = `<!doctype html><title>obj</title>
<script type="importmap">{"imports": {"three": "/build/three.module.js"}}</script>
<script type="module">
import { OBJLoader } from "/examples/jsm/loaders/OBJLoader.js";
window.load = async (name) => {
  const group = new OBJLoader().parse(await (await fetch(name)).text());
  return group.children.map((o) => ({ name: o.name, kind: o.type, vertices: o.geometry.attributes.position.count }));
};
window.ready = true;
</script>`;

// What the file itself holds: per object, its element lines and corners.
function written(file) {
  const objects = {};
  let current = null;
  for (const line of fs.readFileSync(file, "utf8").split("\n")) {
    const [word, ...rest] = line.trim().split(/\s+/);
    if (word === "o") current = objects[rest.join(" ")] = { f: 0, l: 0, p: 0 };
    else if (word === "f" || word === "l" || word === "p") current[word] += rest.length;
  }
  return objects;
}

const served = {};
for (const name of ["car.obj", "kind.obj"]) served["/" + name] = path.join(dir, name);
const { tab, problems, close } = await openThreePage(dir, page, served);

const kinds = { f: "Mesh", l: "LineSegments", p: "Points" };
const ok = await runCases(["car.obj", "kind.obj"].map((name) => [
  `${name}: meshes of the faces, lines and points apart`, async () => {
    const got = await tab.evaluate((n) => window.load(n), "/" + name);
    const want = written(path.join(dir, name));
    expect(got.length === Object.keys(want).length, `objects ${JSON.stringify(got)} for ${JSON.stringify(want)}`);
    for (const o of got) {
      const counts = want[o.name];
      expect(counts !== undefined, `${o.name} is not an object of the file`);
      const [element] = Object.entries(counts).filter(([, n]) => n > 0);
      expect(element && o.kind === kinds[element[0]], `${o.name} is ${o.kind}: ${JSON.stringify(counts)}`);
      // A line of two corners is a segment of two vertices; faces are triangles.
      expect(o.vertices === element[1], `${o.name}: ${o.vertices} vertices for ${element[1]} corners`);
    }
    expect(problems.length === 0, problems.join("; "));
  },
]));
await close();
process.exit(ok ? 0 : 1);
