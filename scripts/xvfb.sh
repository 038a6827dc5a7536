# shellcheck shell=bash
# Sourced by the scripts: one list of cleanup commands that a single EXIT trap runs (last added, first
# run), and a private Xvfb for this shell, which that list stops. Afterwards DISPLAY names it. The root
# window is white (-wr), so nothing undrawn passes for black. VORASK_DISPLAY_BASE, when set, keeps the
# display to the hundred numbers from it (so runs on a shared machine stay apart); otherwise Xvfb takes the
# first free one.

VORASK_CLEANUP=()
vorask_cleanup() {
    local i
    for ((i = ${#VORASK_CLEANUP[@]} - 1; i >= 0; i--)); do
        eval "${VORASK_CLEANUP[i]}" || true
    done
}
trap vorask_cleanup EXIT

# Runs COMMAND (one string) when the script exits, however it exits.
vorask_at_exit() {
    VORASK_CLEANUP+=("$1")
}

vorask_start_xvfb() {
    local directory
    directory=$(mktemp -d)
    vorask_at_exit "rm -rf '$directory'"
    local display=""
    if [ -n "${VORASK_DISPLAY_BASE:-}" ]; then
        local number
        for ((number = VORASK_DISPLAY_BASE; number < VORASK_DISPLAY_BASE + 100; number++)); do
            if [ ! -e "/tmp/.X$number-lock" ] && [ ! -e "/tmp/.X11-unix/X$number" ]; then
                display=$number
                break
            fi
        done
        if [ -z "$display" ]; then
            echo "no free display from $VORASK_DISPLAY_BASE to $((VORASK_DISPLAY_BASE + 99))" >&2
            return 1
        fi
        Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp -noreset -wr >/dev/null 2>&1 &
    else
        Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset -wr 3>"$directory/display" >/dev/null 2>&1 &
    fi
    VORASK_XVFB_PID=$!
    vorask_at_exit "kill $VORASK_XVFB_PID 2>/dev/null"
    local _
    for _ in $(seq 100); do
        if [ -n "$display" ] && [ -S "/tmp/.X11-unix/X$display" ]; then
            echo "$display" >"$directory/display"
        fi
        if [ -s "$directory/display" ]; then
            DISPLAY=":$(head -n 1 "$directory/display")"
            export DISPLAY
            unset WAYLAND_DISPLAY
            return 0
        fi
        sleep 0.05
    done
    echo "Xvfb did not start" >&2
    return 1
}
