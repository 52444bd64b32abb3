#!/usr/bin/env bash
# Starts the real program twice under a virtual X server: with the delivered catalogue it shows
# its window without having loaded libcurl or SDL2 (they are loaded when first needed); with a catalogue that breaks the game (a view in
# place of a lookup list, copied in by hand) it names what is wrong in a message box and ends
# with a failure status, without opening the window.
set -euo pipefail

app_dir=${1:?usage: startup-catalogue.sh APP_DIR}
source "$(dirname "$0")/session.sh"
start_session "$app_dir"

start_program
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Quillomar$' | head -n 1)
[ -n "$window" ] || { echo "the window did not appear"; cat "$work/quillomar.log"; exit 1; }
for library in libcurl libSDL2; do
    if grep -q "$library" "/proc/$app_pid/maps"; then
        echo "$library was loaded at start-up"
        exit 1
    fi
done
close_program "$window"

sqlite3 "$work/tasks.db" "DROP TABLE tSounds; CREATE VIEW tSounds AS SELECT 1 AS id, json('{') AS name;"
before=$(sha256sum "$work/tasks.db")
start_program
close_box_expecting_failure "$work/quillomar.log"

grep -q "представление (VIEW) «tSounds»" "$work/quillomar.log" ||
    { echo "the reason was not named:"; cat "$work/quillomar.log"; exit 1; }
[ "$(sha256sum "$work/tasks.db")" = "$before" ] || { echo "tasks.db was changed"; exit 1; }
echo "normal start without libcurl and SDL2; the broken catalogue was named and the program ended with status $exit_status"
