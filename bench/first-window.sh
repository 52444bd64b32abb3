#!/usr/bin/env bash
# Times the game's first window against a bare Qt window, side by side under one Xvfb, and
# prints BENCH lines: the medians of both, their ratio, the game's resident memory then and
# once its board is built.
# Usage: first-window.sh APP_DIR BARE_WINDOW [RUNS]
set -euo pipefail
app_dir=$1
bare=$(realpath "$2")
runs=${3:-9}
here=$(cd "$(dirname "$0")" && pwd)
tool=$here/../../shared/tools/first-window.sh
[ -x "$tool" ] || tool=$(cd "$here/../.." && pwd)/shared/tools/first-window.sh
if [ ! -f "$tool" ]; then
    echo "first-window.sh not found beside the repository" >&2
    exit 1
fi

# shellcheck source=bench/xvfb-session.sh
source "$here/xvfb-session.sh"
cp -r "$app_dir"/. "$work"/
start_xvfb

game=() base=() rss=()
for ((i = 0; i < runs; i++)); do
    # Alternated, so that a busy moment of the machine falls on both.
    line=$(cd "$work" && bash "$tool" ":$display" 20 -- "$bare")
    base+=("$(awk '{print $2}' <<<"$line")")
    line=$(cd "$work" && bash "$tool" ":$display" 20 -- ./quillomar)
    game+=("$(awk '{print $2}' <<<"$line")")
    rss+=("$(awk '{print $4}' <<<"$line")")
done
# The first window comes before the board is built: the memory once it is built and painted
# is read a few seconds after a start of its own.
(cd "$work" && exec env DISPLAY=":$display" ./quillomar >/dev/null 2>&1) &
game_pid=$!
sleep 3
settled=$(awk '/VmRSS/{print int($2/1024)}' /proc/$game_pid/status 2>/dev/null || echo 0)
kill "$game_pid" 2>/dev/null || true
wait "$game_pid" 2>/dev/null || true

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
g=$(median "${game[@]}")
b=$(median "${base[@]}")
echo "BENCH first_window_bare_qt $b s"
echo "BENCH first_window_game $g s"
echo "BENCH first_window_game_over_bare $(echo "scale=3; $g / $b" | bc) x"
echo "BENCH first_window_game_resident_memory $(median "${rss[@]}") MiB"
echo "BENCH game_resident_memory_3s_after_start $settled MiB"
