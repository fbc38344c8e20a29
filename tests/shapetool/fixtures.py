"""Shape archives and pictures built from readable records, for the tests.
The archives are laid out as scene/shape_record.h writes them, which
fixtures_check.py holds them to."""
import struct


def record(vertices, primitives, paint_jobs=1, reserved=0, skipped=b""):
    """vertices: (x, y, z) file units; primitives: (type, flags, [materials], [indices])."""
    out = bytes([len(vertices), len(primitives), paint_jobs, reserved])
    for x, y, z in vertices:
        out += struct.pack("<hhh", x, z, y)
    out += skipped.ljust(8 * len(primitives), b"\xee")[: 8 * len(primitives)]
    for t, flags, materials, indices in primitives:
        out += struct.pack("<bB", t, flags) + bytes(materials) + bytes(indices)
    return out


def archive(entries, header=b"\xee\xee\xee\xee"):
    """entries: (name, data) in order; data laid out behind the directory."""
    out = header + struct.pack("<h", len(entries))
    for name, _ in entries:
        out += name.encode("latin-1").ljust(4, b"\0")[:4]
    offset = 0
    for _, data in entries:
        out += struct.pack("<i", offset)
        offset += len(data)
    for _, data in entries:
        out += data
    return out


def entry_data(path):
    """(name bytes, data up to the next entry) for every entry of an archive."""
    b = open(path, "rb").read()
    n = struct.unpack_from("<h", b, 4)[0]
    names = [b[6 + 4 * i: 10 + 4 * i] for i in range(n)]
    offsets = [struct.unpack_from("<i", b, 6 + 4 * n + 4 * i)[0] for i in range(n)]
    start = 6 + 8 * n
    out = []
    for i in range(n):
        later = [o for o in offsets if o > offsets[i]]
        end = start + min(later) if later else len(b)
        out.append((names[i], b[start + offsets[i]: end]))
    return out


def every_kind():
    """One shape with every primitive type: point, line, triangle, polygons,
    a sphere, a wheel and a type the engine does not draw."""
    v = [(0, 0, 0), (512, 0, 0), (512, 512, 0), (0, 512, 0), (0, 0, 512), (256, 256, 700),
         (600, 0, 100), (600, 0, 200), (600, 100, 100), (560, 0, 100), (560, 0, 200), (560, 100, 100)]
    prims = [
        (1, 0, [3], [5]),
        (2, 2, [4], [4, 5]),
        (3, 0, [5], [0, 1, 4]),
        (4, 1, [6], [0, 3, 2, 1]),
        (5, 0, [7], [0, 1, 2, 3, 5]),
        (11, 0, [8], [5, 4]),
        (12, 0, [9], [6, 7, 8, 9, 10, 11]),
        (0, 0, [1], []),
        (3, 0, [2], [0, 1, 200]),
    ]
    return record(v, prims, reserved=0x5a, skipped=bytes(range(72)))


def read_tga(path):
    """(width, height, depth, pixels as rows of bytes top row first, colour map)
    for run-length and uncompressed files."""
    b = open(path, "rb").read()
    idlen, cmtype, itype = b[0], b[1], b[2]
    cmfirst, cmlen, cmbits = struct.unpack_from("<HHB", b, 3)
    w, h, depth, desc = struct.unpack_from("<HHBB", b, 12)
    pos = 18 + idlen
    cmap = []
    if cmtype:
        eb = (cmbits + 7) // 8
        cmap = [tuple(b[pos + eb * i: pos + eb * i + 3]) for i in range(cmlen)]
        pos += eb * cmlen
    bpp = (depth + 7) // 8
    pixels = []
    if itype in (1, 2, 3):
        pixels = [b[pos + bpp * i: pos + bpp * (i + 1)] for i in range(w * h)]
    while len(pixels) < w * h:
        head = b[pos]
        pos += 1
        if head & 0x80:
            value = b[pos: pos + bpp]
            pos += bpp
            pixels += [value] * ((head & 0x7F) + 1)
        else:
            for _ in range(head + 1):
                pixels.append(b[pos: pos + bpp])
                pos += bpp
    rows = [pixels[r * w:(r + 1) * w] for r in range(h)]
    if not desc & 0x20:
        rows.reverse()
    return w, h, depth, rows, cmap


def write_tga32(path, rows):
    """An uncompressed 32-bit file (type 2, 8 alpha bits, top row first) of
    rows of (blue, green, red, alpha)."""
    h, w = len(rows), len(rows[0])
    out = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, w, h, 32, 0x28)
    for row in rows:
        for p in row:
            out += bytes(p)
    open(path, "wb").write(out)


def primitives(data):
    """The primitives of a shape record: (type, flags, [materials], [(x, y, z)...])."""
    v_count, p_count, jobs = data[0], data[1], data[2]
    vertices = []
    for i in range(v_count):
        x, z, y = struct.unpack_from("<hhh", data, 4 + 6 * i)
        vertices.append((x, y, z))
    at = 4 + 6 * v_count + 8 * p_count
    out = []
    for _ in range(p_count):
        t, flags = struct.unpack_from("<bB", data, at)
        at += 2
        materials = list(data[at: at + jobs])
        at += jobs
        n = {1: 1, 2: 2, 3: 3, 11: 2, 12: 6}.get(t, t if 4 <= t <= 10 else 0)
        out.append((t, flags, materials, [vertices[i] for i in data[at: at + n]]))
        at += n
    return out


def metres(p, unit=20):
    """A point in file units (x right, y forward, z up) as an interchange
    file holds it: X = -x, Y = z, Z = y, in metres at `unit` per scene unit."""
    x, y, z = p
    s = unit / 512
    return (-x * s, z * s, y * s)


def cylinder(outer, inner, radius, segments=24):
    """A closed cylinder between two face centres on the x axis (file units):
    (vertices, faces) with vertex numbers from 0, rim rings and capped ends."""
    import math
    vertices, faces = [], []
    for cx in (outer[0], inner[0]):
        for k in range(segments):
            a = 2 * math.pi * k / segments
            vertices.append((cx, outer[1] + radius * math.cos(a), outer[2] + radius * math.sin(a)))
    vertices += [outer, inner]
    for k in range(segments):
        j = (k + 1) % segments
        faces.append([k, j, segments + j, segments + k])
        faces.append([2 * segments, j, k])
        faces.append([2 * segments + 1, segments + k, segments + j])
    return vertices, faces


def rounded_body(around, along, length=55, width=29, height=15, middle=25):
    """A car body finely divided: a superellipsoid in file units with
    `around` quads about its length and `along` rings from end to end.
    (vertices, faces) with vertex numbers from 0, each face with its ring
    (0 at the rear) and its place around (from the right, going up)."""
    import math
    vertices, faces = [], []
    for i in range(along + 1):
        t = -1 + 2 * i / along
        r = (1 - abs(t) ** 4) ** 0.25
        for j in range(around):
            a = 2 * math.pi * j / around
            c, s = math.cos(a), math.sin(a)
            vertices.append((width * r * math.copysign(abs(c) ** 0.5, c), length * t,
                             middle + height * r * math.copysign(abs(s) ** 0.5, s)))
    for i in range(along):
        for j in range(around):
            a, b = i * around + j, i * around + (j + 1) % around
            faces.append(([a, b, b + around, a + around], (i, j)))
    return vertices, faces


def obj_text(objects, mtllib=None):
    """An OBJ of (name, [(vertices, [(corners, material)...])...]) with
    vertices in file units, written in metres; a face of two corners is a
    line."""
    lines = [f"mtllib {mtllib}"] if mtllib else []
    count = 0
    for name, parts in objects:
        lines.append(f"o {name}")
        for vertices, faces in parts:
            for v in vertices:
                lines.append("v %.6f %.6f %.6f" % metres(v))
            for corners, material in faces:
                lines.append(f"usemtl {material}")
                lines.append(("l " if len(corners) == 2 else "f ") + " ".join(str(count + 1 + i) for i in corners))
            count += len(vertices)
    return "\n".join(lines) + "\n"


def ellipsoid(rings, segments, centre=(0, 0, 19), radii=(26, 54, 13)):
    """A closed body of 2 + (rings - 1) * segments vertices (file units,
    rounded) and 2 * (rings - 1) * segments triangles, their corners
    counter-clockwise seen from outside as an interchange file lists them.
    The default is the example car's size."""
    import math
    cx, cy, cz = centre
    rx, ry, rz = radii
    v = [(cx, cy, cz + rz)]
    for i in range(1, rings):
        t = math.pi * i / rings
        for j in range(segments):
            p = 2 * math.pi * j / segments
            v.append((round(cx + rx * math.sin(t) * math.cos(p)), round(cy + ry * math.sin(t) * math.sin(p)),
                      round(cz + rz * math.cos(t))))
    v.append((cx, cy, cz - rz))
    at = lambda i, j: 1 + (i - 1) * segments + j % segments
    f = []
    for j in range(segments):
        f.append([0, at(1, j), at(1, j + 1)])
        for i in range(1, rings - 1):
            f += [[at(i, j), at(i + 1, j), at(i + 1, j + 1)], [at(i, j), at(i + 1, j + 1), at(i, j + 1)]]
        f.append([len(v) - 1, at(rings - 1, j + 1), at(rings - 1, j)])
    return v, f


def obj_model(name, vertices, faces, materials):
    """OBJ text of one object: vertices in file units, a material name per face."""
    lines = [f"o {name}"] + ["v %.6f %.6f %.6f" % metres(p) for p in vertices]
    for m in sorted(set(materials)):
        lines.append(f"usemtl {m}")
        lines += ["f " + " ".join(str(i + 1) for i in f) for f, fm in zip(faces, materials) if fm == m]
    return "\n".join(lines) + "\n"


def gltf_model(name, vertices, faces, materials):
    """The same as a glTF of one node, a primitive of triangles per material."""
    import base64
    names = sorted(set(materials))
    blob = b"".join(struct.pack("<3f", *metres(p)) for p in vertices)
    accessors = [{"bufferView": 0, "componentType": 5126, "count": len(vertices), "type": "VEC3",
                  "min": [min(metres(p)[k] for p in vertices) for k in range(3)],
                  "max": [max(metres(p)[k] for p in vertices) for k in range(3)]}]
    views = [{"buffer": 0, "byteLength": len(blob)}]
    primitives = []
    for m, material in enumerate(names):
        corners = [i for f, fm in zip(faces, materials) if fm == material for i in f]
        views.append({"buffer": 0, "byteOffset": len(blob), "byteLength": 4 * len(corners)})
        blob += struct.pack("<%dI" % len(corners), *corners)
        accessors.append({"bufferView": len(views) - 1, "componentType": 5125, "count": len(corners), "type": "SCALAR"})
        primitives.append({"attributes": {"POSITION": 0}, "indices": len(accessors) - 1, "material": m, "mode": 4})
    return {"asset": {"version": "2.0"},
            "buffers": [{"byteLength": len(blob),
                         "uri": "data:application/octet-stream;base64," + base64.b64encode(blob).decode()}],
            "bufferViews": views, "accessors": accessors, "materials": [{"name": m} for m in names],
            "meshes": [{"primitives": primitives}], "nodes": [{"mesh": 0, "name": name}], "scenes": [{"nodes": [0]}],
            "scene": 0}
