# Sourced by the scripts: starts a private Xvfb on a free display for this shell, and stops it on exit.
# Afterwards DISPLAY names it. The root window is white (-wr), so nothing undrawn passes for black.

vorask_start_xvfb() {
    local directory
    directory=$(mktemp -d)
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset -wr 3>"$directory/display" >/dev/null 2>&1 &
    VORASK_XVFB_PID=$!
    trap 'kill "$VORASK_XVFB_PID" 2>/dev/null || true; rm -rf "'"$directory"'"' EXIT
    local _
    for _ in $(seq 100); do
        if [ -s "$directory/display" ]; then
            export DISPLAY=":$(head -n 1 "$directory/display")"
            unset WAYLAND_DISPLAY
            return 0
        fi
        sleep 0.05
    done
    echo "Xvfb did not start" >&2
    return 1
}
