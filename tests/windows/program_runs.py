"""The Windows programs as a user runs them, under Wine: a short show with
its eye images dumped, and the start-up error without a headset runtime.
A window is closed through close_window.exe, as the Linux runs close theirs
through X events.

usage: program_runs.py eyes|no-runtime --emulator RUN --program EXE
                       --closer EXE --workdir DIR [--title TITLE]
"""
import argparse
import os
import shutil
import subprocess
import sys
import time

from PIL import Image

MIRROR_TITLE = "tarnvik - now on directx 11!"
ERROR_TITLE = "Vell error"


def fail(message, output=""):
    print(f"FAIL: {message}")
    if output:
        print("--- program output ---\n" + output)
    sys.exit(1)


class Run:
    """One program under the emulator, its output going to a file."""

    def __init__(self, args, environment):
        self.log_path = os.path.join(args.workdir, "output.txt")
        self.log = open(self.log_path, "w")
        env = dict(os.environ, **environment)
        self.process = subprocess.Popen([args.emulator, args.program], env=env,
                                        stdout=self.log, stderr=subprocess.STDOUT)

    def output(self):
        self.log.flush()
        with open(self.log_path, errors="replace") as f:
            return f.read()

    def wait(self, seconds):
        try:
            return self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            fail(f"the program did not end within {seconds} s", self.output())


def close(args, title, seconds):
    return subprocess.run([args.emulator, args.closer, title, str(seconds)]).returncode == 0


def eyes(args):
    dump = os.path.join(args.workdir, "eyes")
    run = Run(args, {"VELL_HMD_EYE": "64x48", "VELL_HMD_PREVIEW": "0", "VELL_HMD_DUMP": dump,
                     "VELL_HMD_DUMP_EVERY": "1", "VELL_AUDIO": "null"})
    wanted = [os.path.join(dump, f"frame-000002-{eye}.png") for eye in ("left", "right")]
    deadline = time.monotonic() + 240
    while not all(os.path.exists(p) for p in wanted):
        if run.process.poll() is not None:
            fail(f"the program ended with {run.process.returncode} before three frames", run.output())
        if time.monotonic() > deadline:
            run.process.kill()
            fail("no three frames of eye images within 240 s", run.output())
        time.sleep(0.2)
    time.sleep(0.5)   # the third frame's files are complete once the fourth starts
    if not close(args, args.title, 30):
        run.process.kill()
        fail("the mirror window never appeared", run.output())
    code = run.wait(60)
    if code != 0:
        fail(f"exit code {code} after closing the mirror window, not 0", run.output())
    for path in wanted:
        image = Image.open(path)
        if image.size != (64, 48):
            fail(f"{path} is {image.size[0]}x{image.size[1]}, not the 64x48 asked for")
        low, high = image.convert("L").getextrema()
        if high - low < 16:
            fail(f"{path} is flat (grey levels {low} to {high}): no scene was drawn")
    print(f"PASS: eye images of three frames, exit code 0\n{run.output()}")


def no_runtime(args):
    run = Run(args, {"VELL_HMD": "absent", "VELL_HMD_PREVIEW": "0", "VELL_AUDIO": "null"})
    if not close(args, ERROR_TITLE, 150):
        run.process.kill()
        fail("no error box appeared", run.output())
    code = run.wait(30)
    output = run.output()
    if code != 1:
        fail(f"exit code {code}, not 1", output)
    if "Error creating VR!" not in output:
        fail('"Error creating VR!" is not on stderr', output)
    print(f"PASS: error box, message and exit code 1\n{output}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("check", choices=["eyes", "no-runtime"])
    parser.add_argument("--emulator", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--closer", required=True)
    parser.add_argument("--workdir", required=True)
    parser.add_argument("--title", default=MIRROR_TITLE)
    args = parser.parse_args()
    shutil.rmtree(args.workdir, ignore_errors=True)
    os.makedirs(args.workdir)
    {"eyes": eyes, "no-runtime": no_runtime}[args.check](args)


if __name__ == "__main__":
    main()
