#!/usr/bin/env bash
# Builds the Debian package as `make package` does, into OUT_DIR (emptied first), for the tests
# that look at it.
set -euo pipefail

build_dir=${1:?usage: build.sh BUILD_DIR OUT_DIR}
out_dir=${2:?usage: build.sh BUILD_DIR OUT_DIR}
rm -rf "$out_dir"
mkdir -p "$out_dir"
(cd "$build_dir" && cpack -G DEB -B "$out_dir" >"$out_dir/cpack.log" 2>&1) || { cat "$out_dir/cpack.log"; exit 1; }
ls "$out_dir"/quillomar_*.deb
