#!/usr/bin/env bash
# Starts the real program in a folder whose players.db is missing: it must say so in a
# message box naming the file, create no file in its place, and end when the box is closed.
set -euo pipefail

app_dir=${1:?usage: missing-db.sh APP_DIR}
source "$(dirname "$0")/session.sh"
start_session "$app_dir"
rm -f "$work/players.db"
start_program

timeout 20 xdotool search --sync --onlyvisible --name '^Quillomar$' >/dev/null ||
    { echo "no message box appeared"; cat "$work/quillomar.log"; exit 1; }
sleep 1
box=$(xdotool search --onlyvisible --name '^Quillomar$' | tail -n 1)
xdotool windowfocus --sync "$box" 2>/dev/null || true
xdotool key Return

status=0
for _ in $(seq 100); do
    if ! kill -0 "$app_pid" 2>/dev/null; then
        wait "$app_pid" || status=$?
        app_pid=""
        break
    fi
    sleep 0.1
done
[ -z "$app_pid" ] || { echo "the program did not end after the message"; exit 1; }
[ "$status" -ne 0 ] || { echo "the program ended as if all was well"; exit 1; }
[ ! -e "$work/players.db" ] || { echo "an empty players.db was created"; exit 1; }
echo "reported and ended with status $status; no file created"
