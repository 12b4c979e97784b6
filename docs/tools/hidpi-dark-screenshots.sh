#!/bin/sh
# Takes docs/screenshot-scale2.png (QT_SCALE_FACTOR=2, on a 1400x1100 screen),
# docs/screenshot-dark.png (Fusion with a dark palette, scale 2, a find under way) and
# docs/screenshot-first-start.png (no notebook: the empty tree's invitation, scale 2),
# docs/screenshot-de.png (LANGUAGE=de, scale 2): the real window under Xvfb, photographed from the
# X screen by docs/tools/window-shot.
#   docs/tools/hidpi-dark-screenshots.sh [build]
set -eu
cd "$(dirname "$0")/../.."
BUILD=$(realpath "${1:-build}")
cmake --build "$BUILD" --target window-shot linquary-cli

# A home of its own, so the window neither reads nor writes the user's settings.
SANDBOX=$(mktemp -d)
trap 'rm -rf "$SANDBOX"' EXIT
export HOME="$SANDBOX" XDG_CONFIG_HOME="$SANDBOX/config" XDG_DATA_HOME="$SANDBOX/data" \
       XDG_RUNTIME_DIR="$SANDBOX/run" LANG=C.UTF-8 LANGUAGE=
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
"$BUILD/cli/linquary-cli" create docs/tools/notebook.json "$SANDBOX/links.lqy"

shot() {
    xvfb-run -a -s "-screen 0 1400x1100x24" env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 \
        "$BUILD/docs/window-shot" "$@"
}
shot docs/screenshot-scale2.png "$SANDBOX/links.lqy" --select "Qt documentation"
shot docs/screenshot-dark.png "$SANDBOX/links.lqy" --dark --select "Wikipedia: Qt (software)" --find "qt"
shot docs/screenshot-first-start.png -
LANGUAGE=de LANG=de_DE.UTF-8 shot docs/screenshot-de.png "$SANDBOX/links.lqy" --select "Debian packages"
