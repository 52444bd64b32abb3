#!/usr/bin/env bash
# Times the game's painted board against a bare Qt window that decodes, scales and shows one
# board picture, side by side under one Xvfb, and prints BENCH lines: the medians of both, their
# ratio and the game's resident memory at its painted board.
# Usage: board-painted.sh APP_DIR [RUNS]
set -euo pipefail
app_dir=$1
runs=${2:-5}
here=$(cd "$(dirname "$0")" && pwd)
tools=$here/../../shared/tools
[ -d "$tools" ] || tools=$(cd "$here/../.." && pwd)/shared/tools
if [ ! -f "$tools/time-to-board.py" ] || [ ! -f "$tools/qt-board.cpp" ]; then
    echo "time-to-board.py and qt-board.cpp not found beside the repository" >&2
    exit 1
fi

# shellcheck source=bench/xvfb-session.sh
source "$here/xvfb-session.sh"
# shellcheck disable=SC2046
g++ -O2 -fPIC "$tools/qt-board.cpp" -o "$work/qt-board" $(pkg-config --cflags --libs Qt6Widgets)
mkdir "$work/app"
cp -r "$app_dir"/. "$work/app"/
picture=$work/app/images/modern-screen-blue.png
start_xvfb

game=() base=() rss=()
for ((i = 0; i < runs; i++)); do
    # Alternated, so that a busy moment of the machine falls on both.
    line=$(/usr/bin/python3 "$tools/time-to-board.py" ":$display" 20 -- "$work/qt-board" "$picture")
    base+=("$(awk '{print $4}' <<<"$line")")
    line=$(cd "$work/app" && /usr/bin/python3 "$tools/time-to-board.py" ":$display" 20 -- ./quillomar)
    game+=("$(awk '{print $4}' <<<"$line")")
    rss+=("$(awk '{print $6}' <<<"$line")")
done

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
g=$(median "${game[@]}")
b=$(median "${base[@]}")
echo "BENCH board_painted_one_picture_window $b s"
echo "BENCH board_painted_game $g s"
echo "BENCH board_painted_ratio_to_one_picture_window $(echo "scale=3; $g / $b" | bc) x"
echo "BENCH board_painted_game_resident_memory $(median "${rss[@]}") MiB"
