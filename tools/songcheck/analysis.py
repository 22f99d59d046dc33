"""Measurements on rendered songs: clipping, silence, loudness, and the byte
patching that solos one instrument of a loaded song."""
import re
import struct
import subprocess
import wave

import numpy as np

RATE = 44100
SILENCE_DBFS = -60.0      # a 100 ms frame quieter than this counts as silent
FRAME_SECONDS = 0.1


def read_wav(path):
    """16-bit stereo (or mono) WAV -> int16 array of shape (frames, channels)."""
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2:
            raise ValueError(f"{path}: not 16-bit PCM")
        if w.getframerate() != RATE:
            raise ValueError(f"{path}: {w.getframerate()} Hz, expected {RATE}")
        data = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2")
        return data.reshape(-1, w.getnchannels())


def clipped_samples(pcm):
    """Samples pinned at the 16-bit limits: the conversion clamps there, so a
    sample at the limit is taken as clipped."""
    return int(np.count_nonzero((pcm >= 32767) | (pcm <= -32768)))


def frame_levels(pcm):
    """RMS level in dBFS of each 100 ms frame, over all channels."""
    size = int(RATE * FRAME_SECONDS)
    count = len(pcm) // size
    if count == 0:  # shorter than one frame: nothing to measure
        return np.zeros(0)
    frames = pcm[:count * size].astype(np.float64).reshape(count, -1) / 32768.0
    rms = np.sqrt(np.mean(frames * frames, axis=1))
    return 20.0 * np.log10(np.maximum(rms, 1e-12))


def silent_runs(pcm, start_s=0.0, end_s=None):
    """(start, length) in seconds of every silent run inside [start_s, end_s)."""
    levels = frame_levels(pcm)
    first = int(round(start_s / FRAME_SECONDS))
    last = len(levels) if end_s is None else min(len(levels), int(end_s / FRAME_SECONDS))
    runs = []
    run_start = None
    for i in range(first, last):
        if levels[i] < SILENCE_DBFS:
            if run_start is None:
                run_start = i
        elif run_start is not None:
            runs.append((run_start * FRAME_SECONDS, (i - run_start) * FRAME_SECONDS))
            run_start = None
    if run_start is not None:
        runs.append((run_start * FRAME_SECONDS, (last - run_start) * FRAME_SECONDS))
    return runs


def longest_silence(pcm, start_s=0.0, end_s=None):
    runs = silent_runs(pcm, start_s, end_s)
    return max(runs, key=lambda r: r[1]) if runs else (None, 0.0)


def integrated_loudness(path, ffmpeg="ffmpeg"):
    """Integrated loudness in LUFS from ffmpeg's ebur128 filter."""
    result = subprocess.run(
        [ffmpeg, "-hide_banner", "-nostats", "-i", path, "-af", "ebur128",
         "-f", "null", "-"], capture_output=True, text=True, check=True)
    summary = result.stderr[result.stderr.rfind("Summary:"):]
    match = re.search(r"I:\s+(-?[0-9.]+|-inf)\s+LUFS", summary)
    if not match:
        raise ValueError("ffmpeg printed no integrated loudness:\n" + result.stderr[-2000:])
    return float(match.group(1))


def samples_per_row(data):
    """Frames per row at the song's starting tempo and rows per beat."""
    return 2646000 // (data[4] * data[5])


class SongLayout:
    """Where the machine types and connections sit in a loadable song."""

    def __init__(self, data):
        self.count = data[10]
        self.types = list(data[11:11 + self.count])
        connections = 11 + 2 * self.count
        self.connection_count = data[connections]
        self.connection_offset = connections + 1
        self.connections = [tuple(data[self.connection_offset + 3 * j:
                                       self.connection_offset + 3 * j + 3])
                            for j in range(self.connection_count)]
        self.blocks = self._block_offsets(data)

    def _block_offsets(self, data):
        fixed_and_column = {1: (14, 3), 2: (2, 0), 4: (3, 0), 5: (10, 0), 6: (3, 0),
                            8: (3, 0), 9: (9, 0), 15: (3, 0), 16: (5, 0), 17: (13, 1),
                            19: (8, 0), 20: (29, 1), 22: (5, 0), 23: (17, 1), 24: (8, 0)}
        once = {1, 2, 4, 5, 8, 9}
        pos = self.connection_offset + 3 * self.connection_count
        blocks = {}
        for i, t in enumerate(self.types):
            if t == 0:
                rows = struct.unpack_from("<H", data, pos)[0]
                pos += 2 + 3 * rows
                continue
            if t == 18:
                raise ValueError("sample-player blocks are not walked here")
            if t not in fixed_and_column:
                continue
            start, end, rows, columns = struct.unpack_from("<HHHB", data, pos)
            fixed, per_column = fixed_and_column[t]
            width = fixed + per_column * (1 if t in once else columns)
            header = 14 if t == 23 else 0
            blocks[i] = {"start": start, "end": end, "rows": rows, "columns": columns,
                         "offset": pos}
            pos += 7 + header + rows * width
        self.end = pos
        return blocks

    def instruments(self):
        return [i for i, t in enumerate(self.types) if t in (1, 3, 7, 17, 18, 20, 21, 23)]


def solo(data, keep):
    """A copy of the song in which every connection leaving an instrument other
    than `keep` has gain 0, so only that instrument reaches the master bus."""
    layout = SongLayout(data)
    out = bytearray(data)
    silenced = set(layout.instruments()) - {keep}
    for j, (source, _, _) in enumerate(layout.connections):
        if source in silenced:
            out[layout.connection_offset + 3 * j + 2] = 0
    return bytes(out)
