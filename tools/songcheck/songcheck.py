#!/usr/bin/python3
"""songcheck: renders the embedded song with songrender and measures it.

  songcheck.py --build DIR [--bank FILE] [--seconds 82] [--workdir DIR]

DIR is a build folder holding tools/songrender/songrender, tools/songdump/
songdump and tools/songc/songc (or give each with --songrender, --songdump,
--songc). Reports, and fails (exit 1) unless all hold:
  - no sample clipped by the 16-bit conversion;
  - integrated loudness between -16 and -12 LUFS (ffmpeg's ebur128 filter);
  - no silence longer than 1 s before 80 s;
  - every instrument, soloed (the other instruments' connections at gain
    0), is not silent for longer than 1 s inside its window of rows;
and prints songrender's real-time factor (CPU time of the full render, which
runs on one core). The factor is reported, not judged: timing belongs to
the benchmark.
"""
import concurrent.futures
import os
import resource
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import vellcli  # noqa: E402

TYPE_NAMES = {1: "drum synth", 17: "saw synth", 18: "sample player", 20: "wave synth",
              23: "granular"}
LOUDNESS_RANGE = (-16.0, -12.0)
MAX_SILENCE = 1.0
SILENCE_CHECK_END = 80.0
SAMPLES_PER_ROW_RATE = 44100.0
MAX_SECONDS = 3600.0
analysis = None  # imported once the command line asks for a run
SONG_SECONDS = 82.0  # the show's length: a shorter render is part of the song


def child_cpu_seconds():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def run(command):
    # A cross-built Windows tool runs through the emulator its build names.
    if command[0].endswith(".exe") and os.environ.get("VELL_EMULATOR"):
        command = [os.environ["VELL_EMULATOR"]] + command
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError(f"{' '.join(command)} failed:\n{result.stderr.strip()}")
    return result


class Checker:
    def __init__(self, args):
        self.args = args
        self.failures = []

    def tool(self, name):
        given = getattr(self.args, name)
        return given if given else os.path.join(self.args.build, "tools", name, name)

    def render(self, out, song=None):
        command = [self.tool("songrender")] + ([song] if song else []) + [
            "-o", out, "--seconds", str(self.args.seconds)]
        if self.args.bank:
            command += ["--bank", self.args.bank]
        run(command)

    def report(self, ok, text):
        print(f"songcheck: {text} ({'ok' if ok else 'FAILED'})")
        if not ok:
            self.failures.append(text)

    def embedded_song_bytes(self, workdir):
        """The embedded song's bytes: songdump prints it, songc compiles the
        print back into the same bytes."""
        text = os.path.join(workdir, "embedded.txt")
        data = os.path.join(workdir, "embedded.song")
        run([self.tool("songdump"), "-o", text])
        run([self.tool("songc"), text, "-o", data])
        with open(data, "rb") as f:
            return f.read()

    def check_full_song(self, workdir):
        full = os.path.join(workdir, "song.wav")
        before = child_cpu_seconds()
        self.render(full)
        cpu = child_cpu_seconds() - before
        pcm = analysis.read_wav(full)
        seconds = len(pcm) / analysis.RATE
        clipped = analysis.clipped_samples(pcm)
        self.report(clipped == 0, f"clipped samples: {clipped}")
        loudness = analysis.integrated_loudness(full, self.args.ffmpeg)
        low, high = LOUDNESS_RANGE
        text = f"integrated loudness: {loudness:.1f} LUFS (wanted {low:g} .. {high:g})"
        if self.args.seconds < SONG_SECONDS:
            # A part of the song is as loud as that part, not as the song.
            print(f"songcheck: {text[:text.index(' (')]} over the first {self.args.seconds:g} s "
                  f"(not judged: the range is the whole song's)")
        else:
            self.report(low <= loudness <= high, text)
        end = min(SILENCE_CHECK_END, self.args.seconds)
        start, length = analysis.longest_silence(pcm, 0.0, end)
        where = f" from {start:.1f} s" if length else ""
        self.report(length <= MAX_SILENCE,
                    f"longest silence before {end:g} s: {length:.1f} s{where}"
                    f" (at most {MAX_SILENCE:g} s)")
        factor = seconds / cpu if cpu > 0 else float("inf")
        print(f"songcheck: real-time factor: {factor:.1f}x "
              f"({seconds:.1f} s of music in {cpu:.2f} s of CPU, one core)")

    def check_instruments(self, workdir, data):
        layout = analysis.SongLayout(data)
        rate = SAMPLES_PER_ROW_RATE / analysis.samples_per_row(data)
        rendered = []
        for index in layout.instruments():
            block = layout.blocks[index]
            kind = TYPE_NAMES.get(layout.types[index], f"type {layout.types[index]}")
            begin = block["start"] / rate
            if begin < self.args.seconds:
                rendered.append((index, block, kind, begin))
            else:
                print(f"songcheck: instrument {index} ({kind}) soloed, rows {block['start']}..{block['end']} "
                      f"({begin:.1f} .. {block['end'] / rate:.1f} s): not checked, it begins after the "
                      f"{self.args.seconds:g} s rendered")
        jobs = {}
        with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 1) as pool:
            for index, _, _, _ in rendered:
                song = os.path.join(workdir, f"solo{index}.song")
                with open(song, "wb") as f:
                    f.write(analysis.solo(data, index))
                out = os.path.join(workdir, f"solo{index}.wav")
                jobs[index] = (out, pool.submit(self.render, out, song))
            for index, block, kind, begin in rendered:
                out, job = jobs[index]
                job.result()
                end = min(block["end"] / rate, self.args.seconds)
                pcm = analysis.read_wav(out)
                start, length = analysis.longest_silence(pcm, begin, end)
                where = f" from {start:.1f} s" if length else ""
                self.report(length <= MAX_SILENCE,
                            f"instrument {index} ({kind}) soloed, rows "
                            f"{block['start']}..{block['end']} ({begin:.1f} .. {end:.1f} s): "
                            f"longest silence {length:.1f} s{where}")

    def run(self):
        with tempfile.TemporaryDirectory(prefix="songcheck-") as scratch:
            workdir = self.args.workdir or scratch
            os.makedirs(workdir, exist_ok=True)
            self.check_full_song(workdir)
            self.check_instruments(workdir, self.embedded_song_bytes(workdir))
        if self.failures:
            print(f"songcheck: {len(self.failures)} check(s) failed")
            return 1
        print("songcheck: all checks passed")
        return 0


def main(argv):
    parser = vellcli.ArgumentParser("songcheck", description=__doc__)
    parser.add_argument("--build", default="build", help="build folder with the song tools")
    parser.add_argument("--songrender")
    parser.add_argument("--songdump")
    parser.add_argument("--songc")
    parser.add_argument("--ffmpeg", default="ffmpeg")
    parser.add_argument("--bank", help="bank file for the sampled machines (else $VELL_BANK)")
    parser.add_argument("--seconds", type=vellcli.number_between(0, MAX_SECONDS, low_included=False), default=82.0,
                        help=f"length to render, above 0 up to {MAX_SECONDS:g} (songrender's limit)")
    parser.add_argument("--workdir", help="keep the renders here instead of a temporary folder")
    args = parser.parse_args(argv[1:])
    # After the command line: --help and --version answer on any Python.
    global analysis
    analysis, = vellcli.import_needing_numpy("analysis")
    try:
        return Checker(args).run()
    except (RuntimeError, ValueError, OSError) as error:
        raise vellcli.Failure(str(error)) from None


if __name__ == "__main__":
    sys.exit(vellcli.run("songcheck", main, sys.argv))
