// The records and archives fixtures.mjs writes against the engine's writer:
// every case of record_cases_gen that these writers can make (no spare
// bytes, a zero header) must come out byte for byte the same.
//   node fixtures_check.mjs <record_cases_gen>
import { execFileSync } from "node:child_process";
import { archiveBytes, shapeRecord } from "./fixtures.mjs";

const cases = JSON.parse(execFileSync(process.argv[2], { encoding: "utf8" }));
const hex = (bytes) => Buffer.from(bytes).toString("hex");
const record = (c) =>
  shapeRecord(c.vertices, c.primitives.map(({ indices, ...p }) => ({ ...p, corners: indices })), c.paint_jobs);
let failed = 0;
let checked = 0;
const expect = (name, got, want) => {
  ++checked;
  if (got === want) return;
  ++failed;
  console.error(`FAIL: ${name}: fixtures.mjs writes\n  ${got}\nthe engine\n  ${want}`);
};
for (const c of cases.records) {
  if (c.reserved !== 0 || c.unread.length !== 0 || c.unread_fill !== 0) continue;
  expect(`record "${c.name}"`, hex(record(c)), c.bytes);
}
for (const c of cases.archives) {
  if (c.header.some((b) => b !== 0)) continue;
  expect(`archive "${c.name}"`, hex(archiveBytes(c.entries.map((e) => [String.fromCharCode(...e.name), Buffer.from(e.data, "hex")]))), c.bytes);
}
if (checked === 0) {
  console.error("FAIL: no case that fixtures.mjs can write");
  process.exit(1);
}
if (failed > 0) process.exit(1);
console.log(`ok   fixtures.mjs writes ${checked} records and archives as the engine does`);
