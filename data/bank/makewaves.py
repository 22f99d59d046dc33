#!/usr/bin/python3
"""Generates the waves of the shipped bank: 16-bit mono PCM at 44100 Hz.

Every wave is one exact period of a steady sound, plus a guard sample on each
side, so a grain can loop between the loop points without a click: all
partials sit on the wave's frequency grid (44100 / period Hz), so the wave
repeats after `period` samples. The periods are short on purpose: the
granular machine keeps its read position in single precision, and below
16384 frames a step keeps its pitch to within about two cents.

The song's granular headers carry the root key and loop points: each wave's
loop runs from frame 1 to frame 1 + period.

Usage: makewaves.py OUTDIR   (writes one NAME.wav per wave into OUTDIR)
       makewaves.py --list   (prints name, root key, loop start, loop end)
The output is the same on every run and machine: the noise comes from our
own generator, not from numpy's.
"""
import os
import sys
import wave

import numpy as np

RATE = 44100
LOOP_START = 1             # guard sample before the loop
PEAK = 0.89                # of full scale, leaves room for interpolation


class Period:
    """The loop of one wave, `frames` samples long."""

    def __init__(self, frames):
        self.frames = frames
        self.grid = RATE / frames
        self.loop_end = LOOP_START + frames
        self.length = self.loop_end + 2   # guard samples after it (grains read i + 1)

    def on_grid(self, freq):
        """Rounds a frequency to the loop's grid, so the partial repeats exactly."""
        return round(freq / self.grid) * self.grid

    def times(self):
        return (np.arange(self.length) - LOOP_START) / RATE


class Lcg:
    """Small deterministic generator for phases and noise (numpy's streams
    are not promised to stay the same between versions)."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def uniform(self, count):
        out = np.empty(count)
        state = self.state
        for i in range(count):
            state = (state * 1664525 + 1013904223) & 0xFFFFFFFF
            out[i] = state / 4294967296.0
        self.state = state
        return out


def partial(period, freq, amp, phase, vibrato=0.0, vibrato_cycles=0, vibrato_phase=0.0):
    """One sine partial on the grid; the vibrato is a phase modulation whose
    rate is a whole number of grid steps, so it keeps the period too."""
    t = period.times()
    freq = period.on_grid(freq)
    arg = 2 * np.pi * freq * t + phase
    if vibrato:
        rate = vibrato_cycles * period.grid
        # frequency deviation vibrato * freq  ->  phase index vibrato * freq / rate
        arg = arg + (vibrato * freq / rate) * np.sin(2 * np.pi * rate * t + vibrato_phase)
    return amp * np.sin(arg)


def periodic_noise(period, magnitude, rng):
    """Noise with the given magnitude per grid bin (bins 0 .. frames / 2),
    random phases, exactly one period long, laid out like the other waves."""
    phases = rng.uniform(len(magnitude)) * 2 * np.pi
    one_period = np.fft.irfft(magnitude * np.exp(1j * phases), period.frames)
    index = (np.arange(period.length) - LOOP_START) % period.frames
    return one_period[index]


def formant_gain(freq, formants):
    gain = 0.0
    for centre, width, level in formants:
        gain += level / (1.0 + ((freq - centre) / width) ** 2)
    return gain


def voice(period, rng):
    """A soft sung vowel on C#4 between "oo" and "ah": harmonics shaped by
    three formants, a slow vibrato and a little breath."""
    formants = [(610.0, 90.0, 1.0), (1050.0, 110.0, 0.55), (2500.0, 180.0, 0.16)]
    f0 = 100 * period.grid
    phases = rng.uniform(40) * 2 * np.pi
    vibrato_phase = rng.uniform(1)[0] * 2 * np.pi
    out = np.zeros(period.length)
    for k in range(1, 33):
        freq = k * f0
        amp = formant_gain(freq, formants) / (k ** 0.6)
        out += partial(period, freq, amp, phases[k - 1], 0.005, 2, vibrato_phase)
    bins = np.arange(period.frames // 2 + 1) * period.grid
    air = np.array([formant_gain(f, formants) for f in bins]) * (bins > 200)
    noise = periodic_noise(period, air, rng)
    return out + noise * (0.04 * np.max(np.abs(out)) / np.max(np.abs(noise)))


def glass(period, rng):
    """A rubbed-glass tone on C#5: a strong fundamental with a twin one grid
    step above it (a slow shimmer), soft harmonics and stretched partials."""
    f0 = 200 * period.grid
    parts = [(f0, 1.0), (f0 + period.grid, 0.35), (2 * f0, 0.30), (3 * f0, 0.12),
             (4.16 * f0, 0.07), (5.43 * f0, 0.04), (6.79 * f0, 0.025)]
    phases = rng.uniform(len(parts)) * 2 * np.pi
    out = np.zeros(period.length)
    for (freq, amp), phase in zip(parts, phases):
        out += partial(period, freq, amp, phase)
    return out


def breath(period, rng):
    """Breathy air on C#4: noise in a broad band around 1.1 kHz with soft
    peaks on the harmonics."""
    freqs = np.arange(period.frames // 2 + 1) * period.grid
    f0 = 100 * period.grid
    band = np.exp(-0.5 * (np.log(np.maximum(freqs, 1.0) / 1100.0) / 0.6) ** 2)
    harmonic = np.zeros_like(freqs)
    for k in range(1, 30):
        harmonic += np.exp(-0.5 * ((freqs - k * f0) / 9.0) ** 2)
    magnitude = band * (0.25 + harmonic)
    magnitude[0] = 0.0
    return periodic_noise(period, magnitude, rng)


# name: (maker, root key, loop frames). 15912 frames hold 100 periods of
# 277.15 Hz (C#4), 15910 frames 200 periods of 554.37 Hz (C#5).
WAVES = {
    "voice": (voice, 61, 15912),
    "glass": (glass, 73, 15910),
    "breath": (breath, 61, 15912),
}


def loop_points(name):
    """(root key, loop start, loop end) the song names for a wave."""
    _, root, frames = WAVES[name]
    return root, LOOP_START, Period(frames).loop_end


def to_pcm16(signal):
    signal = signal / np.max(np.abs(signal)) * PEAK
    return np.round(signal * 32767).astype("<i2")


def write_wav(path, samples, channels=1):
    """16-bit PCM at 44100 Hz; samples interleaved when channels > 1."""
    with wave.open(path, "wb") as out:
        out.setnchannels(channels)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(samples.tobytes())


def main(argv):
    if len(argv) != 2:
        print("usage: makewaves.py OUTDIR | --list", file=sys.stderr)
        return 2
    if argv[1] == "--list":
        for name in WAVES:
            print(name, *loop_points(name))
        return 0
    outdir = argv[1]
    os.makedirs(outdir, exist_ok=True)
    for seed, (name, (make, _, frames)) in enumerate(WAVES.items(), start=1):
        samples = to_pcm16(make(Period(frames), Lcg(0x5EED0000 + seed)))
        write_wav(os.path.join(outdir, name + ".wav"), samples)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
