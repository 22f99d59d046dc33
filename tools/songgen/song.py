"""The embedded song, "Vell": 704 rows at 126 beats per minute, 4 rows per
beat (5250 samples a row, a bar of 16 rows lasts 1.9 s).

It follows the picture: a choir of grains hangs over the tile field from the
first second, a breath of air joins at 5 s and a second choir line at 11 s;
at row 192 (22.9 s) the wave synthesizer's bass enters through its resonant
band-pass filters as the camera rises; at row 320 (38.1 s) glass tones glint
in as the view tilts up to the sphere; from row 576 the harmony is home on
D-flat and everything releases by row 672 (80 s), leaving the reverbs to
ring until the show ends at 82 s.
"""
import os
import sys

from songmodel import Machine, Song, note, time_byte, interval_byte, NOTE_OFF

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "data", "bank"))
import makewaves  # noqa: E402  (the bank's own table of root keys and loops)

ROWS = 704
WINDOW_END = 672
BASS_START = 192
GLASS_START = 320


def granular_header(wave):
    """Loop mode 1 (forward loop); bit 2 clear: each grain picks its
    direction. Every bank wave is one exact period between its loop points."""
    root, loop_start, loop_end = makewaves.loop_points(wave)
    return {"flags": 1, "root": root, "wave": wave, "offset": 0,
            "loop_start": loop_start, "loop_end": loop_end}


# Granular parameter indices.
INTERVAL, CENTRE, POSITION_SPREAD, GAIN, GAIN_SPREAD, PAN_SPREAD, PITCH_SPREAD = range(7)
GRAIN_A, GRAIN_D, GRAIN_S, GRAIN_T, GRAIN_R = range(7, 12)
VOICE_A, VOICE_D, VOICE_S, VOICE_T, VOICE_R = range(12, 17)


def cloud(interval, grain, voice, gain, gain_spread, pan_spread, pitch_spread,
          position_spread=90, centre=128):
    """Granular settings: grain and voice are (attack, decay, sustain level,
    sustain time, release) with times in seconds and the level 0..1."""
    values = {INTERVAL: interval_byte(interval), CENTRE: centre,
              POSITION_SPREAD: position_spread, GAIN: gain, GAIN_SPREAD: gain_spread,
              PAN_SPREAD: pan_spread, PITCH_SPREAD: pitch_spread}
    for first, (a, d, s, t, r) in ((GRAIN_A, grain), (VOICE_A, voice)):
        values[first] = time_byte(a)
        values[first + 1] = time_byte(d)
        values[first + 2] = round(s * 254)
        values[first + 3] = time_byte(t)
        values[first + 4] = time_byte(r)
    return values


def ramp(machine, parameter, points):
    """Moves a parameter in straight lines between (row, value) points, one
    step per row. Only for parameters a new grain reads when it starts (gain,
    interval, spreads): grains already sounding keep their own, so the ramp
    cannot click."""
    for (row, value), (next_row, next_value) in zip(points, points[1:]):
        for r in range(row, next_row):
            machine.set(r, {parameter: round(value + (next_value - value) * (r - row) / (next_row - row))})
    last_row, last_value = points[-1]
    machine.set(last_row, {parameter: last_value})


def play_lines(machine, lines):
    """lines: one list per note column of (row, note name) pairs."""
    for column, line in enumerate(lines):
        for row, name in line:
            machine.play(row, column, NOTE_OFF if name == "off" else note(name))


# The harmony moves every 64 rows (four bars), slowly: D-flat, its add-9
# colour, G-flat major 7, E-flat minor 9, B-flat minor 9, G-flat with the
# raised eleventh at the peak, A-flat suspended and home to D-flat major 9.
# A column is struck when its chord arrives; its voice sounds on into the
# next strike, so the line sings through, and has ended before the column
# comes back to that voice (each column alternates between two).
CHOIR = [
    [(0, "Db3"), (48, "Db3"), (100, "Db3"), (148, "Db3"), (192, "Ab3"), (256, "Bb3"),
     (320, "Gb3"), (384, "F3"), (448, "Bb3"), (512, "Db4"), (576, "F3")],
    [(92, "Ab3"), (132, "Bb3"), (196, "Eb4"), (260, "F4"), (324, "Db4"), (388, "C4"),
     (452, "F4"), (516, "Eb4"), (580, "C4")],
    [(456, "C5"), (520, "Ab4")],
]

# Grain gain over the song: the intro grows out of almost nothing, the peak
# (rows 448 .. 560) leans in, and the home chord settles back.
CHOIR_GAIN = [(0, 47), (184, 92), (448, 92), (480, 100), (560, 100), (600, 87)]
BREATH_GAIN = [(0, 120), (42, 200), (96, 230)]

# The breath's second column brightens the air over the peak.
BREATH = [
    [(0, "F3"), (42, "Ab3"), (106, "Ab3"), (170, "F3"), (234, "F3"), (298, "Db4"),
     (362, "Bb3"), (426, "Db4"), (490, "C4"), (554, "Eb4"), (584, "F4")],
    [(456, "Db5"), (520, "C5")],
]

# Bass, sounding pitches (the wave synthesizer plays an octave below its
# note byte, so each is written one octave up). Legato: every note glides.
BASS = [
    (192, "Db2"), (224, "Ab1"), (256, "Gb1"), (288, "Db2"), (320, "Eb2"), (352, "Bb1"),
    (384, "Bb1"), (416, "F2"), (448, "Gb1"), (480, "Db2"), (512, "Ab1"), (544, "Eb2"),
    (560, "Ab1"), (576, "Db2"), (608, "Db2"),
]
BASS_RELEASE = 650

# Glass: three columns glinting through the upper chord tones, a note
# every ten or twelve rows, each column every 32.
GLASS_CHORDS = [
    (320, ("Bb5", "F6", "Gb5")),
    (384, ("Db6", "Ab5", "C6")),
    (448, ("Bb5", "C6", "F6")),
    (512, ("Eb6", "Ab5", "Db6")),
    (576, ("F6", "Eb6", "Ab5")),
]
GLASS_PATTERN = ((0, 0), (10, 1), (20, 2), (32, 0), (42, 1), (52, 2))
GLASS_LAST = 650
# The glass fades in over the first chord and thins out over the last.
GLASS_GAIN = [(320, 140), (384, 215), (592, 215), (650, 150)]


def octave_up(name):
    letters = name.rstrip("0123456789")
    return letters + str(int(name[len(letters):]) + 1)


def granular_voice(name, columns, start, wave, gains, lines, **settings):
    """A granular instrument whose grain gain follows `gains` over the rows."""
    m = Machine(name, 23, ROWS, columns, start, WINDOW_END, granular_header(wave))
    m.set(0, cloud(gain=gains[0][1], **settings))
    ramp(m, GAIN, gains)
    play_lines(m, lines)
    return m


def choir():
    return granular_voice("choir", 3, 0, "voice", CHOIR_GAIN, CHOIR, interval=0.16,
                          grain=(0.30, 0.0, 1.0, 0.05, 0.40), voice=(2.5, 0.0, 1.0, 5.1, 3.0),
                          gain_spread=110, pan_spread=254, pitch_spread=10)


def breath():
    return granular_voice("breath", 2, 0, "breath", BREATH_GAIN, BREATH, interval=0.13,
                          grain=(0.14, 0.0, 1.0, 0.03, 0.24), voice=(2.2, 0.0, 1.0, 5.2, 2.8),
                          gain_spread=160, pan_spread=254, pitch_spread=20)


def glass():
    m = Machine("glass", 23, ROWS, 3, GLASS_START, WINDOW_END, granular_header("glass"))
    m.set(0, cloud(interval=0.07, grain=(0.03, 0.0, 1.0, 0.04, 0.10),
                   voice=(0.06, 0.4, 0.3, 0.1, 0.5), gain=GLASS_GAIN[0][1], gain_spread=90,
                   pan_spread=200, pitch_spread=0))
    ramp(m, GAIN, GLASS_GAIN)
    lines = [[], [], []]
    for row, tones in GLASS_CHORDS:
        for offset, column in GLASS_PATTERN:
            if row + offset <= GLASS_LAST:
                lines[column].append((row + offset, tones[column]))
    play_lines(m, lines)
    return m


# Wave synthesizer parameter indices.
UNISON = 0
OSC = (1, 4, 7)  # waveform, then level, then transpose
DETUNE, FILTER, CUTOFF, Q = 10, 11, 12, 13
AMP_ENV, FILTER_ENV = 14, 19  # attack, decay, sustain, sustain time, release
FILTER_DEPTH, LFO_RATE, LFO_DEPTH, GLIDE, SPREAD = 24, 25, 26, 27, 28
SAW, TRIANGLE, SILENT = 2, 5, 0


def bass():
    m = Machine("bass", 20, ROWS, 1, BASS_START, WINDOW_END)
    # The low-pass sweeps 306 .. 911 Hz with an LFO of two bars, so the
    # harmonics near the band-pass pair's 562 Hz come and go slowly; the
    # body below 220 Hz always passes. The filter envelope stays neutral.
    settings = {UNISON: 4, DETUNE: 70, FILTER: 1, CUTOFF: 30, Q: 22,
                FILTER_DEPTH: 128, LFO_RATE: 13, LFO_DEPTH: 131, GLIDE: 50, SPREAD: 40}
    for (wave, level, transpose), first in zip(((SAW, 220, 128), (TRIANGLE, 150, 140),
                                                (SILENT, 0, 128)), OSC):
        settings.update({first: wave, first + 1: level, first + 2: transpose})
    # amplitude: 1.5 s attack, full sustain held 25 s (each glide restarts it), 2.5 s release
    settings.update({AMP_ENV: 150, AMP_ENV + 1: 0, AMP_ENV + 2: 254, AMP_ENV + 3: 254,
                     AMP_ENV + 4: 254})
    settings.update({FILTER_ENV: 254, FILTER_ENV + 1: 254, FILTER_ENV + 2: 100,
                     FILTER_ENV + 3: 254, FILTER_ENV + 4: 254})
    m.set(0, settings)
    play_lines(m, [[(row, octave_up(name)) for row, name in BASS] + [(BASS_RELEASE, "off")]])
    return m


def effect(name, type_id, values):
    m = Machine(name, type_id)
    m.set(0, dict(enumerate(values)))
    return m


def build():
    song = Song(tempo=126, rows_per_beat=4, length=ROWS)
    # machines in index order 1..19
    song.add(choir())                                                    # 1
    song.add(effect("airDelay", 5, [254, 254, 70, 70, 62, 93, 0, 0, 90, 90]))  # 2
    song.add(effect("airReverb", 22, [254, 130, 225, 110, 128]))          # 3
    song.add(bass())                                                     # 4
    song.add(effect("masterCompressor", 6, [97, 3, 37]))                  # 5
    song.add(glass())                                                    # 6
    song.add(effect("glassEq", 9, [128, 128, 42, 100, 0, 100, 40, 150, 40]))  # 7
    song.add(effect("glassDelay", 5, [254, 254, 150, 150, 93, 124, 0, 0, 110, 110]))  # 8
    song.add(effect("glassReverb", 22, [254, 160, 230, 90, 128]))        # 9
    song.add(effect("bandWide", 4, [3, 13, 244]))                        # 10
    song.add(effect("bandNarrow", 4, [3, 13, 246]))                       # 11
    song.add(effect("bassCompressor", 6, [12, 3, 98]))                  # 12
    song.add(effect("bassLow", 4, [1, 5, 128]))                          # 13
    song.add(breath())                                                   # 14
    song.add(effect("breathEq", 9, [1, 138, 128, 254, 40, 65, 60, 208, 40]))  # 15
    song.add(effect("airChorus", 24, [64, 45, 90, 40, 60, 40, 128, 1]))  # 16
    song.add(effect("bassDelay", 5, [254, 254, 192, 192, 32, 64, 0, 0, 16, 16]))  # 17
    song.add(effect("airEq", 9, [64, 128, 128, 60, 40, 100, 40, 200, 30]))  # 18
    song.add(effect("glassChorus", 24, [195, 146, 60, 50, 40, 30, 180, 1]))  # 19

    song.order = [14, 6, 15, 1, 4, 16, 19, 7, 18, 13, 10, 11, 2, 8, 12, 3, 17, 9, 5, 0]
    for source, destination, gain in [
            ("masterCompressor", "master", 255), ("airEq", "airDelay", 255),
            ("airDelay", "airReverb", 255), ("airReverb", "masterCompressor", 22),
            ("glassReverb", "masterCompressor", 5), ("bassDelay", "masterCompressor", 98),
            ("glassChorus", "glassEq", 255), ("glassEq", "glassDelay", 255),
            ("glassDelay", "glassReverb", 255), ("bass", "bandWide", 255),
            ("bass", "bandNarrow", 255), ("bandWide", "bassCompressor", 255),
            ("bandNarrow", "bassCompressor", 255), ("bassLow", "bassCompressor", 108),
            ("bass", "bassLow", 255), ("breath", "breathEq", 255),
            ("choir", "airChorus", 255), ("breathEq", "airChorus", 255),
            ("bassCompressor", "bassDelay", 255), ("airChorus", "airEq", 255),
            ("glass", "glassChorus", 255)]:
        song.connect(source, destination, gain)
    song.master_rows = [(255, 4, 126)]
    song.check()
    return song


COMMENTS = {
    "choir": ["Choir: grains of the sung vowel, sparse and wide. From the first second,",
              "a second line from 11 s, a third for the peak."],
    "airDelay": ["Echoes for the air bus (choir and breath), a beat and a beat and a half."],
    "airReverb": ["The large room the choir and the breath sing in."],
    "bass": ["Bass: a legato unison saw and triangle, heard only through the resonant",
             "band-pass pair and the low-pass below; enters as the camera rises."],
    "masterCompressor": ["The master path: limits the peaks and brings the mix up."],
    "glass": ["Glass: short glinting tones in three staggered columns, from row 320",
              "as the view turns up to the sphere."],
    "glassEq": ["Takes the edge off the glass highs."],
    "glassDelay": ["Glass echoes, a beat and a half and two beats."],
    "glassReverb": ["A long bright hall for the glass."],
    "bandWide": ["The bass's resonant band-pass pair, both near 562 Hz: the bass's",
                 "harmonics ring through it as they glide past."],
    "bandNarrow": [],
    "bassCompressor": ["Gathers the bass paths and brings them up."],
    "bassLow": ["The bass's body: everything below about 220 Hz."],
    "breath": ["Breath: a band of air over the tiles from 5 s, sparse and wide."],
    "breathEq": ["Cuts the breath's lows and lifts its presence."],
    "airChorus": ["Thickens the air bus and sets its level."],
    "bassDelay": ["A short stereo echo that widens the bass."],
    "airEq": ["Clears the air bus below its lowest notes."],
    "glassChorus": ["A slow chorus on the glass."],
}
