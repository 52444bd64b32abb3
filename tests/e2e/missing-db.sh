#!/usr/bin/env bash
# Starts the real program in a folder whose players.db is missing: it must say so in a
# message box naming the file, create no file in its place, and end when the box is closed.
set -euo pipefail

app_dir=${1:?usage: missing-db.sh APP_DIR}
work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

cp -r "$app_dir"/. "$work"/
rm -f "$work/players.db"

exec 3<> <(:)
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
read -r -t 10 display <&3 || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$display"

cd "$work"
SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb QT_ACCESSIBILITY=0 ./quillomar >"$work/quillomar.log" 2>&1 &
app_pid=$!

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
