#!/usr/bin/env bash
# Starts the real program in a folder whose players.db is missing: it must say so in a
# message box naming the file, create no file in its place, and end when the box is closed.
set -euo pipefail

app_dir=${1:?usage: missing-db.sh APP_DIR}
source "$(dirname "$0")/session.sh"
start_session "$app_dir"
rm -f "$work/players.db"
start_program

close_box_expecting_failure "$work/quillomar.log"

[ ! -e "$work/players.db" ] || { echo "an empty players.db was created"; exit 1; }
echo "reported and ended with status $exit_status; no file created"
