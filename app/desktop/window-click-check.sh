#!/usr/bin/env bash
# Clicks through the daily reward and into a mission in the real window, as a player
# would, under Xvfb with Mesa's software renderer and real X pointer and key events
# (xdotool):
#
#   app/desktop/window-click-check.sh SKIRMISH [OUT_DIR]
#
# fresh progress; the splash's app-open ad is closed with Esc; in the menu: DAILY REWARD,
# CLAIM (pays day 1), CLAIM again (pays nothing), CLOSE; DAILY REWARD again, Esc (the
# back key closes the panel); then EXIT, which only a click on the main panel's button can
# reach, so the run ends only if no panel was left covering the menu. Then, again fresh:
# PLAY, the first front, level 1; in the mission the view holds the pointer; Esc pauses
# and frees it, RESUME (a click only a free pointer can make) gives it back to the view.
# Exits 77 (skipped) without xvfb-run or xdotool. The points clicked are where the scenes
# place their buttons in a 1280 x 720 window (scripts/content/scenes.py).
set -euo pipefail

skirmish="${1:?usage: $0 SKIRMISH [OUT_DIR]}"
out="${2:-$(mktemp -d)}"
for tool in xvfb-run xdotool; do
  command -v "$tool" >/dev/null || { echo "window-click-check: $tool is missing; skipped" >&2; exit 77; }
done
[ -x "$skirmish" ] || { echo "window-click-check: $skirmish is not built" >&2; exit 1; }
mkdir -p "$out"
rm -f "$out/clicks.prefs" "$out/clicks.log" "$out/mission.prefs" "$out/mission.log"

# The script that runs inside the X server: the game in the background, the player here.
player=$(cat <<'PLAYER'
set -euo pipefail
skirmish="$1"; out="$2"; log="$out/clicks.log"
"$skirmish" play --prefs "$out/clicks.prefs" >"$log" 2>&1 &
game=$!
trap 'kill $game 2>/dev/null || true' EXIT

# Waits up to 90 s of wall time for a line of the game's log.
await() {
  for _ in $(seq 1 900); do
    grep -qF -- "$1" "$log" && return 0
    kill -0 $game 2>/dev/null || { echo "the game ended while waiting for: $1" >&2; return 1; }
    sleep 0.1
  done
  echo "no '$1' in the game's log" >&2
  return 1
}
click() { xdotool mousemove "$1" "$2"; sleep 0.3; xdotool click 1; sleep 0.6; }

await "App open ad full screen content opened."
xdotool search --sync --name skirmish >/dev/null
xdotool key Escape
await "App open ad full screen content closed."
await "scene Menu"
sleep 1.5

click 640 408   # DAILY REWARD
click 510 615   # CLAIM
await "Daily rewards: day 1 claimed"
click 510 615   # CLAIM again: the same day pays nothing
click 770 615   # CLOSE
click 640 408   # DAILY REWARD
xdotool key Escape  # the back key closes the panel
sleep 0.6
click 640 606   # EXIT

for _ in $(seq 1 300); do
  kill -0 $game 2>/dev/null || break
  sleep 0.1
done
if kill -0 $game 2>/dev/null; then echo "EXIT did not end the game: a panel still covers the menu" >&2; exit 1; fi
wait $game

# The mission: the pointer is the view's while it runs, and free on the pause panel.
log="$out/mission.log"
"$skirmish" play --prefs "$out/mission.prefs" >"$log" 2>&1 &
game=$!
await "App open ad full screen content opened."
xdotool key Escape
await "scene Menu"
sleep 1.5
click 640 210   # PLAY
click 640 240   # the first front
click 340 280   # level 1
await "scene Obstacle Course Test"
# Ad moments (the mission's start, the pause) may put an interstitial up: each is closed
# like any other, until none has come for two seconds.
settle() {
  local quiet=0
  while [ $quiet -lt 20 ]; do
    if [ "$(grep -c "full-screen ad on screen" "$log")" -gt "$(grep -c "full-screen ad gone" "$log")" ]; then
      xdotool key Escape; sleep 0.5; quiet=0
    else
      sleep 0.1; quiet=$((quiet + 1))
    fi
  done
}
pointer() { grep -E "pointer (held by the view|free)$" "$log" | tail -1 | sed 's/.*info: //'; }
settle
[ "$(pointer)" = "pointer held by the view" ] || { echo "in the mission the pointer is not the view's" >&2; exit 1; }
xdotool key Escape  # pause
sleep 0.5
settle
[ "$(pointer)" = "pointer free" ] || { echo "the pause did not free the pointer" >&2; exit 1; }
click 640 310   # RESUME
sleep 0.5
[ "$(pointer)" = "pointer held by the view" ] || { echo "RESUME did not give the pointer back to the view" >&2; exit 1; }
kill $game
PLAYER
)

xvfb-run -a -s "-screen 0 1280x720x24" env LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 \
  bash -c "$player" player "$skirmish" "$out"

log="$out/clicks.log"
claims=$(grep -c "Daily rewards: day .* claimed" "$log" || true)
[ "$claims" -eq 1 ] || { echo "window-click-check: $claims claims in the log, not 1" >&2; exit 1; }
grep -qF "Cash +50 (daily reward) = 50" "$log" || { echo "window-click-check: day 1 did not pay 50" >&2; exit 1; }
echo "window-click-check: the reward was claimed once, the panel closed both ways, EXIT ended the game;" \
     "in the mission the view held the pointer, the pause freed it and RESUME gave it back"
