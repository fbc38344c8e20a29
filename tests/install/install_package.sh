#!/usr/bin/env bash
# What a user installs: `cmake --install` into a scratch prefix, and the
# Debian package that cpack makes from the same rules.
#   install_package.sh BUILD_DIR SOURCE_DIR CASE   (CASE: install or deb)
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$2
case_name=$3
source "$source_dir/tests/support/optional_tool.sh"
fail() { echo "install $case_name: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
commands=(polysnap scenedump polyscene polyview shapetool)
for c in "${commands[@]}"; do
  need_program "$build/driver/$c" "every command is installed; see the README's optional tools"
done

case "$case_name" in
  install)
    need_command help2man help2man
    need_command man man-db
    cmake --install "$build" --prefix "$work/p" > "$work/install.log" 2>&1 || fail "$(tail -n 5 "$work/install.log")"
    for c in "${commands[@]}"; do
      program="$work/p/bin/$c"
      [ -x "$program" ] || fail "no $c in bin/"
      version=$("$program" --version) || fail "$c --version failed"
      [[ "$version" =~ ^$c\ [0-9]+\.[0-9]+\.[0-9]+ ]] || fail "$c --version: $version"
      "$program" --help > "$work/help.txt" || fail "$c --help failed"
      [ -s "$work/help.txt" ] || fail "$c --help printed nothing"
      page="$work/p/share/man/man1/$c.1"
      [ -s "$page" ] || fail "no man page for $c"
      # Rendered without a warning from groff, naming the command and with
      # the rules of its own source file.
      MANWIDTH=80 man -l "$page" > "$work/page.txt" 2> "$work/man.err" || fail "man -l $c.1: $(cat "$work/man.err")"
      [ ! -s "$work/man.err" ] || fail "man -l $c.1 warned: $(cat "$work/man.err")"
      grep -q "^NAME" "$work/page.txt" && grep -Eq "^ +$c +- " "$work/page.txt" || fail "$c.1 has no NAME line"
      first_section=$(sed -n 's/^\[\(.*\)\]$/\1/p' "$source_dir/man/$c.h2m" | head -n1)
      grep -q "^$first_section" "$work/page.txt" || fail "$c.1 lacks the section $first_section of man/$c.h2m"
      completion="$work/p/share/bash-completion/completions/$c"
      [ -s "$completion" ] || fail "no bash completion for $c"
    done
    # The completion offers the command's options as its --help lists them.
    offered=$(PATH="$work/p/bin:$PATH" bash -c '
      source "$1"
      COMP_WORDS=(polyview --no-o); COMP_CWORD=1; _polysnap_complete polyview; echo "${COMPREPLY[*]}"
      COMP_WORDS=(shapetool im); COMP_CWORD=1; _polysnap_complete shapetool; echo "${COMPREPLY[*]}"
      COMP_WORDS=(shapetool import --sc); COMP_CWORD=2; _polysnap_complete shapetool; echo "${COMPREPLY[*]}"' \
      _ "$work/p/share/bash-completion/completions/polyview")
    [ "$offered" = $'--no-overlay\nimport\n--scale' ] || fail "completions offered: $offered"
    # The installed programs run from anywhere: the example car draws.
    (cd "$work" && cp "$source_dir/examples/car.3sh" "$source_dir/examples/defmat.txt" . &&
      "$work/p/bin/polysnap" car.3sh 3 64 48 && [ -s car.tga ]) || fail "the installed polysnap did not draw the car"
    ;;
  deb)
    need_command cpack cmake
    need_command dpkg-deb dpkg
    need_command dpkg-shlibdeps dpkg-dev
    (cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out") > "$work/cpack.log" 2>&1 ||
      fail "$(tail -n 10 "$work/cpack.log")"
    debs=("$work"/out/*.deb)
    [ "${#debs[@]}" = 1 ] && [ -s "${debs[0]}" ] || fail "cpack made: $(ls "$work/out")"
    info=$(dpkg-deb -I "${debs[0]}")
    depends=$(sed -n 's/^ Depends: //p' <<< "$info")
    # Read from the programs' libraries: the C library, and SDL's and
    # FFmpeg's for polyview and polyscene.
    for wanted in libc6 libsdl2 libavformat libavcodec; do
      grep -q "$wanted" <<< "$depends" || fail "no $wanted in Depends: $depends"
    done
    dpkg-deb -c "${debs[0]}" > "$work/contents.txt"
    for path in ./usr/bin/polysnap ./usr/share/man/man1/polyview.1 ./usr/share/bash-completion/completions/shapetool; do
      grep -q " $path\$" "$work/contents.txt" || fail "the package lacks $path"
    done
    dpkg -x "${debs[0]}" "$work/root"
    (cd "$work" && cp "$source_dir/examples/car.3sh" "$source_dir/examples/defmat.txt" . &&
      "$work/root/usr/bin/polysnap" car.3sh 2 64 48 && [ -s car.tga ]) || fail "polysnap from the package did not draw"
    "$work/root/usr/bin/polysnap" --version | grep -q '^polysnap ' || fail "polysnap --version from the package"
    ;;
  *)
    fail "no such case"
    ;;
esac
