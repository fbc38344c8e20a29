# Sourced by test scripts: the example files as committed, listed in
# examples/files.txt, so that what a user's runs left in examples/ never
# reaches a test.
#
# copy_example_race SOURCE_DIR DEST: the files of examples/race into DEST
# (made when missing), as the race directory's parent.
copy_example_race() {
  local path
  mkdir -p "$2"
  while IFS= read -r path; do
    case "$path" in
      race/*) ;;
      *) continue ;;
    esac
    mkdir -p "$2/$(dirname "${path#race/}")"
    cp "$1/examples/$path" "$2/${path#race/}"
  done < "$1/examples/files.txt"
}
