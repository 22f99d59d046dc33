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
from songmodel import Machine, Song, note, time_byte, interval_byte, NOTE_OFF

ROWS = 704
WINDOW_END = 672
BASS_START = 192
GLASS_START = 320

# Bank waves: one exact two-second period between the loop points.
LOOP_START = 1
LOOP_END = LOOP_START + 88200


def granular_header(wave, root):
    # loop mode 1 (forward loop); bit 2 clear: each grain picks its direction
    return {"flags": 1, "root": root, "wave": wave, "offset": 0,
            "loop_start": LOOP_START, "loop_end": LOOP_END}


# Granular parameter indices.
INTERVAL, CENTRE, POSITION_SPREAD, GAIN, GAIN_SPREAD, PAN_SPREAD, PITCH_SPREAD = range(7)
GRAIN_A, GRAIN_D, GRAIN_S, GRAIN_T, GRAIN_R = range(7, 12)
VOICE_A, VOICE_D, VOICE_S, VOICE_T, VOICE_R = range(12, 17)


def cloud(interval, grain, voice, gain, gain_spread, pan_spread, pitch_spread,
          position_spread=200, centre=128):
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


def play_lines(machine, lines):
    """lines: one list per note column of (row, note name) pairs."""
    for column, line in enumerate(lines):
        for row, name in line:
            machine.play(row, column, NOTE_OFF if name == "off" else note(name))


# Chords (row, choir voicing low to high). The choir retriggers every 32 rows
# so each voice has finished its envelope before its column comes back to it.
CHOIR = [
    (0, ("Db3", None, None)),
    (92, (None, "Ab3", None)),
    (128, ("Db3", "Bb3", None)),
    (160, ("Db3", "Ab3", "Eb4")),
    (192, ("Db3", "Ab3", "F4")),
    (224, ("Bb2", "F3", "Db4")),
    (256, ("Gb2", "Db3", "Bb3")),
    (288, ("Ab2", "Eb3", "Db4")),
    (320, ("F2", "Ab3", "C4")),
    (352, ("Gb2", "Bb3", "F4")),
    (384, ("Eb2", "Bb3", "Gb4")),
    (416, ("Ab2", "Db4", "Eb4")),
    (448, ("Bb2", "F3", "C4")),
    (480, ("Gb2", "Bb3", "C4")),
    (512, ("Ab2", "Db4", "F4")),
    (544, ("Ab2", "Eb4", "C4")),
    (576, ("Db3", "Ab3", "F4")),
    (608, ("Db3", "Ab3", "Eb4")),
]
CHOIR_STAGGER = (0, 4, 8)  # rows; the upper voices breathe a little later

BREATH = [
    [(42, "Ab4"), (96, "Ab4"), (128, "F4"), (160, "Ab4"), (192, "Ab4"), (224, "F4"),
     (256, "F4"), (288, "Eb4"), (320, "Eb4"), (352, "F4"), (384, "Gb4"), (416, "Eb4"),
     (448, "F4"), (480, "F4"), (512, "F4"), (544, "Eb4"), (576, "F4"), (608, "Ab4")],
    [(200, "Db5"), (232, "Db5"), (264, "Bb4"), (296, "Ab4"), (328, "C5"), (360, "Db5"),
     (392, "Bb4"), (424, "Ab4"), (456, "Db5"), (488, "C5"), (520, "Db5"), (552, "C5"),
     (584, "Db5"), (616, "C5")],
]

# Bass, sounding pitches (the wave synthesizer plays an octave below its
# note byte, so each is written one octave up). Legato: every note glides.
BASS = [
    (192, "Db2"), (224, "Bb1"), (256, "Gb1"), (288, "Ab1"), (304, "Ab1"),
    (320, "F1"), (336, "Ab1"), (352, "Gb1"), (368, "Db2"), (384, "Eb2"), (400, "Bb1"),
    (416, "Ab1"), (432, "Eb2"), (448, "Bb1"), (464, "F2"), (480, "Gb1"), (496, "Db2"),
    (512, "Ab1"), (528, "F2"), (544, "Ab1"), (560, "Eb2"), (576, "Db2"), (608, "Db2"),
]
BASS_RELEASE = 640

# Glass: three columns glinting through the upper chord tones.
GLASS_CHORDS = [
    (320, ("Ab5", "C6", "F5")),
    (352, ("Bb5", "Db6", "F6")),
    (384, ("Gb5", "Bb5", "F6")),
    (416, ("Ab5", "Db6", "Eb6")),
    (448, ("F5", "C6", "Ab5")),
    (480, ("Bb5", "C6", "F6")),
    (512, ("Ab5", "Db6", "F6")),
    (544, ("Eb6", "C6", "Ab5")),
    (576, ("F6", "Ab5", "C6")),
]
GLASS_STAGGER = (0, 5, 10)
GLASS_LAST = 608


def octave_up(name):
    letters = name.rstrip("0123456789")
    return letters + str(int(name[len(letters):]) + 1)


def choir():
    m = Machine("choir", 23, ROWS, 3, 0, WINDOW_END, granular_header("voice", 61))
    m.set(0, cloud(interval=0.11, grain=(0.30, 0.0, 1.0, 0.05, 0.40),
                   voice=(2.5, 0.0, 1.0, 1.3, 3.6), gain=230, gain_spread=110,
                   pan_spread=254, pitch_spread=10))
    lines = [[], [], []]
    for row, voicing in CHOIR:
        for column, name in enumerate(voicing):
            if name:
                lines[column].append((row + CHOIR_STAGGER[column] if row >= 128 else row, name))
    play_lines(m, lines)
    return m


def breath():
    m = Machine("breath", 23, ROWS, 2, 0, WINDOW_END, granular_header("breath", 61))
    m.set(0, cloud(interval=0.07, grain=(0.15, 0.0, 1.0, 0.05, 0.25),
                   voice=(2.8, 0.0, 1.0, 1.0, 3.4), gain=220, gain_spread=160,
                   pan_spread=254, pitch_spread=20))
    play_lines(m, BREATH)
    return m


def glass():
    m = Machine("glass", 23, ROWS, 3, GLASS_START, WINDOW_END, granular_header("glass", 73))
    m.set(0, cloud(interval=0.05, grain=(0.02, 0.0, 1.0, 0.05, 0.12),
                   voice=(0.03, 1.2, 0.35, 0.3, 1.5), gain=240, gain_spread=90,
                   pan_spread=200, pitch_spread=0))
    lines = [[], [], []]
    for row, voicing in GLASS_CHORDS:
        for column, name in enumerate(voicing):
            for half in (0, 16):
                at = row + half + GLASS_STAGGER[column]
                if at <= GLASS_LAST:
                    lines[column].append((at, name))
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
    settings = {UNISON: 5, DETUNE: 70, FILTER: 1, CUTOFF: 80, Q: 22,
                FILTER_DEPTH: 150, LFO_RATE: 18, LFO_DEPTH: 140, GLIDE: 50, SPREAD: 40}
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
    song.add(effect("bassCompressor", 6, [200, 2, 30]))                  # 12
    song.add(effect("bassLow", 4, [1, 5, 128]))                          # 13
    song.add(breath())                                                   # 14
    song.add(effect("breathEq", 9, [1, 138, 128, 254, 40, 65, 60, 208, 40]))  # 15
    song.add(effect("airChorus", 24, [160, 110, 90, 40, 60, 40, 128, 3]))  # 16
    song.add(effect("bassDelay", 5, [254, 254, 192, 192, 32, 64, 0, 0, 16, 16]))  # 17
    song.add(effect("airEq", 9, [110, 128, 140, 60, 40, 100, 40, 200, 30]))  # 18
    song.add(effect("glassChorus", 24, [160, 120, 60, 50, 40, 30, 180, 2]))  # 19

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
    return song
