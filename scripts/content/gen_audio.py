#!/usr/bin/env python3
"""Writes the game's sounds under content/audio/: synthesised effects, voice lines spoken by
espeak-ng, and music loops from the sequencer in synth.py.

    python3 scripts/content/gen_audio.py            write content/audio/
    python3 scripts/content/gen_audio.py --check    exit 1 if content/audio/ differs from
                                                    what this would write
    python3 scripts/content/gen_audio.py --only NAME...   write just these clips

Needs espeak-ng and oggenc (vorbis-tools), which scripts/setup installs. The output is the
same bytes on every run with the same tools: noise is seeded, Ogg streams get fixed serial
numbers.
"""

import argparse
import math
import os
import struct
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import clips  # noqa: E402
import prefabs  # noqa: E402
from synth import (RATE, Song, adsr, bandpass, bass, bell, decay, drive, echo, fade, fit, gain, hat, highpass,  # noqa: E402
                   kick, lead, line, lowpass, mix, noise, normalise, pad, pluck, silence, snare, tom, tone)

CONTENT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "content"))
OGG_QUALITY = {"music": "1", "effects": "2"}


# ---- weapons -----------------------------------------------------------------------------

# Per weapon: crack brightness, body weight (low thump), tail length, drive.
GUNS = {
    "hornet": dict(bright=5200, thump=0.5, thump_hz=170, tail=0.07, drive=2.0, seed=101),
    "viper": dict(bright=6500, thump=0.3, thump_hz=200, tail=0.04, drive=1.6, seed=102),
    "jackal": dict(bright=4200, thump=0.7, thump_hz=120, tail=0.06, drive=2.5, seed=103),
    "cobra": dict(bright=2200, thump=1.2, thump_hz=80, tail=0.16, drive=3.0, seed=104),
    "raptor": dict(bright=3600, thump=0.9, thump_hz=100, tail=0.09, drive=2.8, seed=105),
    "titan": dict(bright=3000, thump=1.1, thump_hz=70, tail=0.2, drive=3.5, seed=106),
    "npc_rifle": dict(bright=3800, thump=0.6, thump_hz=130, tail=0.06, drive=2.2, seed=107),
}


def gunshot(length, bright, thump, thump_hz, tail, drive_amount, seed):
    crack = decay(lowpass(noise(length, seed), bright), tail * 0.35, attack=0.0005)
    body = decay(tone("sine", thump_hz * 2, length, sweep_to=thump_hz * 0.5, curve=4), tail * 0.8, attack=0.001)
    rumble = decay(lowpass(noise(length, seed + 1), 500), tail * 2.5, attack=0.004)
    x = normalise(mix(mix(crack, body, 0, thump), rumble, 0, 0.35), 1.0)
    # pushed into the clip for the bang, then let fall again
    x = decay(drive(x, drive_amount), tail * 1.2, attack=0.0005)
    # the shot comes back off the walls once or twice
    x = fit(echo(x, 0.09 + tail * 0.3, 0.3, taps=2), length)
    return normalise(fade(x, 0, 0.05), 0.95)


def click(seed, centre=3000, ping=2600, length=0.05, g=1.0):
    x = decay(bandpass(noise(length, seed), centre, 1.5), 0.006, attack=0.0003)
    p = decay(tone("sine", ping, length), 0.01, attack=0.0003)
    return gain(mix(x, p, 0, 0.4), g)


def reload(length, seed):
    """Magazine out, magazine in, bolt back and forward, spread over the reload time."""
    x = silence(length)
    mix(x, click(seed, 1800, 1500, 0.08), length * 0.08)  # release
    slide = fade(bandpass(noise(0.18, seed + 1), 1200, 0.8), 0.02, 0.1)
    mix(x, gain(slide, 0.5), length * 0.12)
    mix(x, click(seed + 2, 900, 700, 0.12, 1.4), length * 0.5)  # the new magazine seats
    mix(x, click(seed + 3, 2800, 2400, 0.06), length * 0.72)  # bolt back
    mix(x, click(seed + 4, 2200, 1900, 0.08, 1.2), length * 0.82)  # and home
    return normalise(fit(x, length), 0.8)


# ---- footsteps, impacts, pickups, the world -------------------------------------------------------

STEP = {  # band centre, band width (q), length, crunch grains
    "grass": (1400, 0.5, 0.22, 3),
    "sand": (700, 0.6, 0.26, 2),
    "planks": (350, 2.0, 0.2, 1),
    "concrete": (2200, 1.0, 0.14, 1),
}


def footstep(ground, i):
    centre, q, length, grains = STEP[ground]
    seed = 300 + 10 * clips.GROUNDS.index(ground) + i
    x = silence(length)
    for g in range(grains):
        grain = decay(bandpass(noise(length, seed * 7 + g), centre * (1 + 0.15 * i), q), length * 0.12)
        mix(x, grain, g * 0.025, 1.0 / (g + 1))
    if ground == "planks":  # boards ring a little under a boot
        mix(x, decay(tone("sine", 180 + 20 * i, length), 0.04), 0, 0.6)
    if ground == "concrete":
        mix(x, decay(tone("sine", 90, length, sweep_to=60), 0.02), 0, 0.5)
    return normalise(fade(fit(x, length), 0, 0.03), 0.7)


def impact():
    crack = decay(highpass(noise(0.3, 401), 1500), 0.012, attack=0.0003)
    thud = decay(lowpass(noise(0.3, 402), 600), 0.03)
    whine = decay(tone("sine", 3200, 0.3, sweep_to=1800), 0.05)
    return normalise(fade(mix(mix(crack, thud, 0, 0.8), whine, 0.01, 0.15), 0, 0.05), 0.8)


def arpeggio(notes, step, shape="square", g=0.5):
    x = silence(step * len(notes) + 0.2)
    for k, f in enumerate(notes):
        mix(x, decay(lowpass(tone(shape, f, step + 0.2), 3500), 0.06), k * step, g)
    return normalise(x, 0.7)


def pickup(kind):
    if kind == "pickup_cash":
        return arpeggio([988, 1319, 1976], 0.06, "square")
    if kind == "pickup_health":
        return arpeggio([523, 659, 784, 1047], 0.07, "triangle")
    # ammo: a box lifted, rounds shifting
    x = silence(0.45)
    for k in range(5):
        mix(x, click(500 + k, 2600 + 300 * k, 2200 + 200 * k, 0.05, 0.8), 0.03 + k * 0.06)
    return normalise(mix(x, decay(lowpass(noise(0.3, 510), 400), 0.05), 0), 0.7)


def beep():
    x = silence(0.2)
    for at in (0.0, 0.11):
        mix(x, adsr(tone("sine", 1320, 0.07), 0.003, 0.01, 0.8, 0.01), at, 0.7)
    return x


def rotor(length=3.0):
    """Blade slaps at 5 a second over a turbine whine; whole periods, so it loops."""
    slaps = int(round(length * 5))
    x = silence(length)
    for k in range(slaps):
        slap = decay(lowpass(noise(0.2, 600 + k % 3), 700), 0.03)  # each slap dies out within the loop
        mix(x, slap, k * length / slaps, 1.0, wrap=True)
    whine = tone("sine", round(420 * length) / length, length)
    hum = tone("saw", round(55 * length) / length, length)
    x = [a + 0.06 * b + 0.25 * c for a, b, c in zip(x, whine, lowpass(hum, 300, loop=True))]
    return normalise(x, 0.8)


def drone(length=4.0):
    f = round(190 * length) / length
    # started off the waves' edges, so that the seam of the loop falls mid-wave
    x = [a + 0.6 * b + 0.3 * c for a, b, c in zip(tone("saw", f, length, 0.3), tone("saw", f * 1.5, length, 0.3),
                                                 tone("square", f * 2, length, 0.1))]
    # the rotors' beat: an amplitude wobble of whole periods in the loop
    wob = 6 / length
    x = [v * (0.8 + 0.2 * math.sin(2 * math.pi * wob * i / RATE)) for i, v in enumerate(lowpass(x, 1800, loop=True))]
    return normalise(x, 0.6)


def button():
    return normalise(fit(click(700, 4200, 3300, 0.12), 0.12), 0.6)


def empty_click():
    return normalise(fit(click(701, 2500, 2000, 0.2, 1.0), 0.2), 0.6)


def ding():
    return normalise(fit(bell(1568, 0.3), 0.6), 0.8)


def intro_sting():
    x = silence(2.4)
    for f in (146.8, 220.0, 293.7, 349.2):
        mix(x, pad(f, 1.6), 0, 0.25)
    mix(x, kick(), 0, 1.0)
    mix(x, bell(587.3, 1.2), 0.05, 0.4)
    return normalise(fade(fit(x, 2.4), 0, 0.5), 0.85)


# ---- voices -------------------------------------------------------------------------------------

# text, voice, words a minute, pitch 0-99; soldiers speak as over a field radio
VOICE_LINES = {
    "lets_go": ("Let's go!", "en-us+m3", 170, 45),
    "player_pain": ("Ugh!", "en-us+m1", 150, 40),
    "player_die": ("Aaah... no...", "en-us+m1", 110, 30),
    "voice_stay_1": ("Holding here.", "en-us+m2", 160, 40),
    "voice_stay_2": ("Copy that, staying put.", "en-gb+m3", 165, 45),
    "voice_follow_1": ("Right behind you.", "en-us+m2", 165, 40),
    "voice_follow_2": ("On your six, boss.", "en-gb+m3", 160, 45),
    "voice_move_1": ("Moving.", "en-us+m2", 160, 40),
    "voice_move_2": ("On my way to the mark.", "en-gb+m3", 165, 45),
    "voice_joke_1": ("You know what I miss? Hot coffee. And not getting shot at.", "en-us+m2", 155, 42),
    "voice_joke_2": ("My mother said join the army, see the world. She did not mention this part of it.",
                     "en-gb+m3", 160, 48),
    "taunt_come_out": ("Come out, coward!", "en-us+m7", 170, 30),
    "taunt_got_you": ("I've got you now!", "en-gb+m6", 175, 35),
    "taunt_keep_moving": ("Keep moving, I'll find you!", "en-us+m7", 170, 30),
    "taunt_no_escape": ("There is no escape!", "en-gb+m6", 165, 32),
    "alert_contact": ("Contact!", "en-us+m7", 180, 38),
    "alert_over_there": ("Over there!", "en-gb+m6", 180, 40),
    "alert_intruder": ("Intruder!", "en-us+m7", 175, 36),
}


def read_wav(path):
    with open(path, "rb") as f:
        data = f.read()
    pos, fmt, pcm = 12, None, b""
    while pos + 8 <= len(data):
        cid, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if cid == b"fmt ":
            fmt = struct.unpack("<HHII", body[:12])
        elif cid == b"data":
            pcm = body
        pos += 8 + size + (size & 1)
    if not fmt or fmt[0] != 1 or fmt[1] != 1:
        raise RuntimeError(path + ": expected mono PCM from espeak-ng")
    rate = fmt[2]
    samples = [v / 32768.0 for v in struct.unpack("<%dh" % (len(pcm) // 2), pcm)]
    if rate != RATE:
        raise RuntimeError("%s: espeak-ng spoke at %d Hz, not %d" % (path, rate, RATE))
    return samples


def speak(name, tmp):
    text, voice, speed, pitch = VOICE_LINES[name]
    out = os.path.join(tmp, name + ".speech.wav")
    subprocess.run(["espeak-ng", "-v", voice, "-s", str(speed), "-p", str(pitch), "-w", out, text], check=True,
                   stdout=subprocess.DEVNULL)
    x = read_wav(out)
    # trim the synthesiser's lead-in and trailing silence
    on = [i for i, v in enumerate(x) if abs(v) > 0.01]
    x = x[max(0, on[0] - 200):on[-1] + 400] if on else x
    # a field radio: the band of a small speaker, pushed a little
    x = drive(bandpass(x, 1500, 0.6), 1.8)
    x = mix(x, gain(highpass(noise(len(x) / RATE, hash_seed(name)), 3000), 0.02), 0)
    return normalise(fade(x, 0.005, 0.03), 0.9)


def hash_seed(text):
    return sum((i + 1) * ord(c) for i, c in enumerate(text))


# ---- music -------------------------------------------------------------------------------------------

def chords(song, instrument, progression, steps, g):
    """A chord per `steps` sixteenth steps, each chord a list of notes."""
    pos = 0
    total = int(round(song.length / song.step))
    while pos < total:
        for chord in progression:
            for note in chord:
                song.play(instrument, [(note, steps)], g / len(chord), repeat=False, start_step=pos)
            pos += steps


def music_menu():
    s = Song(112, 8)
    chords(s, pad, [["A3", "C4", "E4"], ["F3", "A3", "C4"], ["C3", "E3", "G3"], ["G3", "B3", "D4"]], 32, 0.5)
    s.play(bass, line("A1:4 A2:2 A1:2 A1:4 E2:4 F1:4 F2:2 F1:2 F1:4 C2:4 C2:4 C3:2 C2:2 C2:4 G2:4 G1:4 G2:2 G1:2 "
                      "G1:4 D2:4"), 0.5)
    s.play(pluck, line("E5:2 A4:2 C5:2 E5:2 D5:4 C5:2 B4:2 C5:4 A4:2 F4:2 A4:4 C5:4 "
                       "G4:2 C5:2 E5:2 G5:2 F5:4 E5:2 D5:2 D5:4 B4:2 G4:2 B4:4 D5:4"), 0.28, start_step=64)
    s.beat(kick, "x...x...x...x...", 0.55)
    s.beat(hat, "..x...x...x...x.", 0.2)
    return s.out


def music_training_ground():
    s = Song(120, 8)
    s.beat(kick, "x.......x.x.....", 0.7)
    s.beat(snare, "....x.......x..o", 0.4)
    s.beat(hat, "x.x.x.x.x.x.x.x.", 0.15)
    s.play(bass, line("D2:3 D2:1 D2:2 F2:2 G2:4 A2:4 D2:3 D2:1 D2:2 C2:2 A1:8"), 0.55)
    s.play(lead, line("D4:4 F4:2 G4:2 A4:6 G4:2 F4:4 E4:2 D4:2 E4:8 D4:4 F4:2 G4:2 A4:4 C5:4 "
                      "D5:4 C5:2 A4:2 G4:8 -:16 -:16"), 0.22, start_step=0)
    chords(s, pad, [["D3", "F3", "A3"], ["C3", "E3", "G3"], ["Bb2", "D3", "F3"], ["A2", "C#3", "E3"]], 32, 0.3)
    return s.out


def music_desert_outpost():
    # a Phrygian line over a drone: heat and distance
    s = Song(96, 8)
    s.play(pad, line("E2:32"), 0.35)
    s.play(bass, line("E2:6 E2:2 F2:4 E2:4 E2:6 E2:2 G2:4 F2:4"), 0.5)
    s.beat(tom, "x..x..x...x..x..", 0.5)
    s.beat(hat, "..o...o...o.o...", 0.2)
    s.play(pluck, line("E4:2 F4:2 G#4:4 A4:2 G#4:2 F4:4 E4:8 -:8 B4:2 C5:2 B4:2 A4:2 G#4:4 F4:4 "
                       "E4:4 F4:2 E4:2 D4:8 -:8 -:16"), 0.3, start_step=32)
    return s.out


def music_harbour_docks():
    s = Song(88, 8)
    chords(s, pad, [["C3", "Eb3", "G3"], ["Ab2", "C3", "Eb3"], ["Bb2", "D3", "F3"], ["G2", "B2", "D3"]], 32, 0.45)
    s.play(bass, line("C2:8 C2:4 G1:4 Ab1:8 Ab1:4 Eb2:4 Bb1:8 Bb1:4 F2:4 G1:8 G1:4 D2:4"), 0.5)
    s.beat(kick, "x.........x.....", 0.5)
    s.beat(hat, "....x.......x...", 0.15)
    s.play(bell_voice, line("G4:8 Eb4:4 C4:4 -:16 F4:8 D4:4 Bb3:4 -:8 B3:8"), 0.25, start_step=16)
    return s.out


def bell_voice(freq, seconds):
    return bell(freq, min(seconds, 1.2))


def music_city_ruins():
    s = Song(140, 8)
    s.beat(kick, "x..x..x.x..x..x.", 0.75)
    s.beat(snare, "....x.......x...", 0.5)
    s.beat(hat, "xxxxxxxxxxxxxxxx", 0.12)
    s.play(bass, line("A1:2 A1:2 A2:2 A1:2 G1:2 G1:2 G2:2 G1:2 F1:2 F1:2 F2:2 F1:2 E1:2 E1:2 E2:2 E1:2"), 0.55)
    s.play(lead, line("A4:2 C5:2 E5:4 D5:2 C5:2 B4:4 A4:2 C5:2 D5:4 E5:8 "
                      "F5:2 E5:2 D5:4 C5:2 B4:2 A4:4 G#4:4 B4:4 E5:8"), 0.2, start_step=64)
    return s.out


def music_cutscene():
    """Ten seconds that rise to the drop into the mission; not a loop."""
    s = Song(100, 4, loop=False)
    chords(s, pad, [["D3", "A3", "D4"], ["Bb2", "F3", "Bb3"], ["C3", "G3", "C4"], ["A2", "E3", "A3"]], 16, 0.5)
    s.beat(tom, "x.......x.......x...x...x.x.xxxx", 0.6)
    s.play(bass, line("D2:16 Bb1:16 C2:16 A1:16"), 0.5, repeat=False)
    return normalise(fade(fit(s.out, 10.0), 0.3, 0.8), 0.85)


MUSIC = {
    "music_menu": music_menu, "music_training_ground": music_training_ground,
    "music_desert_outpost": music_desert_outpost, "music_harbour_docks": music_harbour_docks,
    "music_city_ruins": music_city_ruins, "music_cutscene": music_cutscene,
}


# ---- the clip table ------------------------------------------------------------------------------------

def effect(name):
    for w in prefabs.WEAPONS:
        key = w["display"].lower()
        if name == w["fire"]:
            g = GUNS[key]
            return gunshot(w["fireLength"], g["bright"], g["thump"], g["thump_hz"], g["tail"], g["drive"], g["seed"])
        if name == w["reload"]:
            return reload(w["reloadTime"], 200 + 10 * clips.WEAPON_KEYS.index(key))
    if name == "npc_rifle_fire":
        g = GUNS["npc_rifle"]
        return gunshot(0.35, g["bright"], g["thump"], g["thump_hz"], g["tail"], g["drive"], g["seed"])
    if name == "npc_rifle_reload":
        return reload(2.0, 290)
    for ground in clips.GROUNDS:
        if name in clips.footsteps(ground):
            return footstep(ground, clips.footsteps(ground).index(name))
    if name in clips.PICKUP_SOUNDS.values():
        return pickup(name)
    table = {"bullet_impact": impact, "door_sensor_beep": beep, "heli_rotor": rotor, "drone_hum": drone,
             "button_click": button, "weapon_empty_click": empty_click, "headshot_ding": ding,
             "intro_sting": intro_sting}
    return table[name]()


def render(name, tmp):
    if name in MUSIC:
        x = normalise(MUSIC[name](), 0.8)
    elif name in VOICE_LINES:
        x = speak(name, tmp)
    else:
        x = effect(name)
    return x


def wav_bytes(samples):
    pcm = struct.pack("<%dh" % len(samples), *(max(-32767, min(32767, int(round(v * 32767)))) for v in samples))
    header = (b"RIFF" + struct.pack("<I", 36 + len(pcm)) + b"WAVEfmt " +
              struct.pack("<IHHIIHH", 16, 1, 1, RATE, RATE * 2, 2, 16) + b"data" + struct.pack("<I", len(pcm)))
    return header + pcm


def encode(name, samples, tmp):
    """The clip's file as bytes."""
    wav = wav_bytes(samples)
    if clips.file_of(name).endswith(".wav"):
        return wav
    src, dst = os.path.join(tmp, name + ".wav"), os.path.join(tmp, name + ".ogg")
    with open(src, "wb") as f:
        f.write(wav)
    subprocess.run(["oggenc", "-Q", "-q", OGG_QUALITY[clips.group(name)], "--serial", str(hash_seed(name)),
                    "--discard-comments", "-o", dst, src], check=True)
    with open(dst, "rb") as f:
        return f.read()


def build(names):
    out = {}
    with tempfile.TemporaryDirectory() as tmp:
        for name in names:
            out[clips.file_of(name)] = encode(name, render(name, tmp), tmp)
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="compare instead of writing")
    parser.add_argument("--only", nargs="+", metavar="NAME", help="just these clips")
    args = parser.parse_args()
    names = args.only or clips.all_clips()
    unknown = [n for n in names if n not in clips.all_clips()]
    if unknown:
        print("not clips of the game: " + ", ".join(unknown))
        return 2
    files = build(names)
    if args.check:
        differ = []
        for path, data in sorted(files.items()):
            full = os.path.join(CONTENT, path)
            if not os.path.exists(full) or open(full, "rb").read() != data:
                differ.append(path)
        for path in differ:
            print("differs: content/" + path)
        if differ:
            print("content/audio/ is not what scripts/content/gen_audio.py writes; run it and commit the result")
            return 1
        print("content/audio/ matches the generator (%d files)" % len(files))
        return 0
    audio_dir = os.path.join(CONTENT, "audio")
    os.makedirs(audio_dir, exist_ok=True)
    if not args.only:
        for stale in sorted(set(os.listdir(audio_dir)) - {os.path.basename(p) for p in files}):
            os.remove(os.path.join(audio_dir, stale))
    for path, data in files.items():
        with open(os.path.join(CONTENT, path), "wb") as f:
            f.write(data)
    print("wrote %d files under content/audio/ (%d KB)" % (len(files), sum(len(d) for d in files.values()) // 1024))
    return 0


if __name__ == "__main__":
    sys.exit(main())
