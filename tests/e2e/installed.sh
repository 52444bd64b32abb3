#!/usr/bin/env bash
# Installs the program into a temporary prefix and plays it from / as a user whose home and
# XDG folders are temporary: the answer lands in the user's players.db, a second start keeps
# and uses that file, and not one installed file has changed.
set -euo pipefail

build_dir=${1:?usage: installed.sh BUILD_DIR}
source "$(dirname "$0")/session.sh"
work=$(mktemp -d)
prefix="$work/prefix"
cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log"
start_display

export HOME="$work/home"
export XDG_DATA_HOME="$HOME/.local/share" XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache"
export XDG_CONFIG_DIRS="$work/etc-xdg" XDG_DATA_DIRS="$prefix/share"
mkdir -p "$HOME"
user_dir="$XDG_DATA_HOME/quillomar"
before=$(tree_sums "$prefix")
# One version: the program's and the newest release in the metainfo.
version=$("$prefix/bin/quillomar" --version | cut -d' ' -f2)
grep -qF "<release version=\"$version\"" "$prefix/share/metainfo/example.quillomar.Quillomar.metainfo.xml" ||
    { echo "the metainfo has no release $version"; exit 1; }
help=$("$prefix/bin/quillomar" --help)
grep -qF "как установленная" <<<"$help" && grep -qF "$prefix/share/quillomar/" <<<"$help" &&
    grep -qF "$user_dir/" <<<"$help" || { echo "--help does not tell where this copy's files are:"; echo "$help"; exit 1; }

start_program_in / "$prefix/bin/quillomar" "$work/first.log"
play_one_turn "$work/first.log" answers_saved "$user_dir/players.db"
[ -f "$user_dir/players.db" ] && [ -f "$user_dir/options.db" ] ||
    { echo "the user's files were not made in $user_dir"; ls -la "$user_dir" || true; cat "$work/first.log"; exit 1; }
saved=$(answers_saved "$user_dir/players.db")
[ "$saved" = "1" ] || { echo "expected one saved answer, found $saved"; cat "$work/first.log"; exit 1; }

# A mark the program knows nothing of: the second start must open this very file again.
sqlite3 "$user_dir/players.db" "INSERT INTO tPlayers (name, soundId, isDeleted) VALUES ('отметка', 0, 1)"
start_program_in / "$prefix/bin/quillomar" "$work/second.log"
play_one_turn "$work/second.log" answers_saved "$user_dir/players.db"
marks=$(sqlite3 "$user_dir/players.db" "SELECT count(*) FROM tPlayers WHERE name = 'отметка'")
[ "$marks" = "1" ] || { echo "the user's players.db was made anew"; exit 1; }
saved=$(answers_saved "$user_dir/players.db")
[ "$saved" -ge 1 ] || { echo "the second start lost the answers"; cat "$work/second.log"; exit 1; }
[ ! -e "$user_dir/tasks.db" ] || { echo "the catalogue was copied without an update"; exit 1; }

after=$(tree_sums "$prefix")
[ "$before" = "$after" ] || { echo "installed files changed:"; diff <(echo "$before") <(echo "$after"); exit 1; }
echo "answers in $user_dir/players.db: $saved; installed files unchanged"
