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
close_box_expecting_failure "$work/run.log"
found=$(find "$work" -name players.db -not -path "$prefix/share/quillomar/players.db")
[ -z "$found" ] || { echo "a players file was made: $found"; exit 1; }
[ ! -e "$work/school" ] || { echo "the shared folder was made"; exit 1; }
echo "reported and ended with status $exit_status; no players file made"
