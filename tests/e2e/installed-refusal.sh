#!/usr/bin/env bash
# An installed copy whose PlayersFolder setting names a folder that is not there: the program
# says so in a message box, ends when it is closed, and makes no players file anywhere.
set -euo pipefail

build_dir=${1:?usage: installed-refusal.sh BUILD_DIR}
source "$(dirname "$0")/session.sh"
work=$(mktemp -d)
prefix="$work/prefix"
cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log"
start_display
export HOME="$work/home"
export XDG_DATA_HOME="$HOME/.local/share" XDG_CONFIG_HOME="$HOME/.config" XDG_CONFIG_DIRS="$work/etc-xdg"
mkdir -p "$XDG_CONFIG_HOME/quillomar"
printf '[General]\nPlayersFolder=%s\n' "$work/school" >"$XDG_CONFIG_HOME/quillomar/quillomar.conf"

start_program_in / "$prefix/bin/quillomar" "$work/run.log"
box=$(timeout 20 xdotool search --sync --onlyvisible --name '^Quillomar$' | head -n 1) ||
    { echo "no message box appeared"; cat "$work/run.log"; exit 1; }
sleep 1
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
found=$(find "$work" -name players.db -not -path "$prefix/share/quillomar/players.db")
[ -z "$found" ] || { echo "a players file was made: $found"; exit 1; }
[ ! -e "$work/school" ] || { echo "the shared folder was made"; exit 1; }
echo "reported and ended with status $status; no players file made"
