"""Every tool against the one set of command-line conventions: --help and
--version (the programs' too), a bad option, a bad value, an option given
twice, --opt=value, "-" for standard input and output, a full, closed or
unwritable output, contradictory options, an input larger than any song, an
interrupted run, and no file left behind by a run that failed.

Run by ctest with SONGC, SONGDUMP, SONGRENDER, BANKC and SHOWCAPTURE naming
the tools (a tool not named is left out), SONGGEN and SONGCHECK the Python
tools' scripts, DEMO_OVR, DEMO_OPENVR and DEMO_OPENXR the programs, and
VELL_VERSION the project's version.
"""
import os
import resource
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import wave

VERSION = os.environ["VELL_VERSION"]


def tool(name):
    path = os.environ.get(name.upper(), "")
    if not path:
        return None
    path = os.path.abspath(path)
    return [sys.executable, path] if path.endswith(".py") else [path]


def run(command, stdin=b"", stdout=subprocess.PIPE, cwd=None):
    return subprocess.run(command, input=stdin, stdout=stdout, stderr=subprocess.PIPE, cwd=cwd,
                          timeout=300)


# What each tool is given. Names in braces are filled in per run: {dir} the
# run's scratch folder, {out} an output path in it, {song}, {text} and {wav}
# the fixture's song bytes, song text and wave file, {input} the input an
# "oversized" run reads.
TOOLS = [
    {
        "name": "songc",
        # one file by two names: (arguments, what {copy} in the run's folder holds)
        "same_file": [(["{text}", "-o", "sub/../out", "--embed", "out"], None),
                      (["copy", "-o", "{dir}/./copy"], "text")],
        "file_run": ["{text}", "-o", "{out}"],
        "equals_run": ["{text}", "--out={out}"],
        "stdin_run": ["-", "-o", "{out}"], "stdin": "text",
        "stdout_run": ["{text}", "-o", "-"],
        "second_output": ["{text}", "-o", "{out}", "--embed", "{bad}"],
        "contradiction": ["{text}", "-o", "-", "--embed", "-"],
        "named_twice": ["{text}", "-o", "{out}", "--embed", "{dir}/./out"],
        "repeated": ["{text}", "-o", "{out}", "-o", "{dir}/other"],
        "beside_stdout": ["{text}", "-o", "{out}", "--embed", "-"],
        "oversized": ["{input}", "-o", "{out}"],
    },
    {
        "name": "songdump",
        "same_file": [(["copy", "-o", "./copy"], "song")],
        "file_run": ["{song}", "-o", "{out}"],
        "equals_run": ["{song}", "-o", "{out}"],
        "stdin_run": ["-", "-o", "{out}"], "stdin": "song",
        "stdout_run": ["{song}"],
        "contradiction": ["{song}", "{song}"],
        "repeated": ["{song}", "--out={out}", "-o", "{dir}/other"],
        "oversized": ["{input}", "-o", "{out}"],
    },
    {
        "name": "songrender",
        "same_file": [(["copy", "-o", "{dir}/copy", "--seconds", "0.1"], "song")],
        "file_run": ["{song}", "-o", "{out}", "--seconds", "0.5"],
        "equals_run": ["{song}", "--out={out}", "--seconds=0.5"],
        "stdin_run": ["-", "-o", "{out}", "--seconds", "0.5"], "stdin": "song",
        "stdout_run": ["{song}", "-o", "-", "--seconds", "0.5"],
        "contradiction": ["{song}", "-o", "{out}", "--bank", "{song}", "--no-bank"],
        "summary": "wrote {out}: 0.5 s, peak -",
        "endless": ["{song}", "-o", "{out}", "--seconds", "3600"],
        "repeated": ["{song}", "-o", "{out}", "--seconds", "0.5", "--seconds=1"],
        "oversized": ["{input}", "-o", "{out}", "--seconds", "0.5"],
        "bad_values": [["--seconds", v] for v in ("nan", "inf", "-5", "1e308")] + [["--step", "0"]],
    },
    {
        "name": "bankc",
        "same_file": [(["--test-waves", "-o", "b.dls", "--offsets", "./b.dls"], None),
                      (["w=copy", "-o", "{dir}/copy"], "wav")],
        "file_run": ["w={wav}:060", "-o", "{out}"],
        "equals_run": ["w={wav}:60", "--out={out}"],
        "stdout_run": ["w={wav}", "-o", "-"],
        "second_output": ["w={wav}", "-o", "{out}", "--offsets", "{bad}"],
        "contradiction": ["w={wav}", "-o", "-", "--embed", "-"],
        "named_twice": ["w={wav}", "-o", "{out}", "--offsets", "{out}"],
        "repeated": ["w={wav}", "-o", "{out}", "--max-bytes", "100000", "--max-bytes", "200000"],
        # the table of waves goes to standard output
        "beside_stdout": ["w={wav}", "-o", "{out}", "--offsets", "{dir}/offsets"],
        "bad_values": [["--max-bytes", v] for v in ("0", "-1", "1e3", "5000000000")],
    },
    {
        "name": "showcapture", "gpu": True,
        "file_run": ["--time", "1", "--size", "16x16", "-o", "{out}.png"],
        "equals_run": ["--time=1", "--size=16x16", "--out={out}.png"],
        "stdout_run": ["--time", "1", "--size", "16x16", "-o", "-"],
        "contradiction": ["--time", "1", "--from", "2", "-o", "{out}.png"],
        "repeated": ["--time", "1", "--time", "2", "--size", "16x16", "-o", "{out}.png"],
    },
    {
        "name": "songgen",
        "same_file": [(["--text", "{out}", "--binary", "nothing/../out", "--offsets-file", "{offsets}"], None),
                      (["--text", "copy", "--offsets-file", "{dir}/copy"], "offsets")],
        "file_run": ["--text", "{out}"],
        "equals_run": ["--text={out}"],
        "stdout_run": ["--text", "-"],
        "second_output": ["--text", "{out}", "--binary", "{bad}", "--offsets-file", "{offsets}"],
        "contradiction": ["--binary", "{out}"],
        "named_twice": ["--text", "{out}", "--binary", "{dir}/./out", "--offsets-file", "{offsets}"],
        "repeated": ["--text", "{out}", "--text={dir}/other"],
        "beside_stdout": ["--text", "-", "--binary", "{out}", "--offsets-file", "{offsets}"],
    },
    # Its runs take minutes and write nothing of their own.
    {
        "name": "songcheck",
        "repeated": ["--seconds", "1", "--seconds", "2", "--workdir", "{dir}/work"],
        "bad_values": [["--seconds", v] for v in ("nan", "inf", "-5", "1e308", "0", "ten")],
    },
    # The programs take only --help and --version.
    {"name": "demo_ovr"},
    {"name": "demo_openvr"},
    {"name": "demo_openxr"},
]


class ToolConventions(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.fixture = tempfile.TemporaryDirectory()
        f = cls.fixture.name
        cls.paths = {"song": os.path.join(f, "song.bin"), "text": os.path.join(f, "song.txt"),
                     "wav": os.path.join(f, "tone.wav"), "offsets": os.path.join(f, "offsets.txt")}
        with open(cls.paths["text"], "wb") as out:
            out.write(run(tool("songdump")).stdout)
        subprocess.run(tool("songc") + [cls.paths["text"], "-o", cls.paths["song"]], check=True)
        with wave.open(cls.paths["wav"], "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(44100)
            w.writeframes(bytes(range(256)) * 40)
        with open(cls.paths["offsets"], "w") as out:
            out.write("voice=660\nglass=32604\nbreath=64544\n")

    @classmethod
    def tearDownClass(cls):
        cls.fixture.cleanup()

    def tools(self, needs=None):
        """The rows of the tools that are built and have `needs`, each with
        its command; every test runs each under subTest in a fresh folder."""
        for row in TOOLS:
            command = tool(row["name"])
            if command is not None and (needs is None or needs in row):
                yield row, command

    def args(self, row, key, scratch, **more):
        names = dict(self.paths, dir=scratch, out=os.path.join(scratch, "out"),
                     bad="/proc/vell-cannot-be-here", **more)
        return [a.format(**names) for a in row[key]]

    def output_of(self, row, scratch):
        """The bytes the run wrote into {out} (or {out}.png)."""
        for name in ("out", "out.png"):
            path = os.path.join(scratch, name)
            if os.path.exists(path):
                with open(path, "rb") as f:
                    return f.read()
        self.fail(f"{row['name']} wrote no output into {scratch}: {os.listdir(scratch)}")

    def assertLeftNothing(self, scratch):
        self.assertEqual(os.listdir(scratch), [], "a failed run left files behind")

    def test_help_version_and_a_bad_option(self):
        for row, command in self.tools():
            with self.subTest(tool=row["name"]):
                name = row["name"]
                for flag in ("--help", "-h"):
                    done = run(command + [flag])
                    self.assertEqual(done.returncode, 0, done.stderr)
                    text = done.stdout.decode()
                    self.assertTrue(text.startswith(f"Usage: {name} "), text)
                    self.assertIn("--version", text)
                    self.assertIn(VERSION, text)
                done = run(command + ["--version"])
                self.assertEqual((done.returncode, done.stdout.decode()), (0, f"{name} (Vell) {VERSION}\n"))
                done = run(command + ["--no-such-option"])
                self.assertEqual(done.returncode, 2)
                self.assertEqual(done.stdout, b"")
                lines = done.stderr.decode().splitlines()
                self.assertIn("--no-such-option", lines[0])
                self.assertTrue(lines[0].startswith(f"{name}: "), lines)
                self.assertEqual(sum(line.startswith(f"Usage: {name} ") for line in lines), 1, lines)
                self.assertIn(f"{name} --help", lines[-1])

    def test_the_python_tools_answer_help_and_version_without_numpy(self):
        # -S leaves out the site packages, where Debian's numpy lives: the
        # help still ends with the version line, a run says what is missing.
        runs = {"songgen": ["--text", "-"], "songcheck": ["--seconds", "1"]}
        for name, args in runs.items():
            command = tool(name)
            if command is None:
                continue
            with self.subTest(tool=name):
                bare = [command[0], "-S"] + command[1:]
                done = run(bare + ["--help"])
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertTrue(done.stdout.decode().endswith(f"\n{name} (Vell) {VERSION}\n"), done.stdout)
                done = run(bare + args)
                self.assertEqual((done.returncode, done.stdout), (1, b""), done.stderr)
                self.assertIn(b"has no numpy: run the tool with /usr/bin/python3", done.stderr)

    def test_equals_form_and_standard_streams_give_the_same_output(self):
        for row, command in self.tools("file_run"):
            with self.subTest(tool=row["name"]), tempfile.TemporaryDirectory() as scratch:
                done = run(command + self.args(row, "file_run", scratch))
                self.assertEqual(done.returncode, 0, done.stderr)
                if "summary" in row:
                    self.assertIn(row["summary"].format(out=os.path.join(scratch, "out")), done.stderr.decode())
                expected = self.output_of(row, scratch)
                self.assertGreater(len(expected), 0)
                self.assertEqual(sorted(os.listdir(scratch)), [n for n in ("out", "out.png")
                                                               if os.path.exists(os.path.join(scratch, n))])
                for key in ("equals_run", "stdin_run"):
                    if key not in row:
                        continue
                    for leftover in os.listdir(scratch):
                        os.remove(os.path.join(scratch, leftover))
                    stdin = b""
                    if key == "stdin_run":
                        with open(self.paths[row["stdin"]], "rb") as f:
                            stdin = f.read()
                    done = run(command + self.args(row, key, scratch), stdin=stdin)
                    self.assertEqual(done.returncode, 0, f"{key}: {done.stderr}")
                    self.assertEqual(self.output_of(row, scratch), expected, key)
                with tempfile.TemporaryDirectory() as elsewhere:
                    done = run(command + self.args(row, "stdout_run", elsewhere), cwd=elsewhere)
                    self.assertEqual(done.returncode, 0, done.stderr)
                    # bankc's table goes to stderr when the bank takes stdout
                    self.assertEqual(done.stdout, expected)
                    self.assertEqual(os.listdir(elsewhere), [], "- made a file")

    def test_full_and_unwritable_outputs_fail_and_leave_nothing(self):
        for row, command in self.tools("stdout_run"):
            with self.subTest(tool=row["name"]), tempfile.TemporaryDirectory() as scratch:
                # a file written beside a full standard output is not left behind either
                for key in ("stdout_run", "beside_stdout"):
                    if key not in row:
                        continue
                    with open("/dev/full", "wb") as full:
                        done = run(command + self.args(row, key, scratch), stdout=full)
                    self.assertEqual(done.returncode, 1, f"{key}: {done.stderr}")
                    self.assertIn(b"standard output: No space left on device", done.stderr, key)
                    self.assertLeftNothing(scratch)
                for key in ("file_run", "second_output"):
                    if key not in row:
                        continue
                    args = self.args(row, key, scratch)
                    if key == "file_run":
                        args = [a.replace(os.path.join(scratch, "out"), os.path.join(scratch, "no", "out"))
                                for a in args]
                    done = run(command + args)
                    self.assertEqual(done.returncode, 1, f"{key}: {done.stderr}")
                    self.assertIn(b"cannot write", done.stderr, key)
                    self.assertLeftNothing(scratch)

    def test_a_closed_standard_output_is_reported(self):
        # With descriptor 1 closed, the first file a tool opens takes its
        # number: what was meant for standard output must not land there.
        for row, command in self.tools("stdout_run"):
            with self.subTest(tool=row["name"]), tempfile.TemporaryDirectory() as scratch:
                done = subprocess.run(command + self.args(row, "stdout_run", scratch), stdin=subprocess.DEVNULL,
                                      stderr=subprocess.PIPE, cwd=scratch, timeout=300,
                                      preexec_fn=lambda: os.close(1))
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertIn(b"standard output", done.stderr)
                self.assertIn(b"Bad file descriptor", done.stderr)
                self.assertLeftNothing(scratch)

    def test_mistakes_in_the_command_line_are_usage_errors(self):
        # What the first line names; a file named for two outputs and an
        # option given twice would else silently lose one of the two.
        mistakes = [("contradiction", ""), ("named_twice", "is named for two outputs"),
                    ("repeated", "given more than once")]
        for key, says in mistakes:
            for row, command in self.tools(key):
                with self.subTest(tool=row["name"], mistake=key), tempfile.TemporaryDirectory() as scratch:
                    done = run(command + self.args(row, key, scratch))
                    self.assertEqual(done.returncode, 2, done.stderr)
                    lines = done.stderr.decode().splitlines()
                    self.assertTrue(lines[0].startswith(f"{row['name']}: "), lines)
                    self.assertIn(says, lines[0])
                    self.assertIn(f"{row['name']} --help", lines[-1])
                    self.assertLeftNothing(scratch)

    def test_one_file_by_two_names_is_still_one_file(self):
        # "./x", "sub/../x" (with no "sub") and "x" are one file: as two
        # outputs one would replace the other, as the input and an output
        # the output would replace what was read.
        for row, command in self.tools("same_file"):
            for args, copy in row["same_file"]:
                with self.subTest(tool=row["name"], args=args), tempfile.TemporaryDirectory() as scratch:
                    if copy:
                        with open(self.paths[copy], "rb") as f, open(os.path.join(scratch, "copy"), "wb") as out:
                            out.write(f.read())
                    done = run(command + [a.format(**self.paths, dir=scratch, out=os.path.join(scratch, "out"))
                                          for a in args], cwd=scratch)
                    self.assertEqual(done.returncode, 2, done.stderr)
                    first = done.stderr.decode().splitlines()[0]
                    self.assertIn("is both an input and an output" if copy else "is named for two outputs", first)
                    self.assertEqual(os.listdir(scratch), ["copy"] if copy else [])
                    if copy:
                        with open(self.paths[copy], "rb") as f, open(os.path.join(scratch, "copy"), "rb") as kept:
                            self.assertEqual(kept.read(), f.read())

    def test_help_and_version_are_checked_like_any_output(self):
        for row, command in self.tools():
            with self.subTest(tool=row["name"]):
                for flag in ("--help", "--version"):
                    with open("/dev/full", "wb") as full:
                        done = run(command + [flag], stdout=full)
                    self.assertEqual(done.returncode, 1, f"{flag}: {done.stderr}")
                    self.assertIn(b"standard output: No space left on device", done.stderr, flag)
                    done = run(command + [flag + "=1"])
                    self.assertEqual(done.returncode, 2, f"{flag}=1: {done.stderr}")
                    self.assertEqual(done.stdout, b"", flag)
                    self.assertIn(f"Usage: {row['name']} ".encode(), done.stderr, flag)

    def test_bad_values_are_usage_errors_of_the_tool_itself(self):
        for row, command in self.tools("bad_values"):
            for values in row["bad_values"]:
                with self.subTest(tool=row["name"], values=values), tempfile.TemporaryDirectory() as scratch:
                    args = ["-o", os.path.join(scratch, "out")] if row["name"] != "songcheck" else []
                    if row["name"] == "bankc":
                        args.append("--test-waves")
                    done = run(command + args + values)
                    self.assertEqual(done.returncode, 2, done.stderr)
                    lines = done.stderr.decode().splitlines()
                    self.assertTrue(lines[0].startswith(f"{row['name']}: "), lines)
                    self.assertIn(values[0], lines[0])
                    self.assertEqual(sum(line.startswith("Usage: ") for line in lines), 1, lines)
                    self.assertTrue(any(line.startswith(f"Usage: {row['name']} ") for line in lines), lines)
                    self.assertLeftNothing(scratch)

    def test_a_closed_pipe_is_a_failed_write(self):
        for row, command in self.tools("stdout_run"):
            with self.subTest(tool=row["name"]), tempfile.TemporaryDirectory() as scratch:
                reader, writer = os.pipe()
                os.close(reader)
                try:
                    done = run(command + self.args(row, "stdout_run", scratch), stdout=writer)
                finally:
                    os.close(writer)
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertIn(b"cannot write standard output: Broken pipe", done.stderr)
                self.assertLeftNothing(scratch)

    def test_an_input_larger_than_any_song_is_refused_at_the_limit(self):
        for row, command in self.tools("oversized"):
            with self.subTest(tool=row["name"]), tempfile.TemporaryDirectory() as scratch:
                # a character device that never ends
                done = run(command + self.args(row, "oversized", scratch, input="/dev/zero"))
                self.assertEqual(done.returncode, 1, done.stderr)
                message = done.stderr.decode()
                self.assertIn("/dev/zero is larger than", message)
                limit = int(message.split("at most ")[1].split(" ")[0])
                self.assertLeftNothing(scratch)
                # a file one byte over the limit is refused before it is read
                sparse = os.path.join(self.fixture.name, f"over-{row['name']}")
                with open(sparse, "wb") as f:
                    f.truncate(limit + 1)
                try:
                    started = time.monotonic()
                    done = run(command + self.args(row, "oversized", scratch, input=sparse))
                    self.assertLess(time.monotonic() - started, 10)
                finally:
                    os.remove(sparse)
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertIn(f"{sparse} is larger than", done.stderr.decode())
                self.assertIn(f"at most {limit} bytes", done.stderr.decode())
                self.assertLeftNothing(scratch)

    def test_a_song_from_a_pipe_is_read_up_to_the_limit_and_no_further(self):
        command = tool("songdump")
        with tempfile.TemporaryDirectory() as scratch:
            out = os.path.join(scratch, "out")
            child = subprocess.Popen(command + ["-", "-o", out], stdin=subprocess.PIPE, stderr=subprocess.PIPE)
            sent, block = 0, bytes(1 << 20)
            try:
                while True:
                    child.stdin.write(block)
                    sent += len(block)
            except BrokenPipeError:
                pass
            child.stdin = None
            _, stderr = child.communicate(timeout=120)
            self.assertEqual(child.returncode, 1, stderr)
            message = stderr.decode()
            self.assertIn("standard input is larger than", message)
            limit = int(message.split("at most ")[1].split(" ")[0])
            # what the pipe held besides what was read
            self.assertLessEqual(sent, limit + 1 + (2 << 20))
            self.assertLeftNothing(scratch)
            # a song of exactly the limit is read whole: its bytes are what fails
            exact = os.path.join(self.fixture.name, "exact")
            with open(exact, "wb") as f:
                f.truncate(limit)
            try:
                done = run(command + [exact, "-o", out])
            finally:
                os.remove(exact)
            self.assertEqual(done.returncode, 1, done.stderr)
            self.assertIn(b"tempo is 0", done.stderr)

    def start_endless(self, row, command, scratch):
        """The endless run, once its output's temporary file exists."""
        child = subprocess.Popen(command + self.args(row, "endless", scratch),
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        deadline = time.monotonic() + 30
        while not os.listdir(scratch) and time.monotonic() < deadline:
            time.sleep(0.02)
        self.assertNotEqual(os.listdir(scratch), [], "the run never began")
        return child

    def test_a_stopped_or_ended_run_leaves_nothing(self):
        # Ctrl-C and SIGTERM end with 130; the other signals that end a
        # program still end it as they do, once its files are gone.
        ends = [(signal.SIGINT, 130), (signal.SIGTERM, 130), (signal.SIGHUP, -signal.SIGHUP),
                (signal.SIGQUIT, -signal.SIGQUIT), (signal.SIGUSR1, -signal.SIGUSR1)]
        for row, command in self.tools("endless"):
            for stop, code in ends:
                with self.subTest(tool=row["name"], signal=stop.name), tempfile.TemporaryDirectory() as scratch:
                    child = self.start_endless(row, command, scratch)
                    child.send_signal(stop)
                    self.assertEqual(child.wait(timeout=30), code)
                    child.stderr.close()
                    self.assertLeftNothing(scratch)

    def test_what_a_kill_leaves_is_named_and_goes_at_the_next_run(self):
        for row, command in self.tools("endless"):
            with self.subTest(tool=row["name"]), tempfile.TemporaryDirectory() as scratch:
                child = self.start_endless(row, command, scratch)
                child.kill()
                child.wait(timeout=30)
                child.stderr.close()
                [left] = os.listdir(scratch)
                self.assertTrue(left.startswith(f"out.unfinished-{child.pid}-"), left)
                done = run(command + self.args(row, "file_run", scratch))
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertIn(f"removed {os.path.join(scratch, left)}, which a run that was killed left",
                              done.stderr.decode())
                self.assertEqual(os.listdir(scratch), ["out"])

    def test_an_unexpected_failure_is_reported_and_leaves_nothing(self):
        # a 600 MB song text does not fit in 400 MB: the allocation throws
        def little_memory():
            resource.setrlimit(resource.RLIMIT_AS, (400 << 20, 400 << 20))
        with tempfile.TemporaryDirectory() as scratch:
            text = os.path.join(self.fixture.name, "huge.txt")
            with open(text, "wb") as f:
                f.truncate(600 << 20)
            try:
                done = subprocess.run(tool("songc") + [text, "-o", os.path.join(scratch, "out")],
                                      capture_output=True, preexec_fn=little_memory, timeout=120)
            finally:
                os.remove(text)
            self.assertEqual((done.returncode, done.stderr.decode()), (1, "songc: out of memory\n"))
            self.assertLeftNothing(scratch)

    def test_a_long_render_goes_to_its_file_as_it_is_made(self):
        # Ten minutes of sound are 106 MB as a WAV file; the render streams
        # them, so a fraction of that is enough memory for the run.
        def little_memory():
            resource.setrlimit(resource.RLIMIT_AS, (150 << 20, 150 << 20))
        with tempfile.TemporaryDirectory() as scratch:
            out = os.path.join(scratch, "long.wav")
            done = subprocess.run(tool("songrender") + ["-o", out, "--seconds", "600"], capture_output=True,
                                  preexec_fn=little_memory, timeout=240)
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertIn(f"wrote {out}: 600.0 s, peak -".encode(), done.stderr)
            self.assertEqual(os.path.getsize(out), 44 + 600 * 44100 * 4)
            with wave.open(out, "rb") as w:
                self.assertEqual((w.getnchannels(), w.getsampwidth(), w.getnframes()), (2, 2, 600 * 44100))


class BankBuilderMistakes(unittest.TestCase):
    def test_each_mistake_is_named_as_what_it_is(self):
        cases = [(["w=/nonexistent/w.wav", "-o", "{out}"], 1, "cannot open /nonexistent/w.wav: No such file"),
                 (["--test-waves", "-o", "{out}", "--max-bytes", "5000000000"], 2, "5000000000 is too large"),
                 (["w=x.wav:0x3c", "-o", "{out}"], 2, "root key must be 0..127")]
        for args, code, says in cases:
            with self.subTest(args=args), tempfile.TemporaryDirectory() as scratch:
                out = os.path.join(scratch, "bank.dls")
                done = run(tool("bankc") + [a.format(out=out) for a in args])
                self.assertEqual(done.returncode, code, done.stderr)
                self.assertIn(says, done.stderr.decode())
                self.assertEqual(os.listdir(scratch), [])


class SongGenMistakes(unittest.TestCase):
    def test_offsets_without_the_songs_waves_are_named(self):
        with tempfile.TemporaryDirectory() as scratch:
            for offsets in ("/dev/null", os.path.join(scratch, "some.txt")):
                with open(os.path.join(scratch, "some.txt"), "w") as f:
                    f.write("voice=660\n")
                with self.subTest(offsets=offsets):
                    done = run(tool("songgen") + ["--text", os.path.join(scratch, "out"), "--offsets-file", offsets])
                    self.assertEqual(done.returncode, 1, done.stderr)
                    missing = "breath, glass, voice" if offsets == "/dev/null" else "breath, glass"
                    self.assertEqual(done.stderr.decode(), f"songgen: {offsets} has no offset for the wave(s) "
                                     f"{missing} (bankc --offsets writes NAME=OFFSET lines)\n")
                    self.assertEqual(os.listdir(scratch), ["some.txt"])


class WavePathsWithColons(unittest.TestCase):
    def test_a_wave_path_may_hold_a_colon(self):
        with tempfile.TemporaryDirectory() as scratch:
            folder = os.path.join(scratch, "take:2")
            os.mkdir(folder)
            path = os.path.join(folder, "a:b.wav")
            with wave.open(path, "wb") as w:
                w.setnchannels(1)
                w.setsampwidth(2)
                w.setframerate(44100)
                w.writeframes(bytes(4000))
            out = os.path.join(scratch, "bank.dls")
            for arg, root, loop in ((f"x={path}", 60, "0..0"), (f"x={path}:61", 61, "0..0"),
                                    (f"x={path}:62:10:100", 62, "10..100")):
                with self.subTest(arg=arg):
                    done = run(tool("bankc") + [arg, "-o", out])
                    self.assertEqual(done.returncode, 0, done.stderr)
                    self.assertRegex(done.stdout.decode(), rf"x +offset +\d+ +2000 samples +root +{root} +loop {loop}")


class SongCheckShortRuns(unittest.TestCase):
    def setUp(self):
        if tool("songcheck") is None:
            self.skipTest("songcheck not named")

    def songcheck(self, seconds, scratch):
        done = run(tool("songcheck") + ["--seconds", seconds, "--workdir", scratch,
                                        "--songrender", os.environ["SONGRENDER"],
                                        "--songdump", os.environ["SONGDUMP"], "--songc", os.environ["SONGC"]])
        return done, done.stdout.decode() + done.stderr.decode()

    def test_a_part_of_the_song_is_judged_on_what_was_rendered(self):
        # The whole song's loudness range says nothing of its first seconds,
        # and an instrument that begins later was never heard.
        with tempfile.TemporaryDirectory() as scratch:
            done, text = self.songcheck("8", scratch)
            self.assertEqual(done.returncode, 0, text)
            self.assertIn("LUFS over the first 8 s (not judged", text)
            self.assertIn("longest silence before 8 s:", text)
            self.assertRegex(text, r"instrument \d+ \(wave synth\) soloed, rows 192\.\.672 \(22\.9 \.\. 80\.0 s\): "
                                   r"not checked, it begins after the 8 s rendered")
            self.assertNotRegex(text, r"\(22\.9 \.\. 8\.0 s\)")

    def test_a_render_shorter_than_a_measuring_frame_is_measured_not_a_crash(self):
        with tempfile.TemporaryDirectory() as scratch:
            done, text = self.songcheck("0.05", scratch)
            self.assertEqual(done.returncode, 0, text)
            self.assertNotIn("unexpected failure", text)
            self.assertIn("songcheck: longest silence before 0.05 s: 0.0 s", text)


class BankRefusal(unittest.TestCase):
    """Every tool that takes a bank refuses a file that is no bank for the
    song, from --bank or from VELL_BANK, with exit code 1, a message naming
    the file, and no output."""

    def test_tools_refuse_what_is_no_bank_for_the_song(self):
        with tempfile.TemporaryDirectory() as f:
            text, noise = os.path.join(f, "song.txt"), os.path.join(f, "noise.bin")
            other, folder = os.path.join(f, "other.dls"), os.path.join(f, "folder")
            with open(text, "wb") as out:
                out.write(run(tool("songdump")).stdout)
            with open(noise, "wb") as out:
                out.write(bytes((i * 2654435761 >> 13) & 255 for i in range(5000)))
            os.mkdir(folder)
            # a real bank, but with waves at other offsets than the song's
            subprocess.run(tool("bankc") + ["--test-waves", "-o", other], check=True,
                           stdout=subprocess.DEVNULL)
            banks = [(noise, "is not a DLS bank"), (folder, "it is a folder"),
                     (other, "has no waves at offsets 32604, 64544, which the song names")]
            runs = [("songc", [text, "-o", "{out}"]), ("songdump", ["-o", "{out}"]),
                    ("songrender", ["-o", "{out}", "--seconds", "0.5"]),
                    ("showcapture", ["--time", "1", "--size", "16x16", "-o", "{out}.png"])]
            for name, args in runs:
                if tool(name) is None:
                    continue
                for bank, says in banks:
                    ways = [("--bank", ["--bank", bank], {})]
                    if name in ("songrender", "showcapture"):
                        ways.append(("VELL_BANK", [], {"VELL_BANK": bank}))
                    for way, extra, env in ways:
                        with self.subTest(tool=name, bank=os.path.basename(bank), given=way), \
                                tempfile.TemporaryDirectory() as scratch:
                            out = os.path.join(scratch, "out")
                            done = subprocess.run(
                                tool(name) + [a.format(out=out) for a in args] + extra,
                                capture_output=True, timeout=120, env=dict(os.environ, **env))
                            self.assertEqual(done.returncode, 1, done.stderr)
                            message = done.stderr.decode()
                            self.assertIn(bank, message)
                            self.assertIn(says, message)
                            self.assertEqual(os.listdir(scratch), [])


class PythonToolsRunAsScripts(unittest.TestCase):
    def test_each_runs_by_its_path_as_its_readme_shows(self):
        for name in ("SONGGEN", "SONGCHECK"):
            path = os.environ.get(name)
            if not path:
                continue
            with self.subTest(tool=name):
                done = run([os.path.abspath(path), "--version"])
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertIn(b"(Vell)", done.stdout)


if __name__ == "__main__":
    unittest.main()
