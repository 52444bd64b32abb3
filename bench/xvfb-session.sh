# Sourced by the bench scripts: a scratch folder $work and a private Xvfb whose display number
# is $display, both gone when the script exits; Qt and SDL set for it.
work=$(mktemp -d)
xvfb_pid=""
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
start_xvfb() {
    exec 3<> <(:)
    Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    read -r -t 10 display <&3
    export QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy
}
