#!/usr/bin/env bash
# Starts the real program under a virtual X server: with the delivered catalogue it shows its
# window without having loaded libcurl or SDL2 (they are loaded when first needed); without one
# theme's pictures it starts on another theme and names the missing picture; without any
# complete theme it says the pictures are missing; with a catalogue that breaks the game (a
# view in place of a lookup list, copied in by hand) it names what is wrong in a message box
# and ends with a failure status, without opening the window.
set -euo pipefail

app_dir=${1:?usage: startup-catalogue.sh APP_DIR}
source "$(dirname "$0")/session.sh"
start_session "$app_dir"
# The program marks each step of its start-up in its log; the last comes once the window is
# built and painted and its dialogs are made.
export QUILLOMAR_STARTUP_TRACE=1
started_up() {
    grep -q ': dialogs made$' "$work/quillomar.log"
}

start_program
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Quillomar$' | head -n 1) || true
[ -n "$window" ] || { echo "the window did not appear"; cat "$work/quillomar.log"; exit 1; }
wait_for 20 started_up || { echo "the start-up did not end"; cat "$work/quillomar.log"; exit 1; }
for library in libcurl libSDL2; do
    if grep -q "$library" "/proc/$app_pid/maps"; then
        echo "$library was loaded at start-up"
        exit 1
    fi
done
close_program "$window"

# The pictures of the player's colour theme deleted (a partial copy of the folder): the program
# starts on a theme that has them all and names the missing picture; it does not blame tasks.db.
sqlite3 "$work/players.db" "UPDATE tPlayers SET themId = 2 WHERE id = 1"
mkdir "$work/kept-images"
# The fifteen pictures of the theme; time-green.png is the time strip's, shared by every theme.
mv "$work"/images/{box,gun}-green-*.png "$work"/images/modern-*-green*.png "$work/kept-images/"
[ -e "$work/images/time-green.png" ] || { echo "a shared picture was moved away"; exit 1; }
[ ! -e "$work/images/modern-screen-green.png" ] || { echo "the green pictures were not moved away"; exit 1; }
start_program
wait_for 20 started_up ||
    { echo "the start-up did not end without one theme's pictures:"; cat "$work/quillomar.log"; exit 1; }
kill -0 "$app_pid" 2>/dev/null || { echo "the program ended without one theme's pictures:"; cat "$work/quillomar.log"; exit 1; }
grep -q "modern-screen-green.png" "$work/quillomar.log" ||
    { echo "the missing picture was not named:"; cat "$work/quillomar.log"; exit 1; }
if grep -q -e "не подходит" -e "Не удалось загрузить картинку" "$work/quillomar.log"; then
    echo "the program was stopped by a missing picture:"; cat "$work/quillomar.log"; exit 1
fi
kill "$app_pid"; wait "$app_pid" 2>/dev/null || true; app_pid=""

# No theme with all of its pictures: the program says the pictures are missing and ends.
rm "$work"/images/modern-screen-*.png
start_program
close_box_expecting_failure "$work/quillomar.log"
grep -q "Не хватает картинок" "$work/quillomar.log" ||
    { echo "missing pictures were not said:"; cat "$work/quillomar.log"; exit 1; }
if grep -q "Верните прежний файл tasks.db" "$work/quillomar.log"; then
    echo "the advice blames tasks.db for missing pictures"; exit 1
fi
mv "$work"/kept-images/* "$work/images/"
cp "$app_dir"/images/modern-screen-*.png "$work/images/"

sqlite3 "$work/tasks.db" "DROP TABLE tSounds; CREATE VIEW tSounds AS SELECT 1 AS id, json('{') AS name;"
before=$(sha256sum "$work/tasks.db")
start_program
close_box_expecting_failure "$work/quillomar.log"

grep -q "представление (VIEW) «tSounds»" "$work/quillomar.log" ||
    { echo "the reason was not named:"; cat "$work/quillomar.log"; exit 1; }
[ "$(sha256sum "$work/tasks.db")" = "$before" ] || { echo "tasks.db was changed"; exit 1; }
echo "normal start without libcurl and SDL2; the broken catalogue was named and the program ended with status $exit_status"
