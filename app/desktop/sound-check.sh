#!/usr/bin/env bash
# Records the game's sound while it plays and checks what was heard:
#
#   app/desktop/sound-check.sh BUILD_DIR [OUT_DIR]
#
# The autopilot plays level 1 in the window under Xvfb; OpenAL Soft's wave writer puts the
# sound into OUT_DIR/sound.wav instead of a device (ALSOFT_DRIVERS=wave, and an
# ALSOFT_CONF file naming the output under [wave] file=), and the game traces when each
# sound started (SKIRMISH_AUDIO_TRACE). A second after the mission's start sound, Escape
# (a real key press, through xdotool) puts up the pause panel for three seconds, then
# Escape again lifts it. sound_check.py then checks that the shots are heard and the
# pauses (the pause panel, the win panel) are silent, and prints the level over time.
# Needs xvfb, xauth, xdotool and python3.
set -euo pipefail

build="${1:?usage: $0 BUILD_DIR [OUT_DIR]}"
out="$(mkdir -p "${2:-$build/sound}" && cd "${2:-$build/sound}" && pwd)"
skirmish="$build/app/skirmish"
here="$(cd "$(dirname "$0")" && pwd)"

[ -x "$skirmish" ] || { echo "sound-check: $skirmish is not built" >&2; exit 1; }
for tool in xvfb-run xdotool python3; do
  command -v "$tool" >/dev/null || { echo "sound-check: $tool is missing (scripts/setup installs it)" >&2; exit 1; }
done

rm -f "$out/sound.wav" "$out/trace.txt" "$out/play.prefs" "$out/play.log"
cat > "$out/alsoft.conf" <<EOF
[general]
channels = stereo
sample-type = int16
frequency = 44100
dither = false

[wave]
file = $out/sound.wav
EOF

# Runs inside Xvfb: the game in the background, the key presses from here.
cat > "$out/drive.sh" <<'EOF'
#!/usr/bin/env bash
set -euo pipefail
out="$1"; shift
"$@" > "$out/play.log" 2>&1 &
game=$!
waited() {  # waits for a line in the trace, at most 60 s
  for _ in $(seq 600); do
    grep -q "$1" "$out/trace.txt" 2>/dev/null && return 0
    kill -0 "$game" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
if waited " play lets_go "; then
  sleep 1
  window="$(xdotool search --sync --name '^skirmish$' | head -1)"
  xdotool key --window "$window" Escape
  waited " pause" && sleep 3
  xdotool key --window "$window" Escape
else
  echo "sound-check: the mission's start sound never played" >&2
fi
wait "$game"
EOF

xvfb-run -a -s "-screen 0 1920x1080x24" bash "$out/drive.sh" "$out" \
  env LIBGL_ALWAYS_SOFTWARE=1 ALSOFT_DRIVERS=wave ALSOFT_CONF="$out/alsoft.conf" SKIRMISH_AUDIO_TRACE="$out/trace.txt" \
  "$skirmish" play --prefs "$out/play.prefs" --autopilot --level 1 --quit-after 25 ||
  { echo "sound-check: the game failed; its log:" >&2; cat "$out/play.log" >&2; exit 1; }

[ -s "$out/sound.wav" ] || { echo "sound-check: nothing was recorded; the game's log:" >&2; cat "$out/play.log" >&2; exit 1; }
python3 "$here/sound_check.py" "$out/sound.wav" "$out/trace.txt"
