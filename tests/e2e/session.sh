# Shared by the end-to-end scripts: a scratch copy of the program folder and a virtual X
# server, both removed again when the script ends. Source it, then call start_session.

work=""
xvfb_pid=""
app_pid=""
box=""

cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    [ -n "$work" ] && rm -rf "$work"
}
trap cleanup EXIT

# wait_for SECONDS COMMAND...: runs COMMAND every tenth of a second until it succeeds; returns
# a failure once SECONDS have passed without.
wait_for() {
    local tries=$(($1 * 10))
    shift
    until "$@"; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        sleep 0.1
    done
}

# program_ended: whether the program started last has ended.
program_ended() {
    ! kill -0 "$app_pid" 2>/dev/null
}

# window_shown WINDOW: whether the window WINDOW of the program is on the screen.
window_shown() {
    local shown
    shown=$(xdotool search --onlyvisible --name '^Quillomar$' 2>/dev/null) || true
    [[ $'\n'"$shown"$'\n' == *$'\n'"$1"$'\n'* ]]
}

# window_gone WINDOW: whether the window WINDOW has left the screen.
window_gone() {
    ! window_shown "$1"
}

# box_shown: whether the program shows a message box (a dialog window titled Quillomar, which
# the main window is not); the box's window is left in box.
box_shown() {
    local window type
    for window in $(xdotool search --onlyvisible --name '^Quillomar$' 2>/dev/null); do
        type=$(xprop -id "$window" _NET_WM_WINDOW_TYPE 2>/dev/null) || continue
        if [[ $type == *_NET_WM_WINDOW_TYPE_DIALOG* ]]; then
            box=$window
            return 0
        fi
    done
    return 1
}

# answer_box BOX KEY: presses KEY in the message box BOX and waits until the box is gone. A box
# that is on the screen but not fully shown yet does not take the keyboard: while it stays, KEY
# is pressed again once a second, for at most twenty seconds.
answer_box() {
    local box=$1 key=$2
    for _ in $(seq 20); do
        window_gone "$box" && return 0
        xdotool windowfocus --sync "$box" 2>/dev/null || true
        xdotool key "$key"
        wait_for 1 window_gone "$box" && return 0
    done
    return 1
}

# start_session APP_DIR: copies the program folder to $work and starts Xvfb on a free display,
# exported as DISPLAY.
start_session() {
    work=$(mktemp -d)
    cp -r "$1"/. "$work"/
    start_display
}

# start_display: starts Xvfb on a free display, exported as DISPLAY.
start_display() {
    exec 3<> <(:)
    Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    local display
    read -r -t 10 display <&3 || { echo "Xvfb did not start"; exit 1; }
    export DISPLAY=":$display"
}

# start_program: runs the program from $work, silent, on the virtual display.
start_program() {
    (cd "$work" && SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb exec ./quillomar >"$work/quillomar.log" 2>&1) &
    app_pid=$!
}

# start_program_in DIR EXE LOG: runs EXE with DIR as the current directory, silent, on the
# virtual display.
start_program_in() {
    (cd "$1" && SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb exec "$2" >"$3" 2>&1) &
    app_pid=$!
}

# play_one_turn LOG COUNT...: waits for the main window, starts the game with a click on the
# board, shoots with Space, waits until the answer is saved (the command COUNT... prints the
# number of saved answers), closes the window and waits until the program has ended.
play_one_turn() {
    local log=$1
    shift
    local window
    window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Quillomar$' | head -n 1)
    [ -n "$window" ] || { echo "the window did not appear"; cat "$log"; exit 1; }
    local before
    before=$(saved_count "$@")
    # Space shoots once the board waits for an answer and is ignored until then; a click starts
    # the game (one the window took before it was fully shown is repeated) and also shoots.
    local round
    for round in $(seq 0 149); do
        [ $((round % 25)) -eq 0 ] && xdotool mousemove --window "$window" 150 150 click 1
        [ $((round % 5)) -eq 4 ] && xdotool key --window "$window" space
        [ "$(saved_count "$@")" -gt "$before" ] && break
        sleep 0.1
    done
    [ "$(saved_count "$@")" -gt "$before" ] || { echo "no answer was saved"; cat "$log"; exit 1; }
    close_program "$window"
}

# saved_count COUNT...: what COUNT... prints, 0 while it cannot tell (the file is being written).
saved_count() {
    local count
    count=$("$@" 2>/dev/null) || true
    [[ "$count" =~ ^[0-9]+$ ]] && echo "$count" || echo 0
}

# close_program WINDOW: closes the program's window and waits until the program has ended.
close_program() {
    xdotool windowclose "$1" 2>/dev/null || kill "$app_pid"
    wait_for 5 program_ended || true
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    app_pid=""
}

# answers_saved PLAYERS_DB: the number of answers of player 1 saved in the file.
answers_saved() {
    sqlite3 "$1" "SELECT coalesce(sum(rightItemsCount + wrongItemsCount), 0) FROM tTaskStates WHERE playerId = 1"
}

# tree_sums DIR: every file under DIR with its checksum, one a line.
tree_sums() {
    (cd "$1" && find . -type f -print0 | sort -z | xargs -0 -r sha256sum)
}

# close_box_expecting_failure LOG: waits for the program's message box, closes it with Enter and
# checks that the program then ends with a failure status; LOG is shown when no box comes.
close_box_expecting_failure() {
    wait_for 20 box_shown || { echo "no message box appeared"; cat "$1"; exit 1; }
    answer_box "$box" Return || { echo "the message box did not take Return"; cat "$1"; exit 1; }
    expect_failed_end
}

# expect_failed_end: waits up to ten seconds for the program to end, checks that it ended with
# a failure status and leaves that status in exit_status.
expect_failed_end() {
    local status=0
    wait_for 10 program_ended || { echo "the program did not end"; exit 1; }
    wait "$app_pid" || status=$?
    app_pid=""
    [ "$status" -ne 0 ] || { echo "the program ended as if all was well"; exit 1; }
    exit_status=$status
}
