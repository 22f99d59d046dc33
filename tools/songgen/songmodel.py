"""Song model: machines with parameter tracks, connections and the master
track, plus the byte layout the synthesizer loads. The song itself is written
in song.py; this module knows nothing about its music."""
import struct

RATE = 44100

# (fixed parameters, parameters per note column) by machine type
PARAMETER_COUNTS = {
    4: (3, 0), 5: (10, 0), 6: (3, 0), 9: (9, 0),
    20: (29, 1), 22: (5, 0), 23: (17, 1), 24: (8, 0),
}
KEEP = 255
NOTE_OFF = 255
SEMITONES = {"C": 1, "C#": 2, "Db": 2, "D": 3, "D#": 4, "Eb": 4, "E": 5, "F": 6,
             "F#": 7, "Gb": 7, "G": 8, "G#": 9, "Ab": 9, "A": 10, "A#": 11,
             "Bb": 11, "B": 12}


def note(name):
    """Note byte of a name such as "Db3": octave in the high nibble, semitone
    1..12 (1 = C) in the low one."""
    letters = name.rstrip("0123456789")
    octave = int(name[len(letters):])
    if letters not in SEMITONES or not 0 <= octave <= 14:
        raise ValueError("not a note: " + name)
    return (octave << 4) | SEMITONES[letters]


def time_byte(seconds):
    """Byte whose envelope time trunc((v / 255)^4 * 440999 + 1) samples is
    closest to the given length (the granular machine's time curve)."""
    target = seconds * RATE
    return min(range(255), key=lambda v: abs(envelope_time(v) - target))


def envelope_time(v):
    """Samples of a granular envelope segment for byte v."""
    return int((v / 255) ** 4 * 440999 + 1)


def interval_byte(seconds):
    """Byte whose grain interval trunc(v / 255 * 88199 + 1) is closest."""
    target = seconds * RATE
    return min(range(255), key=lambda v: abs(int(v / 255 * 88199 + 1) - target))


class Machine:
    """One machine block. Every cell starts as 255 (keep), note cells as 0."""

    def __init__(self, name, type_id, rows=1, note_columns=0, start=0, end=65535,
                 header=None):
        fixed, per_column = PARAMETER_COUNTS[type_id]
        self.name = name
        self.type_id = type_id
        self.start = start
        self.end = end
        self.note_columns = note_columns
        self.fixed = fixed
        self.width = fixed + per_column * note_columns
        self.header = header  # granular only: dict of the 14-byte header
        self.cells = [[KEEP] * fixed + [0] * (self.width - fixed) for _ in range(rows)]

    @property
    def rows(self):
        return len(self.cells)

    def set(self, row, values):
        """Writes fixed parameters: values maps parameter index to byte."""
        for index, value in values.items():
            if not 0 <= index < self.fixed:
                raise IndexError(f"{self.name}: no parameter {index}")
            if not 0 <= value <= 254:
                raise ValueError(f"{self.name}: parameter {index} = {value} cannot be set")
            self.cells[row][index] = value

    def play(self, row, column, note_byte):
        if not 0 <= column < self.note_columns:
            raise IndexError(f"{self.name}: no note column {column}")
        if not 1 <= note_byte <= 255:
            raise ValueError(f"{self.name}: note byte {note_byte}")
        if self.cells[row][self.fixed + column] != 0:
            raise ValueError(f"{self.name}: row {row} column {column} already has a note")
        self.cells[row][self.fixed + column] = note_byte

    def note_rows(self, column):
        return [r for r, row in enumerate(self.cells)
                if row[self.fixed + column] not in (0, NOTE_OFF)]

    def check_voice_reuse(self, samples_per_row):
        """A granular column alternates between two voices, and a note
        restarts its voice's envelope from zero: if that voice is still
        sounding, its level drops to nothing at once (a click). So every
        note must come after the note two before it has finished. Assumes
        the voice envelope set on row 0 holds for the whole track."""
        if self.type_id != 23:
            return
        first = self.cells[0]
        length = sum(envelope_time(first[i]) for i in (12, 13, 15, 16))
        for column in range(self.note_columns):
            rows = self.note_rows(column)
            for earlier, later in zip(rows, rows[2:]):
                if (later - earlier) * samples_per_row < length:
                    raise ValueError(
                        f"{self.name}: the note on row {later}, column {column} restarts the "
                        f"voice of row {earlier} while it still sounds ({length} samples)")

    def check_ends_in_window(self, samples_per_row):
        """The mixer stops rendering an instrument after its end row: anything
        still sounding then is cut off mid-wave. Granular notes must have run
        their whole voice envelope by then; the wave synthesizer's last event
        must be a note off whose release fits."""
        end = self.end * samples_per_row
        if self.type_id == 23:
            first = self.cells[0]
            length = sum(envelope_time(first[i]) for i in (12, 13, 15, 16))
            for column in range(self.note_columns):
                rows = self.note_rows(column)
                if rows and rows[-1] * samples_per_row + length > end:
                    raise ValueError(f"{self.name}: the note on row {rows[-1]}, column {column} "
                                     f"still sounds when the window closes at row {self.end}")
        elif self.type_id == 20:
            release = self.cells[0][18] * 441
            for column in range(self.note_columns):
                events = [(r, row[self.fixed + column]) for r, row in enumerate(self.cells)
                          if row[self.fixed + column] != 0]
                if not events:
                    continue
                row, value = events[-1]
                if value != NOTE_OFF or row * samples_per_row + release > end:
                    raise ValueError(f"{self.name}: column {column} does not release before "
                                     f"the window closes at row {self.end}")

    def block(self):
        out = struct.pack("<HHHB", self.start, self.end, self.rows, self.note_columns)
        if self.type_id == 23:
            h = self.header
            out += struct.pack("<BbIII", h["flags"], h["root"], h["offset"],
                               h["loop_start"], h["loop_end"])
        for column in range(self.width):
            out += bytes(row[column] for row in self.cells)
        return out


class Song:
    def __init__(self, tempo, rows_per_beat, length):
        self.tempo = tempo
        self.rows_per_beat = rows_per_beat
        self.length = length
        self.machines = [None]  # machine 0 is the master bus
        self.order = []
        self.connections = []
        self.master_rows = []

    def add(self, machine):
        self.machines.append(machine)
        return len(self.machines) - 1

    def index(self, name):
        if name == "master":
            return 0
        for i, machine in enumerate(self.machines[1:], start=1):
            if machine.name == name:
                return i
        raise KeyError(name)

    def connect(self, source, destination, gain):
        self.connections.append((self.index(source), self.index(destination), gain))

    @property
    def samples_per_row(self):
        return 2646000 // (self.tempo * self.rows_per_beat)

    def check(self):
        for machine in self.machines[1:]:
            machine.check_voice_reuse(self.samples_per_row)
            machine.check_ends_in_window(self.samples_per_row)

    def type_ids(self):
        return [0] + [m.type_id for m in self.machines[1:]]

    def to_bytes(self, offsets=None):
        """The loadable song. offsets maps a bank wave name to its byte offset
        for granular headers that name a wave."""
        n = len(self.machines)
        out = b"VEL\0" + struct.pack("<BBiB", self.tempo, self.rows_per_beat, self.length, n)
        out += bytes(self.type_ids()) + bytes(self.order)
        out += bytes([len(self.connections)])
        for c in self.connections:
            out += bytes(c)
        out += struct.pack("<H", len(self.master_rows))
        for column in range(3):
            out += bytes(row[column] for row in self.master_rows)
        for machine in self.machines[1:]:
            if machine.type_id == 23 and offsets is not None:
                machine.header["offset"] = offsets[machine.header["wave"]]
            out += machine.block()
        return out


# ---- Song text (the form songc compiles) -----------------------------------

TEXT_SEMITONES = ["C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"]
TYPE_NAMES = {4: "filter", 5: "delay", 6: "compressor", 9: "equalizer", 20: "wave-synth",
              22: "freeverb", 23: "granular", 24: "ensemble"}


def note_text(value):
    return TEXT_SEMITONES[(value & 15) - 1] + str(value >> 4)


def cell_text(value, is_note):
    if is_note:
        if value == 0:
            return "..."
        return "off" if value == NOTE_OFF else note_text(value)
    return "-" if value == KEEP else str(value)


def rows_text(machine):
    """Row lines with runs of equal rows folded into "xN"."""
    lines = []
    previous, count = None, 0
    for row in machine.cells + [None]:
        if row == previous:
            count += 1
            continue
        if previous is not None:
            cells = [cell_text(v, i >= machine.fixed) for i, v in enumerate(previous)]
            lines.append("  " + " ".join(cells) + (f"  x{count}" if count > 1 else ""))
        previous, count = row, 1
    return lines


LEGENDS = {
    4: ["mode cutoff resonance"],
    5: ["dry L R, wet L R, length L R (x 340 frames), two unused, feedback L R"],
    6: ["threshold ratio gain"],
    9: ["gain low mid high, low cutoff resonance, mid cutoff resonance, high cutoff resonance"],
    20: ["unison, oscillators 1-3 (wave level transpose), detune, filter type cutoff Q,",
         "amplitude A D S T R, filter envelope A D S T R, filter depth, LFO rate depth,",
         "glide, stereo spread, note"],
    22: ["dry wet room damping all-pass"],
    23: ["grain interval, centre, position spread, gain, gain spread, pan spread,",
          "pitch spread, grain A D S T R, voice A D S T R, notes"],
    24: ["dry wet delay depth feedback rate stereo-offset lines"],
}


def song_text(song, comments, wave_names=True, offsets=None):
    """The song as text. comments maps a machine name to lines written above
    its rows; granular headers name their bank wave (wave_names) or carry
    its offset from `offsets`."""
    out = [f"tag VEL", f"tempo {song.tempo}", f"rows-per-beat {song.rows_per_beat}",
           f"length {song.length}",
           "order " + " ".join(str(i) for i in song.order)]
    for source, destination, gain in song.connections:
        names = [song.machines[i].name if i else "master" for i in (source, destination)]
        out.append(f"connect {source} {destination} {gain}  # {names[0]} -> {names[1]}")
    out += ["", "machine 0 master", "  # volume rows-per-beat tempo"]
    out += ["  " + " ".join("-" if v == KEEP else str(v) for v in row) for row in song.master_rows]
    out.append("end")
    for index, m in enumerate(song.machines[1:], start=1):
        out.append("")
        out += [f"# {line}" if line else "#" for line in comments.get(m.name, [])]
        settings = f" start {m.start} end {m.end} columns {m.note_columns}"
        out.append(f"machine {index} {TYPE_NAMES[m.type_id]}{settings}  # {m.name}")
        out += [f"  # {line}" for line in LEGENDS[m.type_id]]
        if m.type_id == 23:
            h = m.header
            bank = h["wave"] if wave_names else str(offsets[h["wave"]])
            out.append(f"  header flags {h['flags']} root {h['root']} bank {bank}"
                       f" loop-start {h['loop_start']} loop-end {h['loop_end']}")
        out += rows_text(m)
        out.append("end")
    return "\n".join(out) + "\n"
