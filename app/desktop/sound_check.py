#!/usr/bin/env python3
"""Checks a recording of the game's sound against the trace of what it played:

    sound_check.py RECORDING.wav TRACE.txt

RECORDING is what OpenAL Soft's wave writer put out (16-bit PCM); TRACE the lines the game
wrote through SKIRMISH_AUDIO_TRACE ("SECONDS play|oneshot CLIP SOURCE", "SECONDS pause",
"SECONDS resume"), in seconds of the same output. It checks that

  - every listener pause (the pause panel, the end panels) is silent until it lifts, and
    there was a pause of at least a second;
  - the player's shots are heard, and above the music and steps around them: the 60 ms
    after each shot is loud, and louder than the usual level of the run outside the shots.

and prints the level over time (peak per quarter second, in percent of full scale), so a
person can see the run's shape: music, the silent pause, the bursts of fire, the end.
"""

import array
import statistics
import struct
import sys

SILENCE = 2 / 32768          # OpenAL fades a paused voice out; after that, nothing at all
PAUSE_SETTLE = 0.1           # seconds after a pause before it must be silent
LOUD_SHOT = 0.1              # peak, of full scale
SHOT_OVER_BACKGROUND = 2.0   # RMS of a shot's first 60 ms over the run's median


def read_wav(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        sys.exit("sound-check: %s is not a WAV file" % path)
    pos, fmt = 12, None
    while pos + 8 <= len(data):
        cid, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        if cid == b"fmt ":
            fmt = struct.unpack("<HHIIHH", data[pos + 8:pos + 24])
        elif cid == b"data":
            # the writer fills in the sizes when it closes; a run cut short leaves them 0
            body = data[pos + 8:pos + 8 + size] if size else data[pos + 8:]
            break
        pos += 8 + size + (size & 1)
    else:
        sys.exit("sound-check: %s has no data chunk" % path)
    _, channels, rate, _, _, bits = fmt
    if bits != 16:
        sys.exit("sound-check: %s has %d-bit samples; the wave writer was asked for int16" % (path, bits))
    pcm = array.array("h")
    pcm.frombytes(body[:len(body) // (2 * channels) * 2 * channels])
    # the louder channel of each frame: a sound panned hard to one side still counts
    level = [max(abs(v) for v in pcm[i:i + channels]) / 32768 for i in range(0, len(pcm), channels)]
    return level, rate


def read_trace(path):
    events = []
    with open(path) as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 2:
                events.append((float(parts[0]), parts[1], parts[2] if len(parts) > 2 else ""))
    return events


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    level, rate = read_wav(sys.argv[1])
    events = read_trace(sys.argv[2])
    length = len(level) / rate

    def window(t0, t1):
        return level[max(0, int(t0 * rate)):max(0, int(t1 * rate))]

    def peak(t0, t1):
        return max(window(t0, t1), default=0.0)

    def rms(t0, t1):
        w = window(t0, t1)
        return (sum(v * v for v in w) / len(w)) ** 0.5 if w else 0.0

    print("sound-check: %.1f s recorded; level (peak %% per 0.25 s):" % length)
    print("  " + " ".join("%d" % round(100 * peak(t / 4, t / 4 + 0.25)) for t in range(int(length * 4))))

    failures = []
    pauses = []
    start = None
    for t, what, _ in events:
        if what == "pause" and start is None:
            start = t
        elif what == "resume" and start is not None:
            pauses.append((start, t))
            start = None
    if start is not None:
        pauses.append((start, length))
    if not any(end - begin >= 1.0 for begin, end in pauses):
        failures.append("no listener pause of a second or more in the trace (was the pause panel up?)")
    for begin, end in pauses:
        loudest = peak(begin + PAUSE_SETTLE, end - 0.02)
        print("  paused %.2f-%.2f s: peak %.5f" % (begin, end, loudest))
        if loudest > SILENCE:
            failures.append("heard %.4f of full scale while the listener was paused (%.2f-%.2f s)" %
                            (loudest, begin, end))

    def paused_soon(t):
        return any(begin - 0.15 <= t <= end for begin, end in pauses)

    shots = [t for t, what, clip in events if what == "oneshot" and clip.startswith("weapon_") and
             clip.endswith("_fire") and not paused_soon(t)]
    if not shots:
        failures.append("no shot of the player's in the trace: the autopilot did not fight")
    else:
        quiet = [t / 20 for t in range(int(length * 20))
                 if not paused_soon(t / 20) and all(abs(t / 20 - s) > 0.3 for s in shots)]
        background = statistics.median(rms(t, t + 0.06) for t in quiet) if quiet else 0.0
        print("  %d shots; the run's usual level outside them: RMS %.3f" % (len(shots), background))
        for s in shots:
            p, r = peak(s, s + 0.12), rms(s, s + 0.06)
            if p < LOUD_SHOT or r < SHOT_OVER_BACKGROUND * background:
                failures.append("the shot at %.2f s is not heard (peak %.3f, RMS %.3f against %.3f around)" %
                                (s, p, r, background))
    for f in failures:
        print("sound-check: " + f)
    if failures:
        return 1
    print("sound-check: shots heard, pauses silent")
    return 0


if __name__ == "__main__":
    sys.exit(main())
