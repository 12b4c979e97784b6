#!/bin/sh
# Takes docs/screenshot.png: the real program under Xvfb, after New and three items added through
# the item editor. Needs xvfb-run, openbox (for a title bar and window focus), xdotool and
# ImageMagick's import; none of them is needed to build or run the program.
#   docs/tools/screenshot.sh [path/to/linquary] [output.png]
set -eu
cd "$(dirname "$0")/../.."
BIN=$(realpath "${1:-build/app/linquary}")
OUT=$(realpath -m "${2:-docs/screenshot.png}")

# A home of its own, so the program neither reads nor writes the user's settings.
SANDBOX=$(mktemp -d)
trap 'rm -rf "$SANDBOX"' EXIT
export HOME="$SANDBOX" XDG_CONFIG_HOME="$SANDBOX/config" XDG_RUNTIME_DIR="$SANDBOX/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

xvfb-run -a -s "-screen 0 1024x768x24" sh -eu -c '
    BIN=$1 OUT=$2
    openbox >/dev/null 2>&1 &
    WM=$!
    sleep 1
    QT_QPA_PLATFORM=xcb "$BIN" &
    PID=$!
    WID=$(xdotool search --sync --onlyvisible --name "^Linquary")
    sleep 1
    xdotool windowactivate --sync "$WID"
    key() { xdotool key --delay 80 "$@"; sleep 0.3; }
    type() { xdotool type --delay 20 "$1"; sleep 0.2; }
    add() {                          # Add New Item: title, address, kind left as it is, comment, Accept
        key ctrl+a; sleep 0.5
        type "$1"; key Tab; type "$2"; key Tab Tab; type "$3"; key Tab Return; sleep 0.5
    }
    key alt+f n                      # New
    add "Qt documentation" "doc.qt.io" "Class reference and examples for Qt 6"
    add "Debian packages" "packages.debian.org" "Search the package archive"
    add "Mailing list" "lists.example.org" "Weekly digest"
    key Right Down                   # expand the model, select its first item
    xdotool mousemove 1000 750 sleep 1
    # The window with its title bar: the frame is the parent the window manager gives it.
    FRAME=$(xwininfo -id "$WID" -children | sed -n "s/^  Parent window id: \(0x[0-9a-f]*\).*/\1/p")
    import -window "${FRAME:-$WID}" "$OUT"
    kill "$PID" "$WM"
' sh "$BIN" "$OUT"
echo "wrote $OUT"
