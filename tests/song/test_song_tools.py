"""Tests of the song's own tools: the measurements songcheck makes, the song
model and its text, and the bank's wave generator.

Run by ctest with PYTHONPATH holding tools/songcheck, tools/songgen and
data/bank, SONGC naming the song compiler, SONG_TEXT the committed song text
and BANK_OFFSETS the shipped bank's wave offsets (bankc's NAME=OFFSET lines).
"""
import os
import subprocess
import tempfile
import unittest
import wave

import numpy as np

import analysis
import makewaves
import song
import songgen
import songmodel

RATE = 44100


def stereo(signal):
    return np.round(np.stack([signal, signal], axis=1) * 32767).astype("<i2")


def tone(seconds, level_db, freq=1000.0):
    t = np.arange(int(seconds * RATE)) / RATE
    return 10 ** (level_db / 20) * np.sin(2 * np.pi * freq * t)


class Measurements(unittest.TestCase):
    def test_silent_runs_find_gaps_and_respect_the_window(self):
        quiet_but_audible = tone(1.0, -50.0)
        signal = np.concatenate([tone(2.0, -20.0), np.zeros(int(1.5 * RATE)), quiet_but_audible,
                                 np.zeros(int(0.5 * RATE)), tone(1.0, -20.0)])
        pcm = stereo(signal)
        self.assertEqual(analysis.silent_runs(pcm), [(2.0, 1.5), (4.5, 0.5)])
        self.assertEqual(analysis.longest_silence(pcm), (2.0, 1.5))
        # a window that starts inside the gap sees only its rest
        self.assertEqual(analysis.longest_silence(pcm, 3.0, 4.0), (3.0, 0.5))
        self.assertEqual(analysis.longest_silence(pcm, 3.5, 4.5), (None, 0.0))

    def test_clipped_samples_are_those_pinned_at_the_limits(self):
        pcm = np.array([[0, 32766], [32767, -32767], [-32768, 100]], dtype="<i2")
        self.assertEqual(analysis.clipped_samples(pcm), 2)

    def test_loudness_of_a_known_tone(self):
        # a 1 kHz sine at -20 dBFS in both channels measures -20 LUFS
        with tempfile.TemporaryDirectory() as scratch:
            path = os.path.join(scratch, "tone.wav")
            makewaves.write_wav(path, stereo(tone(5.0, -20.0)), channels=2)
            self.assertAlmostEqual(analysis.integrated_loudness(path), -20.0, delta=0.3)


def song_bytes():
    return song.build().to_bytes({"voice": 660, "glass": 32604, "breath": 64544})


class Soloing(unittest.TestCase):
    def test_solo_silences_only_the_other_instruments(self):
        data = song_bytes()
        layout = analysis.SongLayout(data)
        self.assertEqual(layout.end, len(data))
        self.assertEqual(layout.instruments(), [1, 4, 6, 14])
        for keep in layout.instruments():
            soloed = analysis.solo(data, keep)
            changed = [j for j in range(layout.connection_count)
                       if soloed[layout.connection_offset + 3 * j + 2]
                       != data[layout.connection_offset + 3 * j + 2]]
            expected = [j for j, (source, _, gain) in enumerate(layout.connections)
                        if source in layout.instruments() and source != keep and gain]
            self.assertEqual(changed, expected)
            for j in changed:
                self.assertEqual(soloed[layout.connection_offset + 3 * j + 2], 0)
            outside = [i for i in range(len(data)) if soloed[i] != data[i]]
            self.assertEqual(len(outside), len(changed))


class SongModel(unittest.TestCase):
    def test_note_names(self):
        for name, byte in [("C4", 0x41), ("Db3", 0x32), ("C#3", 0x32), ("B1", 0x1C), ("Ab5", 0x59)]:
            self.assertEqual(songmodel.note(name), byte, name)
        for bad in ("H2", "C", "Cb4x"):
            with self.assertRaises(ValueError):
                songmodel.note(bad)

    def test_time_bytes_pick_the_closest_length(self):
        for seconds in (0.02, 0.3, 2.5, 9.0):
            v = songmodel.time_byte(seconds)
            got = songmodel.envelope_time(v)
            self.assertLessEqual(abs(got - seconds * RATE),
                                 min(abs(songmodel.envelope_time(w) - seconds * RATE)
                                     for w in (max(v - 1, 0), min(v + 1, 254))))

    def granular(self, rows_between):
        m = songmodel.Machine("g", 23, rows=200, note_columns=1, end=199,
                              header={"flags": 1, "root": 60, "wave": "voice", "offset": 0,
                                      "loop_start": 1, "loop_end": 100})
        # voice envelope: attack 1 s, sustain 1 s, release 1 s
        m.set(0, {12: songmodel.time_byte(1.0), 13: 0, 14: 254, 15: songmodel.time_byte(1.0),
                  16: songmodel.time_byte(1.0)})
        for k in range(3):
            m.play(k * rows_between, 0, songmodel.note("C4"))
        return m

    def test_a_note_may_not_restart_a_sounding_voice(self):
        # notes alternate voices; the third reuses the first one's voice
        with self.assertRaisesRegex(ValueError, "row 24, column 0 restarts the voice of row 0"):
            self.granular(12).check_voice_reuse(5250)  # 24 rows = 2.86 s < 3 s
        self.granular(13).check_voice_reuse(5250)      # 26 rows = 3.1 s

    def test_instruments_must_fall_silent_before_their_window_closes(self):
        # the window closes at row 199; each note's voice lasts 3 s (25 rows)
        with self.assertRaisesRegex(ValueError, "row 180, column 0 still sounds"):
            self.granular(90).check_ends_in_window(5250)
        self.granular(80).check_ends_in_window(5250)
        synth = songmodel.Machine("w", 20, rows=200, note_columns=1, end=199)
        synth.set(0, {18: 100})  # release 100 * 441 samples, 8.4 rows
        synth.play(10, 0, songmodel.note("C4"))
        with self.assertRaisesRegex(ValueError, "does not release"):
            synth.check_ends_in_window(5250)
        synth.play(195, 0, songmodel.NOTE_OFF)
        with self.assertRaisesRegex(ValueError, "does not release"):
            synth.check_ends_in_window(5250)
        synth.cells[195][synth.fixed] = 0
        synth.play(190, 0, songmodel.NOTE_OFF)
        synth.check_ends_in_window(5250)

    def test_text_compiles_to_the_same_bytes(self):
        songc = os.environ.get("SONGC")
        if not songc:
            self.fail("SONGC names no song compiler")
        offsets = {"voice": 660, "glass": 32604, "breath": 64544}
        built = song.build()
        text = songmodel.song_text(built, song.COMMENTS, wave_names=False, offsets=offsets)
        with tempfile.TemporaryDirectory() as scratch:
            source, out = os.path.join(scratch, "song.txt"), os.path.join(scratch, "song.bin")
            with open(source, "w") as f:
                f.write(text)
            # A cross-built Windows songc runs through the emulator its build names.
            emulator = [os.environ["VELL_EMULATOR"]] if songc.endswith(".exe") else []
            subprocess.run(emulator + [songc, source, "-o", out], check=True)
            with open(out, "rb") as f:
                compiled = f.read()
        self.assertEqual(compiled, built.to_bytes(offsets))
        self.assertEqual(len(compiled), 63049)


class CommittedSong(unittest.TestCase):
    def test_song_text_is_what_the_generator_writes_for_the_shipped_bank(self):
        # the build compiles the committed text, whose granular headers carry
        # the shipped bank's offsets: regenerate it when either changes
        offsets = songgen.read_offsets(os.environ["BANK_OFFSETS"])
        with open(os.environ["SONG_TEXT"]) as f:
            committed = f.read()
        expected = songmodel.song_text(song.build(), song.COMMENTS, wave_names=False,
                                       offsets=offsets)
        self.assertTrue(committed == expected,
                        "data/song.txt is stale: run tools/songgen/songgen.py --text data/song.txt "
                        "--offsets-file BUILD/generated/bank/bank_offsets.txt")


def autocorrelation_period(samples, low, high):
    """Period in samples, with parabolic refinement, of the strongest
    autocorrelation peak between low and high samples."""
    x = samples - samples.mean()
    spectrum = np.fft.rfft(x, 2 * len(x))
    ac = np.fft.irfft(spectrum * np.conj(spectrum))[:high + 2]
    lag = low + int(np.argmax(ac[low:high]))
    a, b, c = ac[lag - 1], ac[lag], ac[lag + 1]
    return lag + 0.5 * (a - c) / (a - 2 * b + c)


class BankWaves(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        makewaves.main(["makewaves.py", cls.scratch.name])

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def read(self, name):
        with wave.open(os.path.join(self.scratch.name, name + ".wav"), "rb") as w:
            self.assertEqual((w.getnchannels(), w.getsampwidth(), w.getframerate()), (1, 2, RATE))
            return np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.int32)

    def test_waves_loop_without_a_seam_and_stay_below_full_scale(self):
        for name in makewaves.WAVES:
            samples = self.read(name)
            root, loop_start, loop_end = makewaves.loop_points(name)
            self.assertLess(loop_end, len(samples), name)
            # a grain reads i and i + 1; both sides of the loop must agree
            for k in (-1, 0, 1):
                self.assertEqual(samples[loop_start + k], samples[loop_end + k], f"{name} at {k}")
            self.assertLess(np.max(np.abs(samples)), 32000, name)
            self.assertGreater(np.sqrt(np.mean(samples.astype(float) ** 2)), 3000, name)

    def test_waves_sound_at_their_root_key(self):
        for name in makewaves.WAVES:
            samples = self.read(name).astype(float)
            root, loop_start, loop_end = makewaves.loop_points(name)
            expected = RATE / (440.0 * 2 ** ((root - 69) / 12))
            period = autocorrelation_period(samples[loop_start:loop_end],
                                            int(expected * 0.8), int(expected * 1.25))
            cents = 1200 * np.log2(expected / period)
            self.assertLess(abs(cents), 5.0, f"{name}: {cents:.1f} cents off")

    def test_the_same_waves_on_every_run(self):
        with tempfile.TemporaryDirectory() as again:
            makewaves.main(["makewaves.py", again])
            for name in makewaves.WAVES:
                with open(os.path.join(again, name + ".wav"), "rb") as a, \
                        open(os.path.join(self.scratch.name, name + ".wav"), "rb") as b:
                    self.assertEqual(a.read(), b.read(), name)


if __name__ == "__main__":
    unittest.main()
