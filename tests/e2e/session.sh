# Shared by the end-to-end scripts: a scratch copy of the program folder and a virtual X
# server, both removed again when the script ends. Source it, then call start_session.

work=""
xvfb_pid=""
app_pid=""

cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    [ -n "$work" ] && rm -rf "$work"
}
trap cleanup EXIT

# start_session APP_DIR: copies the program folder to $work and starts Xvfb on a free display,
# exported as DISPLAY.
start_session() {
    work=$(mktemp -d)
    cp -r "$1"/. "$work"/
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
