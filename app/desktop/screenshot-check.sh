#!/usr/bin/env bash
# Plays the game under Xvfb with Mesa's software renderer and checks what it showed:
#
#   app/desktop/screenshot-check.sh BUILD_DIR [OUT_DIR]
#
# takes a screenshot of the first mission in first person (autopilot, level 1, at 5 s)
# and one of the menu (at 11 s, after both splash scenes), each with fresh progress, and
# checks that both files exist, have the window's size and are not one flat colour.
# Needs xvfb and xauth (xvfb-run), and the `skirmish` and `skirmish-shot-check` targets.
set -euo pipefail

build="${1:?usage: $0 BUILD_DIR [OUT_DIR]}"
out="${2:-$build/screenshots}"
skirmish="$build/app/skirmish"
check="$build/app/desktop/skirmish-shot-check"
width=1280
height=720

for tool in "$skirmish" "$check"; do
  [ -x "$tool" ] || { echo "screenshot-check: $tool is not built" >&2; exit 1; }
done
command -v xvfb-run >/dev/null || { echo "screenshot-check: xvfb-run is missing (package xvfb)" >&2; exit 1; }

mkdir -p "$out"
rm -f "$out/mission.png" "$out/menu.png" "$out/mission.prefs" "$out/menu.prefs"

play() {
  local prefs="$1"
  shift
  # the screen is larger than the window so nothing of the window is cut off
  xvfb-run -a -s "-screen 0 1920x1080x24" env LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy \
    "$skirmish" play --prefs "$prefs" "$@"
}

play "$out/mission.prefs" --autopilot --level 1 --screenshot-at 5 "$out/mission.png" --quit-after 6
play "$out/menu.prefs" --screenshot-at 11 "$out/menu.png" --quit-after 12

"$check" "$out/mission.png" "$width" "$height"
"$check" "$out/menu.png" "$width" "$height"
echo "screenshot-check: mission and menu screenshots look like the game"
