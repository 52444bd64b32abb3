#!/usr/bin/env bash
# Builds the Debian package, installs it with dpkg (apt-get -f install brings what it depends
# on), starts the installed program as a user with a temporary home and plays one turn, and
# removes the package again. Needs root; skipped (77) otherwise or when a quillomar package is
# already installed, which this test must not replace.
set -euo pipefail

build_dir=${1:?usage: deb.sh BUILD_DIR}
[ "$(id -u)" = 0 ] || { echo "not root: skipped"; exit 77; }
if dpkg-query -W -f='${Status}' quillomar 2>/dev/null | grep -q installed; then
    echo "a quillomar package is installed already: skipped"
    exit 77
fi
source "$(dirname "$0")/session.sh"
work=$(mktemp -d)
installed=""
remove_package() {
    if [ -n "$installed" ]; then
        dpkg -r quillomar >/dev/null || dpkg --purge quillomar >/dev/null || true
    fi
    cleanup
}
trap remove_package EXIT
# Stopped from outside: the package is removed all the same.
trap 'exit 143' TERM INT HUP

# dpkg waits for no one: another installation on this computer holds its lock for a while.
dpkg_retry() {
    for _ in $(seq 60); do
        if "$@" 2>"$work/dpkg.err"; then return 0; fi
        grep -q -i 'lock' "$work/dpkg.err" || { cat "$work/dpkg.err"; return 1; }
        sleep 2
    done
    cat "$work/dpkg.err"
    return 1
}

(cd "$build_dir" && cpack -G DEB -B "$work/package" >"$work/cpack.log") || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/package/quillomar_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
case "$depends" in
    *libqt6widgets6*libsqlite3*|*libsqlite3*libqt6widgets6*) ;;
    *) echo "the libraries the program links are not among the dependencies"; exit 1 ;;
esac

installed=yes
dpkg_retry dpkg -i "$deb" >/dev/null || dpkg_retry apt-get -f install -y -q --no-download >/dev/null
dpkg_retry apt-get -f install -y -q --no-download >/dev/null
[ -x /usr/bin/quillomar ] && [ -x /usr/bin/quillomar-admin ] && [ -f /usr/share/quillomar/tasks.db ] &&
    [ -f /usr/share/applications/example.quillomar.Quillomar.desktop ] &&
    [ -f /usr/share/metainfo/example.quillomar.Quillomar.metainfo.xml ] &&
    [ -f /usr/share/icons/hicolor/scalable/apps/example.quillomar.Quillomar.svg ] ||
    { echo "files missing after installation:"; dpkg -L quillomar; exit 1; }
[ "$(/usr/bin/quillomar --version)" = "quillomar $(dpkg-deb -f "$deb" Version)" ] ||
    { echo "the version differs from the package's"; exit 1; }

start_display
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config"
export XDG_CONFIG_DIRS="$work/etc-xdg"
mkdir -p "$HOME"
start_program_in / /usr/bin/quillomar "$work/run.log"
play_one_turn "$work/run.log" answers_saved "$XDG_DATA_HOME/quillomar/players.db"
saved=$(answers_saved "$XDG_DATA_HOME/quillomar/players.db")
[ "$saved" = "1" ] || { echo "expected one saved answer, found $saved"; cat "$work/run.log"; exit 1; }

# The administrator's tool of the package works on the same files as the game.
printf 'кот;cat\nпёс;dog\n' >"$work/words.csv"
/usr/bin/quillomar-admin tasks import "$work/words.csv" --subject "Английский" --task "Животные" >"$work/admin.log" 2>&1 ||
    { echo "quillomar-admin tasks import failed:"; cat "$work/admin.log"; exit 1; }
own=$(sqlite3 "$XDG_DATA_HOME/quillomar/players.db" "SELECT name FROM tOwnTasks")
[ "$own" = "Животные" ] || { echo "the imported task is not in the user's players.db: '$own'"; exit 1; }

dpkg_retry dpkg -r quillomar >/dev/null
installed=""
[ ! -e /usr/bin/quillomar ] && [ ! -e /usr/bin/quillomar-admin ] && [ ! -e /usr/share/quillomar ] ||
    { echo "files left after removal"; exit 1; }
echo "installed, played and removed $(basename "$deb")"
