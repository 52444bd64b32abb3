#!/usr/bin/env bash
# Plays one turn with the real program under a virtual X server: starts it in a copy of the
# program folder, clicks the board, shoots with the keyboard, closes the window, and finds
# the saved progress in players.db.
set -euo pipefail

app_dir=${1:?usage: play.sh APP_DIR MAKEDB SOURCE_DIR}
makedb=${2:?usage: play.sh APP_DIR MAKEDB SOURCE_DIR}
source_dir=${3:?usage: play.sh APP_DIR MAKEDB SOURCE_DIR}
source "$(dirname "$0")/session.sh"
start_session "$app_dir"
# The users' files as delivered, whatever was played in the build's own folder.
rm -f "$work/players.db" "$work/options.db"
"$makedb" "$work/players.db" "$source_dir/data/players.sql"
"$makedb" "$work/options.db" "$source_dir/data/options.sql"

start_program

window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Quillomar$' | head -n 1)
[ -n "$window" ] || { echo "the window did not appear"; cat "$work/quillomar.log"; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$window")"
sleep 1

# A click on the board starts the game; the pause button takes the keyboard.
xdotool mousemove --window "$window" 150 150 click 1
sleep 3
xdotool key --window "$window" space
sleep 2

xdotool windowclose "$window" 2>/dev/null || kill "$app_pid"
for _ in $(seq 50); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
done
kill "$app_pid" 2>/dev/null || true
app_pid=""

rows=$(sqlite3 "$work/players.db" "SELECT count(*) FROM tTaskStates WHERE playerId = 1 AND rightItemsCount + wrongItemsCount = 1")
if [ "$rows" != "1" ]; then
    echo "expected one saved answer of player 1, found rows: $rows"
    sqlite3 "$work/players.db" "SELECT * FROM tTaskStates"
    cat "$work/quillomar.log"
    exit 1
fi
echo "saved: $(sqlite3 "$work/players.db" "SELECT taskId, rightItems, wrongItems FROM tTaskStates")"
