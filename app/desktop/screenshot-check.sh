#!/usr/bin/env bash
# Plays the game under Xvfb with Mesa's software renderer and checks what it showed:
#
#   app/desktop/screenshot-check.sh BUILD_DIR [OUT_DIR]
#
# - the first mission in first person (autopilot, level 1 started directly, at 5 s);
# - the menu (at 11 s, after both splash scenes);
# - a mission reached the long way, splash scenes, menu and level button (the autopilot
#   plays from the start), at three moments of level 1: at least one with a soldier in
#   view by the game's own count, and that frame lit and textured, not flat (3000
#   distinct colours or more);
# - the weapon shop, opened with a real click (xdotool) on WEAPON SHOP in the menu: its
#   weapon is the 3D model, so the picture's rect shows hundreds of colours where a flat
#   placeholder would show two.
# Each run has fresh progress; each file must exist, have the window's size and not be
# one flat colour. Needs xvfb and xauth (xvfb-run), xdotool, and the `skirmish` and
# `skirmish-shot-check` targets.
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
for tool in xvfb-run xdotool; do
  command -v "$tool" >/dev/null || { echo "screenshot-check: $tool is missing (packages xvfb, xdotool)" >&2; exit 1; }
done

mkdir -p "$out"
rm -f "$out"/*.png "$out"/*.prefs "$out"/*.log

run() {
  local name="$1"
  shift
  # the screen is larger than the window so nothing of the window is cut off
  xvfb-run -a -s "-screen 0 1920x1080x24" env LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy \
    "$skirmish" play --prefs "$out/$name.prefs" "$@" >"$out/$name.log" 2>&1
}

run mission --autopilot --level 1 --screenshot-at 5 "$out/mission.png" --quit-after 6 &
run menu --screenshot-at 11 "$out/menu.png" --quit-after 12 &
for t in 19 21 23; do
  run "journey-$t" --autopilot --screenshot-at "$t" "$out/journey-$t.png" --quit-after "$t" &
done

# The shop: the window alone on a screen of its size, so the menu's button is where the
# scene places it (scripts/content/scenes.py): WEAPON SHOP at 640, 276.
shopper=$(cat <<'SHOP'
set -euo pipefail
skirmish="$1"; out="$2"; log="$out/shop.log"
"$skirmish" play --prefs "$out/shop.prefs" --screenshot-at 16 "$out/shop.png" --quit-after 16.2 >"$log" 2>&1 &
game=$!
trap 'kill $game 2>/dev/null || true' EXIT
for _ in $(seq 1 900); do
  grep -qF "scene Menu" "$log" && break
  kill -0 $game 2>/dev/null || { echo "the game ended before the menu" >&2; exit 1; }
  sleep 0.1
done
xdotool search --sync --name skirmish >/dev/null
sleep 1.5
xdotool mousemove 640 276
sleep 0.3
xdotool click 1
wait $game
SHOP
)
xvfb-run -a -s "-screen 0 ${width}x${height}x24" env LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy \
  bash -c "$shopper" shopper "$skirmish" "$out" &
wait

"$check" "$out/mission.png" "$width" "$height"
"$check" "$out/menu.png" "$width" "$height"

seen=""
for t in 19 21 23; do
  log="$out/journey-$t.log"
  grep -qF "scene Obstacle Course Test" "$log" || { echo "screenshot-check: the run to $t s never reached the mission" >&2; exit 1; }
  if grep -qE "in view: [1-9][0-9]* soldiers" "$log"; then
    seen="$t"
    break
  fi
done
[ -n "$seen" ] || { echo "screenshot-check: no soldier in view at 19, 21 or 23 s of the run from the menu" >&2; exit 1; }
"$check" "$out/journey-$seen.png" "$width" "$height" --min-colours 3000

grep -qE "in view: .* [1-9][0-9]* models in the UI" "$out/shop.log" ||
  { echo "screenshot-check: the shop showed no weapon model (did the click on WEAPON SHOP land?)" >&2; exit 1; }
# the weapon's picture: 360 x 170 around 35 % across and 42 % down the window
"$check" "$out/shop.png" "$width" "$height" --min-colours 300 --region 268 217 360 170
echo "screenshot-check: mission, menu, a soldier in view after the menu, and the shop's weapon model look like the game"
