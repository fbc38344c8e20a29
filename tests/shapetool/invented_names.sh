#!/usr/bin/env bash
# The .mtl that an OBJ export names after the OBJ is a name shapetool made
# up: whatever a stranger planted there is never written through, and
# neither the OBJ nor the .mtl is written. The OBJ's own name, typed by the
# user, still follows its link.
source "$(dirname "$0")/common.bash" "$@"
cp "$src/examples/car.3sh" car.3sh
link_text="output name chosen by the program is a symbolic link"
not_file_text="output name chosen by the program is not a regular file"

# What is planted at dl/car.mtl | the reason.
while IFS='|' read -r plant reason; do
  rm -rf dl home && mkdir dl home && cp car.3sh dl/
  echo notes >home/notes.txt
  (cd dl && $plant)
  (cd dl && expect_failure "shapetool: car.mtl: $reason" st export car.3sh -o car.obj)
  [ "$(cat dl/err.txt)" = "shapetool: car.mtl: $reason" ] || fail "$plant: $(cat dl/err.txt)"
  [ "$(cat home/notes.txt)" = notes ] || fail "$plant: home/notes.txt was written"
  [ "$(ls home)" = notes.txt ] || fail "$plant: a file was made through the link: $(ls home)"
  [ ! -e dl/car.obj ] || fail "$plant: the OBJ was written"
  [ -z "$(find dl -name '.car*')" ] || fail "$plant: temporary files left: $(find dl -name '.car*')"
done <<CASES
ln -s ../home/notes.txt car.mtl|$link_text
ln -s ../home/new.txt car.mtl|$link_text
ln -s /dev/null car.mtl|$link_text
mkdir car.mtl|$not_file_text
mkfifo car.mtl|$not_file_text
CASES

# A regular .mtl is replaced; a typed OBJ name that is a link is followed.
rm -rf dl home && mkdir dl home && cp car.3sh dl/
echo old >dl/car.mtl
echo old >home/mine.obj
ln -s ../home/mine.obj dl/car.obj
(cd dl && st export car.3sh -o car.obj)
grep -q '^newmtl ' dl/car.mtl || fail "the regular .mtl was not replaced"
[ -L dl/car.obj ] && grep -q '^mtllib car.mtl$' home/mine.obj || fail "the typed link was not followed"
echo "ok: invented .mtl names"
