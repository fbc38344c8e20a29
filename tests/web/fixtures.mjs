// Shape archives and zips built in the test from readable records. The
// archives are laid out as scene/shape_record.h writes them, which
// fixtures_check.mjs holds them to.
import zlib from "node:zlib";

// An archive of [name, record bytes] entries, with a zero header.
export function archiveBytes(entries) {
  const directory = 6 + 8 * entries.length;
  const size = directory + entries.reduce((n, [, record]) => n + record.length, 0);
  const out = Buffer.alloc(size);
  out.writeInt16LE(entries.length, 4);
  let offset = 0;
  entries.forEach(([name, record], i) => {
    out.write(name.padEnd(4, "\0").slice(0, 4), 6 + 4 * i, "latin1");
    out.writeInt32LE(offset, 6 + 4 * entries.length + 4 * i);
    Buffer.from(record).copy(out, directory + offset);
    offset += record.length;
  });
  return out;
}

// One shape record, its reserved byte and unread block zero.
export function shapeRecord(vertices, primitives, paintJobs) {
  const bytes = [vertices.length, primitives.length, paintJobs, 0];
  const i16 = (v) => bytes.push(v & 0xff, (v >> 8) & 0xff);
  for (const [x, y, z] of vertices) {
    i16(x);
    i16(z);
    i16(y);
  }
  for (let k = 0; k < 8 * primitives.length; ++k) bytes.push(0);
  for (const { type, flags, materials, corners } of primitives) bytes.push(type, flags, ...materials, ...corners);
  return bytes;
}

// A lopsided wedge with no symmetry, so a mirrored or flipped picture cannot
// pass; paint job 2 uses the patterned materials (13 glass, 15 grill).
export function wedgeShape() {
  const vertices = [[-30, -50, 4], [30, -50, 4], [0, 50, 4], [-10, -40, 30]];
  const twoSided = 1;
  const face = (corners, one, two) => ({ type: 3, flags: twoSided, materials: [one, two], corners });
  return shapeRecord(vertices, [
    face([0, 1, 3], 1, 4),
    face([0, 2, 3], 2, 13),
    face([1, 2, 3], 3, 15),
    face([0, 1, 2], 5, 17),
    { type: 2, flags: 0, materials: [23, 24], corners: [2, 3] },
  ], 2);
}

// The zip format's CRC-32 (reflected, polynomial 0xEDB88320), here since
// zlib.crc32 came only in Node 20.15 and 22.2.
const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
export function crc32(bytes) {
  let crc = 0xffffffff;
  for (const b of bytes) crc = crcTable[(crc ^ b) & 0xff] ^ (crc >>> 8);
  return (crc ^ 0xffffffff) >>> 0;
}

// A zip of {path, bytes} entries, deflated, as a user's archiver makes one.
export function zipBytes(entries) {
  const locals = [];
  const centrals = [];
  let offset = 0;
  for (const { path, bytes } of entries) {
    const name = Buffer.from(path);
    const packed = zlib.deflateRawSync(bytes);
    const crc = crc32(bytes);
    const local = Buffer.alloc(30);
    local.writeUInt32LE(0x04034b50, 0);
    local.writeUInt16LE(20, 4);
    local.writeUInt16LE(8, 8);
    local.writeUInt32LE(crc, 14);
    local.writeUInt32LE(packed.length, 18);
    local.writeUInt32LE(bytes.length, 22);
    local.writeUInt16LE(name.length, 26);
    const central = Buffer.alloc(46);
    central.writeUInt32LE(0x02014b50, 0);
    central.writeUInt16LE(20, 4);
    central.writeUInt16LE(20, 6);
    central.writeUInt16LE(8, 10);
    central.writeUInt32LE(crc, 16);
    central.writeUInt32LE(packed.length, 20);
    central.writeUInt32LE(bytes.length, 24);
    central.writeUInt16LE(name.length, 28);
    central.writeUInt32LE(offset, 42);
    locals.push(local, name, packed);
    centrals.push(central, name);
    offset += 30 + name.length + packed.length;
  }
  const directory = Buffer.concat(centrals);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(entries.length, 8);
  end.writeUInt16LE(entries.length, 10);
  end.writeUInt32LE(directory.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, directory, end]);
}

// Where central directory record k of a zip begins.
export function centralRecord(zip, k) {
  let at = zip.readUInt32LE(zip.length - 22 + 16);
  for (let i = 0; i < k; ++i) at += 46 + zip.readUInt16LE(at + 28) + zip.readUInt16LE(at + 30) + zip.readUInt16LE(at + 32);
  return at;
}
