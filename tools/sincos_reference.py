#!/usr/bin/python3
"""Reference values of sin and cos for the engine's cr_sin and cr_cos.

Each value comes from mpmath at 256 bits and is taken only when it is at
least 2^-187 ulp away from every midpoint between two doubles, where
mpmath's own error (below 2^-250 of the value, 2^-197 ulp) cannot move it
across one; closer ones are recomputed at 512, 1024 and 2048 bits.

  sincos_reference.py table [OUT]
      writes the reference table the unit tests read
      (default tests/base/sincos_reference.txt): one angle a line,
      the bits of x, sin x and cos x in hexadecimal.
  sincos_reference.py check PROGRAM
      makes the large sets (every angle of a replay frame, the track's
      angles, random ones), has PROGRAM (tests/base/sincos_eval.cpp)
      compare them with cr_sin, cr_cos and cr_sincos, and reports the
      share of results that took the accurate path.

Run with Debian's python3-mpmath: /usr/bin/python3.
"""
import math
import multiprocessing
import os
import random
import struct
import subprocess
import sys

from mpmath import mp, mpf
from mpmath.libmp import from_float, mpf_cos_sin

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
MARGIN_BITS = 187

FRAME_ANGLE = 3.1415900000000003
TRACK_ANGLE = 3.1415925000000002
QUARTER_TURN = 1.5707962500000001


def bits(d):
    return struct.unpack("<Q", struct.pack("<d", d))[0]


def from_bits(u):
    return struct.unpack("<d", struct.pack("<Q", u))[0]


def nearest(v):
    """The double nearest the mpf tuple v, and log2 of its distance in ulps
    to the nearest midpoint (None when that is below 2^-MARGIN_BITS)."""
    sign, man, exp, _ = v
    if man == 0:
        return 0.0, 0.0
    e = man.bit_length() - 1 + exp  # 2^e <= |v| < 2^(e+1)
    ulp = max(e - 52, -1074)
    shift = exp - ulp
    if shift >= 0:
        q, num, den = man << shift, 0, 1
    else:
        den = 1 << -shift
        q, num = man >> -shift, man & (den - 1)
    # Distance to the midpoint above q, in ulps: |num/den - 1/2|; at the
    # bottom of a binade the midpoint below is a quarter ulp under it.
    dist_num, dist_den = abs(2 * num - den), 2 * den
    if q == 1 << 52 and ulp > -1074:
        below_num = 4 * num + den  # num/den + 1/4, over 4*den
        if below_num * dist_den < dist_num * 4 * den:
            dist_num, dist_den = below_num, 4 * den
    if dist_num << MARGIN_BITS < dist_den:
        return None, None
    if 2 * num > den:
        q += 1
    d = math.ldexp(float(q), ulp)
    margin = (dist_num.bit_length() - dist_den.bit_length()) if dist_num else -10000
    return (-d if sign else d), margin


def reference(x):
    """(sin x, cos x, smaller margin) as doubles, proven by their margins."""
    for prec in (256, 512, 1024, 2048):
        c, s = mpf_cos_sin(from_float(x), prec)
        sd, sm = nearest(s)
        cd, cm = nearest(c)
        if sd is not None and cd is not None:
            return sd, cd, min(sm, cm)
    raise RuntimeError("no proof for %r even at 2048 bits" % x)


def reference_line(x):
    s, c, m = reference(x)
    return "%016x %016x %016x" % (bits(x), bits(s), bits(c)), m


def near_multiples(k):
    """The doubles on both sides of k*pi/2, of both signs."""
    mp.prec = 200
    d = float(mpf(k) * mp.pi / 2)
    out = [d, math.nextafter(d, -math.inf), math.nextafter(d, math.inf)]
    return out + [-a for a in out]


def project_angles():
    """Angles the engine's own code turns by, with their negations."""
    out = [4.712388750000001, -0.14999999999999997, QUARTER_TURN, TRACK_ANGLE, FRAME_ANGLE,
           -6.283, -0.5, -0.2, 1.55, -0.772, 0.005]
    # The track's yaws: description markers n*angle/2 and the terrain pieces.
    out += [(n * TRACK_ANGLE) / 2 for n in range(-64, 65)]
    p = TRACK_ANGLE
    for code in range(2, 6):
        out.append((code * p) / 2 + p if code % 2 == 1 else ((code - 2) * p) / 2)
    for code in range(7, 19):
        out.append(((code + 1) * p) / 2 if code % 2 == 1 else ((code - 1) * p) / 2 + p)
    # shapetool's sphere rings and wheel steps, race_gen's lane curve.
    out += [math.pi * ring / 12 for ring in range(13)]
    out += [2 * math.pi * (step % 24) / 24 for step in range(25)]
    pi_gen = 3.14159265358979
    out += [2.0 * pi_gen * ((f - 40) / 120.0) for f in range(40, 161)]
    return sorted(set(out + [-a for a in out]), key=bits)


def frame_angles():
    out = []
    for a in range(-32768, 32768):
        out.append(a * FRAME_ANGLE / 512 - 6.283)
        out.append(a * FRAME_ANGLE / 512)
    return out


def track_angles():
    return [(n * TRACK_ANGLE) / 2 for n in range(-4096, 4097)] + project_angles()


def log_uniform(rng, count):
    out = []
    for _ in range(count):
        # Every binade alike, subnormals included.
        u = rng.getrandbits(63)
        out.append(from_bits(u % 0x7ff0000000000000) * rng.choice((-1.0, 1.0)))
    return out


def special_angles():
    tiny = 2.0 ** -26.5
    root3 = math.sqrt(3) * tiny
    out = [5e-324, 2.2250738585072014e-308, 1.7976931348623157e308, 2.0 ** -27, 2.0 ** -26, 2.0 ** -30]
    for a in (tiny, root3, 2.0 ** -27, 2.0 ** -26, 0.78, math.pi / 4, 2.0 ** 20):
        d = a
        for _ in range(3):
            out += [d, -d]
            d = math.nextafter(d, math.inf)
        d = a
        for _ in range(3):
            d = math.nextafter(d, -math.inf)
            out += [d, -d]
    return out


def pool_map(func, items, chunk=2000):
    with multiprocessing.Pool(min(8, os.cpu_count() or 1)) as pool:
        return pool.map(func, items, chunksize=chunk)


def write_table(path):
    rng = random.Random(20240611)
    angles = special_angles() + project_angles()
    for k in list(range(1, 1001)) + [rng.randrange(1, 2 ** 62) for _ in range(300)]:
        angles += near_multiples(k)
    angles += [a * FRAME_ANGLE / 512 - 6.283 for a in range(-32768, 32768, 37)]
    angles += [a * FRAME_ANGLE / 512 for a in range(-32768, 32768, 41)]
    angles += [rng.uniform(-2 * math.pi, 2 * math.pi) for _ in range(4000)]
    angles += [rng.uniform(-1e6, 1e6) for _ in range(1500)]
    angles += log_uniform(rng, 1500)
    angles = sorted(set(a for a in angles if a == a), key=bits)
    lines = pool_map(reference_line, angles, 200)
    # The hardest of a large random pool: the ones the fast path can least
    # often decide.
    pool = [rng.uniform(-2 * math.pi, 2 * math.pi) for _ in range(200000)]
    pool += [rng.uniform(-1e6, 1e6) for _ in range(50000)]
    pool += log_uniform(rng, 50000)
    hard = sorted(pool_map(reference_line, pool), key=lambda lm: lm[1])[:3000]
    seen = set(l for l, _ in lines)
    table = [l for l, _ in lines] + [l for l, _ in hard if l not in seen]
    with open(path, "w") as f:
        f.write("# x sin(x) cos(x), bits in hexadecimal; made by tools/sincos_reference.py\n")
        f.write("\n".join(table) + "\n")
    print("%d angles, hardest margin 2^%d ulp" % (len(table), min(m for _, m in hard)))


def check(program):
    rng = random.Random(7)
    sets = [
        ("frame", frame_angles()),
        ("track", track_angles()),
        ("random [-2pi, 2pi]", [rng.uniform(-2 * math.pi, 2 * math.pi) for _ in range(1000000)]),
        ("random [-1e6, 1e6]", [rng.uniform(-1e6, 1e6) for _ in range(100000)]),
        ("log-uniform", log_uniform(rng, 10000)),
    ]
    hardest = []
    failed = False
    for name, angles in sets:
        results = pool_map(reference_line, angles)
        hardest += sorted(zip(results, angles), key=lambda r: r[0][1])[:200]
        text = "".join(line + "\n" for line, _ in results)
        # The accurate path, forced, on a sample of the largest set.
        stride = "16" if len(angles) > 500000 else "1"
        run = subprocess.run([program, name, stride], input=text, capture_output=True, text=True)
        sys.stdout.write(run.stdout)
        sys.stderr.write(run.stderr)
        failed |= run.returncode != 0
    hardest.sort(key=lambda r: r[0][1])
    text = "".join(line + "\n" for (line, _), _ in hardest[:500])
    run = subprocess.run([program, "hardest by margin"], input=text, capture_output=True, text=True)
    sys.stdout.write(run.stdout)
    sys.stderr.write(run.stderr)
    failed |= run.returncode != 0
    print("hardest margin found: 2^%d ulp at %r" % (hardest[0][0][1], hardest[0][1]))
    return 1 if failed else 0


def main():
    if len(sys.argv) >= 2 and sys.argv[1] == "table":
        write_table(sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "tests", "geometry", "sincos_reference.txt"))
        return 0
    if len(sys.argv) == 3 and sys.argv[1] == "check":
        return check(sys.argv[2])
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main())
