#!/usr/bin/python3
"""Generates the waves of the shipped bank: 16-bit mono PCM at 44100 Hz.

Every wave is one exact period of a steady sound two seconds long, plus a
guard sample on each side, so a grain can loop between the loop points
without a click: all partials sit on a 0.5 Hz grid, which makes the whole
wave repeat after 88200 samples. The song's granular headers name the root
key and loop points written in waves.txt next to this script.

Usage: makewaves.py OUTDIR   (writes one NAME.wav per wave into OUTDIR)
The output is the same on every run and machine: the noise comes from our
own generator, not from numpy's.
"""
import os
import sys
import wave

import numpy as np

RATE = 44100
PERIOD = 2 * RATE          # samples in the loop; partials on a 0.5 Hz grid
GRID = RATE / PERIOD       # 0.5 Hz
LOOP_START = 1             # guard sample before the loop
LOOP_END = LOOP_START + PERIOD
LENGTH = LOOP_END + 2      # guard samples after it (grains read i + 1)
PEAK = 0.89                # of full scale, leaves room for interpolation


def on_grid(freq):
    """Rounds a frequency to the loop's grid, so the partial repeats exactly."""
    return round(freq / GRID) * GRID


def sample_times():
    return (np.arange(LENGTH) - LOOP_START) / RATE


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


def partial(t, freq, amp, phase, vibrato=0.0, vibrato_rate=0.0, vibrato_phase=0.0):
    """One sine partial; the vibrato is a phase modulation on the grid, so it
    keeps the period."""
    freq = on_grid(freq)
    arg = 2 * np.pi * freq * t + phase
    if vibrato:
        rate = on_grid(vibrato_rate)
        # frequency deviation vibrato * freq  ->  phase index vibrato * freq / rate
        arg = arg + (vibrato * freq / rate) * np.sin(2 * np.pi * rate * t + vibrato_phase)
    return amp * np.sin(arg)


def formant_gain(freq, formants):
    gain = 0.0
    for centre, width, level in formants:
        gain += level / (1.0 + ((freq - centre) / width) ** 2)
    return gain


def voice(rng):
    """A soft sung vowel: three slightly detuned singers on C#4, harmonics
    shaped by three formants between "oo" and "ah"."""
    t = sample_times()
    formants = [(610.0, 90.0, 1.0), (1050.0, 110.0, 0.55), (2500.0, 180.0, 0.16)]
    out = np.zeros(LENGTH)
    for singer, detune in enumerate((0.0, 0.5, -0.5)):
        f0 = on_grid(277.0) + detune
        phases = rng.uniform(40) * 2 * np.pi
        vib_phase = rng.uniform(1)[0] * 2 * np.pi
        for k in range(1, 41):
            freq = k * f0
            if freq > 9000:
                break
            amp = formant_gain(freq, formants) / (k ** 0.6)
            out += partial(t, freq, amp, phases[k - 1], 0.004, 4.5 + singer * 0.5, vib_phase)
    return out


def glass(rng):
    """A rubbed-glass tone on C#5: a strong fundamental beating slowly
    against a close twin, a few soft harmonics and two stretched partials."""
    t = sample_times()
    f0 = on_grid(554.5)
    parts = [(1.0, 1.0), (1.0 + GRID / f0, 0.55), (2.0, 0.30), (3.0, 0.12),
             (4.16, 0.07), (5.43, 0.04), (6.79, 0.025)]
    phases = rng.uniform(len(parts)) * 2 * np.pi
    out = np.zeros(LENGTH)
    for (ratio, amp), phase in zip(parts, phases):
        out += partial(t, f0 * ratio, amp, phase)
    return out


def breath(rng):
    """Breathy air on C#4: noise whose spectrum is a broad band with soft
    peaks on the harmonics, built bin by bin so it loops exactly."""
    freqs = np.arange(PERIOD // 2 + 1) * GRID
    f0 = on_grid(277.0)
    band = np.exp(-0.5 * (np.log(np.maximum(freqs, 1.0) / 1600.0) / 0.75) ** 2)
    harmonic = np.zeros_like(freqs)
    for k in range(1, 30):
        harmonic += np.exp(-0.5 * ((freqs - k * f0) / 9.0) ** 2)
    magnitude = band * (0.25 + harmonic)
    magnitude[0] = 0.0
    phases = rng.uniform(len(freqs)) * 2 * np.pi
    spectrum = magnitude * np.exp(1j * phases)
    one_period = np.fft.irfft(spectrum, PERIOD)
    # the stored wave starts one guard sample before the loop
    index = (np.arange(LENGTH) - LOOP_START) % PERIOD
    return one_period[index]


WAVES = {
    "voice": voice,
    "glass": glass,
    "breath": breath,
}


def to_pcm16(signal):
    signal = signal / np.max(np.abs(signal)) * PEAK
    return np.round(signal * 32767).astype("<i2")


def write_wav(path, samples):
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(samples.tobytes())


def main(argv):
    if len(argv) != 2:
        print("usage: makewaves.py OUTDIR", file=sys.stderr)
        return 2
    outdir = argv[1]
    os.makedirs(outdir, exist_ok=True)
    for seed, (name, make) in enumerate(WAVES.items(), start=1):
        samples = to_pcm16(make(Lcg(0x5EED0000 + seed)))
        write_wav(os.path.join(outdir, name + ".wav"), samples)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
