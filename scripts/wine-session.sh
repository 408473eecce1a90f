#!/bin/sh
# A Wine session for the simulated host: its own Wine prefix (32-bit), its own
# Xvfb display, and a wineserver kept alive between runs so each run starts fast.
#
#   wine-session.sh start DIR      prepares DIR/prefix once, starts Xvfb and wineserver,
#                                  writes DIR/env for `. DIR/env`
#   wine-session.sh stop DIR       stops them again
#
# The prefix maps the face name "Arial Black", which Debian has no font for, to
# DejaVu Sans (bold), so text looks as it would in the game.
set -eu

command=${1:-}
dir=${2:-}
if [ -z "$command" ] || [ -z "$dir" ]; then
    echo "usage: $0 start|stop DIR" >&2
    exit 2
fi
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

export WINEPREFIX="$dir/prefix"
export WINEARCH=win32
export WINEDEBUG=-all
# No Mono or Gecko installers, no menu entries, and no debugger: a host that
# crashes exits at once instead of hanging in winedbg until its test times out.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d"

FONT=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf

prepare_prefix() {
    if [ -f "$WINEPREFIX/.lumora-ready" ]; then
        return
    fi
    rm -rf "$WINEPREFIX"
    echo "wine-session: creating the Wine prefix (once per build folder)" >&2
    wineboot -i >/dev/null 2>&1
    mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
    cp "$FONT" "$WINEPREFIX/drive_c/windows/Fonts/"
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Arial Black' /t REG_SZ \
        /d 'DejaVu Sans' /f >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/.lumora-ready"
}

start_display() {
    number=90
    while [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ]; do
        number=$((number + 1))
    done
    Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    echo $! > "$dir/xvfb.pid"
    # Xvfb is ready once its socket exists.
    tries=0
    while [ ! -e "/tmp/.X11-unix/X$number" ]; do
        tries=$((tries + 1))
        if [ $tries -gt 100 ]; then
            echo "wine-session: Xvfb did not start" >&2
            exit 1
        fi
        sleep 0.1
    done
    export DISPLAY=":$number"
}

write_env() {
    cat > "$dir/env" <<EOF
export WINEPREFIX='$WINEPREFIX'
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES='$WINEDLLOVERRIDES'
export DISPLAY='$DISPLAY'
EOF
}

start() {
    stop
    # A wineserver left over from an interrupted run would keep old state.
    wineserver -k >/dev/null 2>&1 || true
    start_display
    prepare_prefix
    wineserver -p >/dev/null 2>&1 || true
    write_env
}

stop() {
    if [ -f "$dir/env" ]; then
        wineserver -k >/dev/null 2>&1 || true
        rm -f "$dir/env"
    fi
    if [ -f "$dir/xvfb.pid" ]; then
        kill "$(cat "$dir/xvfb.pid")" 2>/dev/null || true
        rm -f "$dir/xvfb.pid"
    fi
}

case "$command" in
    start) start ;;
    stop) stop ;;
    *)
        echo "wine-session.sh: unknown command $command" >&2
        exit 2
        ;;
esac
