#!/usr/bin/env bash
# The archive writers of the web and Python tests against the engine's:
#   fixture_writers.sh <record_cases_gen>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/optional_tool.sh"
need_command node nodejs
need_command python3 python3
node "$here/../web/fixtures_check.mjs" "$1"
python3 "$here/../shapetool/fixtures_check.py" "$1"
