#!/bin/sh
# Fails while a translation lacks a text of the window or keeps one the window no longer shows:
# lupdate is run on a copy of each .ts file, which is then searched for unfinished and obsolete entries.
# Usage: check-translations.sh [LUPDATE] [SOURCE_DIR]
set -eu
lupdate=${1:-/usr/lib/qt6/bin/lupdate}
src=${2:-$(cd "$(dirname "$0")/.." && pwd)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
# The core files whose texts the window shows, one a line.
core=$(sed "s|^|$src/|" "$src/translations/core-sources.txt")
for ts in "$src"/translations/linquary_*.ts; do
  copy="$work/$(basename "$ts")"
  cp "$ts" "$copy"
  "$lupdate" -silent -locations none "$src/app" "$src/components" "$src/dialogs" $core -extensions cpp,h -ts "$copy"
  unfinished=$(grep -c 'type="unfinished"' "$copy" || true)
  obsolete=$(grep -c -E 'type="(obsolete|vanished)"' "$copy" || true)
  if [ "$unfinished" -ne 0 ] || [ "$obsolete" -ne 0 ]; then
    echo "$(basename "$ts"): $unfinished unfinished, $obsolete obsolete entries" >&2
    grep -B3 -E 'type="(unfinished|obsolete|vanished)"' "$copy" | grep '<source>' | sed 's/^ */  /' >&2 || true
    status=1
  elif ! cmp -s "$ts" "$copy"; then
    echo "$(basename "$ts"): out of date with the sources; run: cmake --build build --target update_translations" >&2
    status=1
  else
    echo "$(basename "$ts"): complete"
  fi
done
exit $status
