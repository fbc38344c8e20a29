#!/usr/bin/env bash
# shapetool import against assimp converting the same files, whole
# processes timed by hyperfine in one run: the 500-object model of
# shapetool_bench (each object as large as a shape record holds) as OBJ and
# as GLB. assimp converts the OBJ to GLB and the GLB to OBJ, so each side
# reads one file and writes one. BASE, a shapetool built from another tree,
# is timed in the same run and the ratios against it printed too.
# Run after `cmake --workflow --preset release` (needs hyperfine and
# assimp-utils).
#   BASE=/path/to/other/shapetool RUNS=20 bash bench/import_vs_assimp.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$root/build/release
shapetool=$bin/driver/shapetool
base=${BASE:-}
runs=${RUNS:-20}
for tool in hyperfine assimp python3; do
  command -v $tool >/dev/null || { echo "import_vs_assimp: needs $tool" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin/bench/import_models" "$work"
cp "$root/examples/defmat.txt" "$work/"
cd "$work"
echo "big.obj $(stat -c %s big.obj) bytes, big.glb $(stat -c %s big.glb) bytes; usable cores: $(nproc)"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"

commands=(-n "import obj" "$shapetool import big.obj -o obj.3sh"
          -n "assimp obj" "assimp export big.obj out.glb"
          -n "import glb" "$shapetool import big.glb -o glb.3sh"
          -n "assimp glb" "assimp export big.glb out.obj")
if [ -n "$base" ]; then
  commands+=(-n "base obj" "$base import big.obj -o base_obj.3sh"
             -n "base glb" "$base import big.glb -o base_glb.3sh")
fi
hyperfine -N --warmup 3 --runs "$runs" --export-json times.json --style basic "${commands[@]}" >hyperfine.txt 2>&1 ||
  { cat hyperfine.txt; exit 1; }
if [ -n "$base" ]; then
  cmp obj.3sh base_obj.3sh && cmp glb.3sh base_glb.3sh && echo "archives byte-identical to BASE's"
fi
python3 - times.json <<'PY'
import json, sys
t = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
def ms(name): return 1000 * t[name]["mean"]
for name, r in t.items():
    print(f"{name:12s} {ms(name):8.2f} ms ± {1000 * r['stddev']:.2f}")
for kind in ("obj", "glb"):
    print(f"import {kind}: assimp takes {ms('assimp ' + kind) / ms('import ' + kind):.2f}x import's time")
    if f"base {kind}" in t:
        print(f"import {kind}: {ms('base ' + kind) / ms('import ' + kind):.2f}x faster than BASE")
PY
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
