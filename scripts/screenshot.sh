#!/usr/bin/env bash
# Pictures of the program for a person: starts a virtual X display and the
# real build/bin/ovrena on it, takes the road of one conversion with xdotool
# (open examples/substation_10kv.sde, "Из SDE в KIV", the options window, the
# About box), writes five pictures into build/screens/ and closes the program
# through "Выход", which must leave a settings file "Ovrena.ini" of 32 bytes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/install-deps.sh
missing=()
for p in xvfb xdotool imagemagick; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi

cmake -S . -B build -G Ninja >/dev/null
cmake --build build --parallel "$(nproc)" --target ovrena
screens=build/screens
mkdir -p "$screens"
rm -f build/bin/Ovrena.ini

# A display of our own, the first free number from 90 up.
display=90
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
    display=$((display + 1))
done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
program=""
cleanup() {
    [ -n "$program" ] && kill "$program" 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
export DISPLAY=":$display"
for _ in $(seq 50); do
    xdotool getmouselocation >/dev/null 2>&1 && break
    sleep 0.1
done

(cd build/bin && QT_QPA_PLATFORM=xcb exec ./ovrena) &
program=$!
window=$(xdotool search --sync --onlyvisible --name '^Ovrena$' | head -1)
sleep 1

shot() { import -window root "$screens/$1.png"; echo "wrote $screens/$1.png"; }
# A click at a point of the main window (its menu bar is at the top).
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 0.5; }

# Points of the menu bar and of the first and last drop-down items.
bar_y=9
file_x=22
conversion_x=100
options_x=195
about_x=280
first_item_y=30
exit_item_y=96

shot 1-start

click "$file_x" "$bar_y"
click 60 "$first_item_y"  # "Открыть SDE"
sleep 0.5
xdotool type --delay 30 "examples/substation_10kv.sde"
xdotool key Return
sleep 1
shot 2-opened

click "$conversion_x" "$bar_y"
click 120 "$first_item_y"  # "Из SDE в KIV"
sleep 1
# A pan with the right button towards the substation.
xdotool mousemove --window "$window" 540 360 mousedown 3
for step in 1 2 3 4; do
    xdotool mousemove --window "$window" $((540 - 65 * step)) $((360 - 80 * step))
    sleep 0.1
done
xdotool mouseup 3
sleep 0.5
shot 3-converted

click "$options_x" "$bar_y"  # "Настройки"
sleep 0.5
shot 4-options
xdotool key Escape
sleep 0.5

click "$about_x" "$bar_y"  # "О программе"
sleep 0.5
shot 5-about
xdotool key Escape
sleep 0.5

click "$file_x" "$bar_y"
click 60 "$exit_item_y"  # "Выход"
for _ in $(seq 50); do
    kill -0 "$program" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$program" 2>/dev/null; then
    echo "the program did not end through \"Выход\"" >&2
    exit 1
fi
wait "$program" || true
program=""

size=$(stat -c %s build/bin/Ovrena.ini 2>/dev/null || echo 0)
if [ "$size" != 32 ]; then
    echo "Ovrena.ini holds $size bytes, not 32" >&2
    exit 1
fi
echo "Ovrena.ini: 32 bytes; pictures in $screens/"
