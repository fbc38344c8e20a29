"""The records and archives fixtures.py writes against the engine's writer:
every case of record_cases_gen that these writers can make (spare bytes
filled with 0xEE) must come out byte for byte the same.
    python3 fixtures_check.py <record_cases_gen>"""
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fixtures import archive, record  # noqa: E402

cases = json.loads(subprocess.run([sys.argv[1]], check=True, capture_output=True, text=True).stdout)
failed = checked = 0


def expect(name, got, want):
    global failed, checked
    checked += 1
    if got.hex() != want:
        failed += 1
        print(f"FAIL: {name}: fixtures.py writes\n  {got.hex()}\nthe engine\n  {want}", file=sys.stderr)


for c in cases["records"]:
    if c["unread_fill"] != 0xEE:
        continue
    primitives = [(p["type"], p["flags"], p["materials"], p["indices"]) for p in c["primitives"]]
    got = record([tuple(v) for v in c["vertices"]], primitives, c["paint_jobs"], c["reserved"], bytes(c["unread"]))
    expect(f'record "{c["name"]}"', got, c["bytes"])
for c in cases["archives"]:
    entries = [(bytes(e["name"]).decode("latin-1"), bytes.fromhex(e["data"])) for e in c["entries"]]
    expect(f'archive "{c["name"]}"', archive(entries, bytes(c["header"])), c["bytes"])
if checked == 0:
    sys.exit("FAIL: no case that fixtures.py can write")
if failed:
    sys.exit(1)
print(f"ok   fixtures.py writes {checked} records and archives as the engine does")
