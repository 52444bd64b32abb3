#!/usr/bin/env bash
# Runs lintian on the built Debian package: any error or warning fails. Skipped (77) when lintian
# is not installed.
set -euo pipefail

package_dir=${1:?usage: lintian.sh PACKAGE_DIR}
command -v lintian >/dev/null || { echo "lintian is not installed: skipped"; exit 77; }
deb=$(ls "$package_dir"/quillomar_*.deb)
# The informational tags are shown too, but only errors and warnings fail.
lintian --allow-root --display-info --fail-on error,warning --tag-display-limit 0 "$deb"
echo "lintian: no error and no warning in $(basename "$deb")"
