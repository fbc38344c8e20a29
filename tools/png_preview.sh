#!/usr/bin/env bash
# Converts TGA pictures to PNG the right way up (Pillow honours the TGA
# origin): tools/png_preview.sh car.tga [more.tga ...] writes car.png, ...
set -euo pipefail
for f in "$@"; do
  /usr/bin/python3 -c 'import sys; from PIL import Image; Image.open(sys.argv[1]).save(sys.argv[2])' "$f" "${f%.*}.png"
done
