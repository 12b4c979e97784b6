#!/bin/bash
# The clipboard and drag and drop with other programs, checked by hand under Xvfb: xclip is the other
# program, xdotool the keyboard and mouse, linquary-cli reads the notebooks back. Run from the
# repository after a build:  xvfb-run -a -s "-screen 0 1280x1024x24" tests/manual/desktop_clipboard.sh
# Prints what it saw; nothing is checked for you. Keys go to the focused window (no window manager).
set -u
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
B=${BUILD:-$ROOT/build}
TOP=$(mktemp -d)
trap 'rm -rf "$TOP"' EXIT
W=$TOP/paste; mkdir -p $W/home
export HOME=$W/home XDG_CONFIG_HOME=$W/home/.config XDG_DATA_HOME=$W/home/.local/share QT_QPA_PLATFORM=xcb
cat > $W/in.json <<'J'
{"models":[{"text":"Inbox","children":[{"text":"Existing","lines":["Existing","example.net","Http"," "]}]}]}
J
$B/cli/linquary-cli create $W/in.json $W/nb.lqy || exit 1
echo "== xclip puts a link on the clipboard as text/uri-list"
printf 'https://www.debian.org/News/\r\n' | xclip -selection clipboard -t text/uri-list
echo "   TARGETS xclip offers: $(xclip -o -selection clipboard -t TARGETS | tr '\n' ' ')"
$B/app/linquary $W/nb.lqy > $W/linquary.log 2>&1 &
PID=$!
for i in $(seq 50); do WID=$(xdotool search --onlyvisible --name '^Linquary' 2>/dev/null | head -1); [ -n "$WID" ] && break; sleep 0.2; done
echo "   window $WID: $(xdotool getwindowname $WID)"
sleep 1
eval $(xdotool getwindowgeometry --shell $WID)
echo "   geometry ${WIDTH}x${HEIGHT}+${X}+${Y}"
# No window manager: the window is given the input focus directly.
xdotool windowfocus $WID 2>/dev/null; sleep 0.5
echo "== Ctrl+V in Linquary (the model Inbox is selected after open)"
xdotool key ctrl+v; sleep 0.7
echo "== Ctrl+S, then the notebook as linquary-cli dumps it"
xdotool key ctrl+s; sleep 0.7
$B/cli/linquary-cli dump $W/nb.lqy; echo
echo "== Ctrl+C in Linquary (the pasted item is selected); xclip reads it back"
xdotool key ctrl+c; sleep 0.5
echo "   TARGETS: $(xclip -o -selection clipboard -t TARGETS | tr '\n' ' ')"
echo "   text/uri-list: $(xclip -o -selection clipboard -t text/uri-list | od -c | head -3)"
echo "   UTF8_STRING:   $(xclip -o -selection clipboard -t UTF8_STRING)"
echo "   text/html:     $(xclip -o -selection clipboard -t text/html)"
echo "   text/x-moz-url (UTF-16LE): $(xclip -o -selection clipboard -t text/x-moz-url | iconv -f UTF-16LE -t UTF-8 | tr '\n' '|')"
echo "   application/x-linquary-subtree: $(xclip -o -selection clipboard -t application/x-linquary-subtree | od -An -c | head -4 | tr -s ' ')"
echo "== Menu key on the pasted item, Down six times to Copy Address, Return"
xdotool key Menu; sleep 0.5
xdotool key Down Down Down Down Down Down; sleep 0.3; xdotool key Return; sleep 0.5
echo "   TARGETS: $(xclip -o -selection clipboard -t TARGETS | tr '\n' ' ')"
echo "   UTF8_STRING: $(xclip -o -selection clipboard -t UTF8_STRING)"
echo "== Firefox-style text/x-moz-url (UTF-16LE url\\ntitle) from xclip, pasted"
printf 'https://developer.mozilla.org/en-US/docs/Web\nMDN Web Docs' | iconv -f UTF-8 -t UTF-16LE | xclip -selection clipboard -t text/x-moz-url
xdotool key Up; sleep 0.3   # back to the model
xdotool key ctrl+v; sleep 0.7
echo "== prose from xclip, pasted: nothing is added (the status bar says why)"
printf 'call Bob tomorrow' | xclip -selection clipboard
xdotool key ctrl+v; sleep 0.7
xdotool key ctrl+s; sleep 0.7
$B/cli/linquary-cli dump $W/nb.lqy; echo
echo "== Ctrl+Z twice, Ctrl+S"
xdotool key ctrl+z; sleep 0.3; xdotool key ctrl+z; sleep 0.3
xdotool key ctrl+s; sleep 0.7
$B/cli/linquary-cli dump $W/nb.lqy; echo
kill $PID; wait $PID 2>/dev/null
echo "== program log:"; cat $W/linquary.log

W=$TOP/two; mkdir -p $W/home
export HOME=$W/home XDG_CONFIG_HOME=$W/home/.config XDG_DATA_HOME=$W/home/.local/share QT_QPA_PLATFORM=xcb
cat > $W/a.json <<'J'
{"models":[{"text":"Work","children":[{"text":"Tools","lines":["Tools","tools.example","Http","first","second"],"children":[{"text":"Compilers","lines":["Compilers","ftp.example","Ftp"," "]}]},{"text":"Folder","lines":null,"children":[]}]}]}
J
echo '{"models":[{"text":"Other","children":[]}]}' > $W/b.json
$B/cli/linquary-cli create $W/a.json $W/a.lqy; $B/cli/linquary-cli create $W/b.json $W/b.lqy
$B/app/linquary $W/a.lqy > $W/a.log 2>&1 & A=$!
sleep 1.5
WA=$(xdotool search --onlyvisible --name 'a.lqy' | head -1)
xdotool windowfocus $WA 2>/dev/null; sleep 0.4
echo "== window A: Ctrl+C on the model Work"
xdotool key ctrl+c; sleep 0.4
echo "   TARGETS: $(xclip -o -selection clipboard -t TARGETS | tr '\n' ' ')"
$B/app/linquary $W/b.lqy > $W/b.log 2>&1 & Bp=$!
sleep 1.5
WB=$(xdotool search --onlyvisible --name 'b.lqy' | head -1)
xdotool windowfocus $WB 2>/dev/null; sleep 0.4
echo "== window B: Ctrl+V on the model Other, Ctrl+S"
xdotool key ctrl+v; sleep 0.6; xdotool key ctrl+s; sleep 0.6
echo "-- A:"; $B/cli/linquary-cli dump $W/a.lqy; echo
echo "-- B:"; $B/cli/linquary-cli dump $W/b.lqy; echo
kill $A $Bp; wait 2>/dev/null

W=$TOP/dnd; mkdir -p $W/home
export HOME=$W/home XDG_CONFIG_HOME=$W/home/.config XDG_DATA_HOME=$W/home/.local/share QT_QPA_PLATFORM=xcb
cat > $W/a.json <<'J'
{"models":[{"text":"Work","children":[{"text":"Tools","lines":["Tools","tools.example","Http","first"]},{"text":"Zeta","lines":["Zeta","zeta.example","Https"," "]}]}]}
J
echo '{"models":[{"text":"Other","children":[]}]}' > $W/b.json
$B/cli/linquary-cli create $W/a.json $W/a.lqy; $B/cli/linquary-cli create $W/b.json $W/b.lqy
$B/app/linquary $W/a.lqy > $W/a.log 2>&1 & A=$!
$B/app/linquary $W/b.lqy > $W/b.log 2>&1 & Bp=$!
sleep 2
WA=$(xdotool search --onlyvisible --name 'a.lqy' | head -1)
WB=$(xdotool search --onlyvisible --name 'b.lqy' | head -1)
xdotool windowmove $WA 0 100; xdotool windowmove $WB 640 100; sleep 0.5
# Probe rows of A's tree: click, Ctrl+C, read what was copied.
probe() { xdotool mousemove $1 $2 click 1; sleep 0.3; xdotool key ctrl+c; sleep 0.3; xclip -o -selection clipboard -t UTF8_STRING 2>/dev/null; }
# Rows found by clicking and copying: Work at y 286, Tools at 302, Zeta at 318 with the default fonts.
echo "A row Tools: $(probe 75 302)"
echo "== drag Tools from A (75,302) onto B's model Other (715,286)"
xdotool mousemove 75 302 mousedown 1; sleep 0.3
for x in 85 100 130 200 300 400 500 600 680 700 710 715; do xdotool mousemove $x $((302 - (x - 75) * 16 / 640)); sleep 0.15; done
xdotool mousemove 715 286; sleep 0.4; xdotool mouseup 1; sleep 0.8
echo "== drag Zeta (75,318) onto Tools (75,302) inside A"
xdotool mousemove 75 318 mousedown 1; sleep 0.3
for y in 316 314 312 310 308 306 304 302; do xdotool mousemove 78 $y; sleep 0.12; done
sleep 0.3; xdotool mouseup 1; sleep 0.6
xdotool windowfocus $WB 2>/dev/null; sleep 0.3; xdotool key ctrl+s; sleep 0.5
xdotool windowfocus $WA 2>/dev/null; sleep 0.3; xdotool key ctrl+s; sleep 0.5
echo "-- A:"; $B/cli/linquary-cli dump $W/a.lqy; echo
echo "-- B:"; $B/cli/linquary-cli dump $W/b.lqy; echo
kill $A $Bp; wait 2>/dev/null
