"""A small synthesiser for the game's sounds: oscillators, noise, envelopes, filters and a
step sequencer, all on plain lists of floats at one sample rate. Everything is seeded, so
the same call always gives the same samples."""

import math
import random

RATE = 22050


def n_of(seconds):
    return max(0, int(round(seconds * RATE)))


def silence(seconds):
    return [0.0] * n_of(seconds)


# ---- sources ---------------------------------------------------------------------------

def tone(shape, freq, seconds, phase=0.0, sweep_to=None, curve=1.0):
    """A periodic wave; with sweep_to the pitch glides there over the length (curve > 1
    drops fast, then settles)."""
    n = n_of(seconds)
    out = [0.0] * n
    step = freq / RATE
    p = phase
    for i in range(n):
        if sweep_to is not None:
            f = sweep_to + (freq - sweep_to) * (1 - i / n) ** curve
            step = f / RATE
        p += step
        p -= math.floor(p)
        if shape == "sine":
            out[i] = math.sin(2 * math.pi * p)
        elif shape == "square":
            out[i] = 1.0 if p < 0.5 else -1.0
        elif shape == "pulse":
            out[i] = 1.0 if p < 0.25 else -1.0
        elif shape == "saw":
            out[i] = 2 * p - 1
        else:  # triangle
            out[i] = 4 * p - 1 if p < 0.5 else 3 - 4 * p
    return out


def noise(seconds, seed):
    r = random.Random(seed)
    return [r.uniform(-1.0, 1.0) for _ in range(n_of(seconds))]


# ---- shaping ---------------------------------------------------------------------------

def decay(x, half_life, attack=0.002):
    """Exponential fall with a short linear rise, in place."""
    k = math.log(0.5) / max(half_life * RATE, 1)
    a = max(1, int(attack * RATE))
    for i in range(len(x)):
        x[i] *= math.exp(k * i) * (i / a if i < a else 1.0)
    return x


def adsr(x, a, d, s, r):
    n = len(x)
    na, nd, nr = n_of(a), n_of(d), n_of(r)
    for i in range(n):
        if i < na:
            g = i / max(na, 1)
        elif i < na + nd:
            g = 1 - (1 - s) * (i - na) / max(nd, 1)
        else:
            g = s
        if i >= n - nr:
            g *= (n - i) / max(nr, 1)
        x[i] *= g
    return x


def fade(x, fade_in=0.0, fade_out=0.0):
    n = len(x)
    ni, no = n_of(fade_in), n_of(fade_out)
    for i in range(min(ni, n)):
        x[i] *= i / ni
    for i in range(min(no, n)):
        x[n - 1 - i] *= i / no
    return x


def gain(x, g):
    return [v * g for v in x]


def lowpass(x, cutoff, loop=False):
    """One pole. With loop the filter runs in from the loop's own end, so the filtered
    loop still joins its start."""
    if loop:
        return lowpass(x + x, cutoff)[len(x):]
    a = 1 - math.exp(-2 * math.pi * cutoff / RATE)
    y, out = 0.0, [0.0] * len(x)
    for i, v in enumerate(x):
        y += a * (v - y)
        out[i] = y
    return out


def highpass(x, cutoff):
    low = lowpass(x, cutoff)
    return [v - l for v, l in zip(x, low)]


def bandpass(x, centre, q):
    """The constant-peak band-pass biquad."""
    w = 2 * math.pi * centre / RATE
    alpha = math.sin(w) / (2 * q)
    b0, b2 = alpha, -alpha
    a0, a1, a2 = 1 + alpha, -2 * math.cos(w), 1 - alpha
    b0, b2, a1, a2 = b0 / a0, b2 / a0, a1 / a0, a2 / a0
    x1 = x2 = y1 = y2 = 0.0
    out = [0.0] * len(x)
    for i, v in enumerate(x):
        y = b0 * v + b2 * x2 - a1 * y1 - a2 * y2
        x2, x1, y2, y1 = x1, v, y1, y
        out[i] = y
    return out


def drive(x, amount):
    """Soft clipping: body and loudness for shots."""
    k = math.tanh(amount)
    return [math.tanh(amount * v) / k for v in x]


def echo(x, delay, feedback, taps=4, wrap=False):
    """A few fading repeats; with wrap the repeats past the end come round to the start,
    so a loop stays seamless."""
    d = n_of(delay)
    n = len(x)
    out = list(x) if wrap else x + [0.0] * (d * taps)
    g = 1.0
    for t in range(1, taps + 1):
        g *= feedback
        off = d * t
        for i in range(n):
            j = i + off
            out[j % n if wrap else j] += g * x[i]
    return out


def mix(dst, src, at=0.0, g=1.0, wrap=False):
    """Adds src into dst from `at` seconds; grows dst unless wrap, which folds the overhang
    back onto the start."""
    start = n_of(at)
    n = len(dst)
    if not wrap and start + len(src) > n:
        dst.extend([0.0] * (start + len(src) - n))
    for i, v in enumerate(src):
        j = start + i
        dst[j % n if wrap else j] += g * v
    return dst


def fit(x, seconds):
    n = n_of(seconds)
    return (x + [0.0] * n)[:n]


def normalise(x, peak=0.9):
    top = max((abs(v) for v in x), default=0.0)
    return x if top == 0 else [v * peak / top for v in x]


# ---- notes and the sequencer ---------------------------------------------------------------

NOTE_NAMES = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def freq_of(note):
    """'A4' -> 440 Hz; 'C#3', 'Eb2'."""
    name, rest = note[0], note[1:]
    semis = NOTE_NAMES[name]
    while rest and rest[0] in "#b":
        semis += 1 if rest[0] == "#" else -1
        rest = rest[1:]
    midi = 12 * (int(rest) + 1) + semis
    return 440.0 * 2 ** ((midi - 69) / 12)


def line(text):
    """A melody line: 'E4:2 G4:2 -:4' is E4 for two steps, G4 for two, a rest of four."""
    out = []
    for word in text.split():
        note, _, steps = word.partition(":")
        out.append((None if note == "-" else note, int(steps or 1)))
    return out


class Song:
    """Steps are sixteenth notes. Tracks are rendered into one loop of `bars` bars; what
    rings past the end folds back onto the start, so the loop joins without a click."""

    def __init__(self, tempo, bars, loop=True):
        self.step = 60.0 / tempo / 4
        self.length = self.step * 16 * bars
        self.loop = loop
        self.out = silence(self.length)

    def play(self, instrument, notes, g=1.0, repeat=True, start_step=0):
        """Plays a melody line from `start_step`, over and over (with repeat) to the end."""
        total = int(round(self.length / self.step))
        pos = start_step
        while pos < total:
            for note, steps in notes:
                if pos >= total:
                    break
                if note is not None:
                    self.add(instrument(freq_of(note), steps * self.step), pos, g)
                pos += steps
            if not repeat:
                break

    def beat(self, instrument, pattern, g=1.0):
        """A drum pattern: one character per step, 'x' a hit, 'o' a soft one, '.' none."""
        total = int(round(self.length / self.step))
        for pos in range(total):
            c = pattern[pos % len(pattern)]
            if c in "xo":
                self.add(instrument(), pos, g * (1.0 if c == "x" else 0.45))

    def add(self, samples, pos, g):
        mix(self.out, samples, pos * self.step, g, wrap=self.loop)
        if not self.loop:
            del self.out[n_of(self.length):]


# ---- instruments ------------------------------------------------------------------------------

def bass(freq, seconds):
    x = tone("saw", freq, seconds + 0.05)
    return adsr(lowpass(lowpass(x, freq * 3), freq * 4), 0.005, 0.1, 0.7, 0.05)


def pluck(freq, seconds):
    x = tone("pulse", freq, seconds + 0.2)
    return decay(lowpass(x, 2400), 0.12)


def lead(freq, seconds):
    x = [a + 0.5 * b for a, b in zip(tone("square", freq, seconds + 0.08), tone("saw", freq * 1.004, seconds + 0.08))]
    return adsr(lowpass(x, 2200), 0.01, 0.15, 0.6, 0.08)


def pad(freq, seconds):
    x = [a + b + c for a, b, c in zip(tone("saw", freq * 0.997, seconds + 0.4), tone("saw", freq * 1.003, seconds + 0.4),
                                       tone("triangle", freq / 2, seconds + 0.4))]
    return adsr(lowpass(x, 900), 0.3, 0.3, 0.7, 0.4)


def bell(freq, seconds):
    parts = [(1.0, 1.0), (2.76, 0.5), (5.4, 0.25), (8.93, 0.12)]
    n = n_of(seconds + 0.6)
    x = [0.0] * n
    for ratio, g in parts:
        mix(x, decay(tone("sine", freq * ratio, seconds + 0.6), 0.25 / ratio ** 0.5), 0, g)
    return x


def kick():
    return decay(tone("sine", 150, 0.3, sweep_to=45, curve=3), 0.06)


def snare():
    body = decay(tone("triangle", 190, 0.15), 0.03)
    hiss = decay(bandpass(noise(0.2, 11), 3000, 0.7), 0.05)
    return mix(body, hiss, 0, 1.2)


def hat():
    return decay(highpass(noise(0.06, 12), 6000), 0.012)


def tom():
    return decay(tone("sine", 110, 0.35, sweep_to=70, curve=2), 0.09)
