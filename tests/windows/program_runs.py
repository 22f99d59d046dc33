"""The Windows programs as a user runs them, under Wine: a short show with
its eye images dumped, demo_openxr on the simulated OpenXR runtime made the
active one in the Wine prefix's registry until the runtime ends the session,
and the start-up error without a headset runtime, in its box or (with
VELL_ERROR_BOX=0) on stderr only. A window is closed through close_window.exe,
as the Linux runs close theirs through X events.

usage: program_runs.py eyes|openxr|no-runtime|no-box --emulator RUN --program EXE
                       --closer EXE --workdir DIR [--manifest JSON]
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
# Where the OpenXR loader on Windows finds the active runtime.
OPENXR_KEY = r"HKLM\SOFTWARE\Khronos\OpenXR\1"
EYE_SIZE = (64, 48)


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


def set_active_openxr_runtime(args, manifest):
    """Registers MANIFEST as the active runtime, or none when it is None."""
    if manifest is None:
        command = ["reg", "delete", OPENXR_KEY, "/v", "ActiveRuntime", "/f"]
    else:
        windows_path = "Z:" + os.path.abspath(manifest).replace("/", "\\")
        command = ["reg", "add", OPENXR_KEY, "/v", "ActiveRuntime", "/t", "REG_SZ", "/d", windows_path, "/f"]
    done = subprocess.run([args.emulator] + command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                          stdin=subprocess.DEVNULL)
    if manifest is not None and done.returncode != 0:
        fail(f"reg add of the active OpenXR runtime failed with {done.returncode}")


def eye_settings(dump):
    return {"VELL_HMD_EYE": f"{EYE_SIZE[0]}x{EYE_SIZE[1]}", "VELL_HMD_PREVIEW": "0", "VELL_HMD_DUMP": dump,
            "VELL_HMD_DUMP_EVERY": "1", "VELL_AUDIO": "null"}


def check_eye_images(paths):
    for path in paths:
        image = Image.open(path)
        if image.size != EYE_SIZE:
            fail(f"{path} is {image.size[0]}x{image.size[1]}, not the {EYE_SIZE[0]}x{EYE_SIZE[1]} asked for")
        low, high = image.convert("L").getextrema()
        if high - low < 16:
            fail(f"{path} is flat (grey levels {low} to {high}): no scene was drawn")


def frame_images(dump, frame):
    return [os.path.join(dump, f"frame-{frame:06d}-{eye}.png") for eye in ("left", "right")]


def eyes(args):
    dump = os.path.join(args.workdir, "eyes")
    run = Run(args, eye_settings(dump))
    wanted = frame_images(dump, 2)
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
    check_eye_images(wanted)
    print(f"PASS: eye images of three frames, exit code 0\n{run.output()}")


def openxr(args):
    set_active_openxr_runtime(args, args.manifest)
    dump = os.path.join(args.workdir, "eyes")
    frames = 12
    run = Run(args, dict(eye_settings(dump), VELL_HMD_EXIT_AFTER=str(frames)))
    code = run.wait(240)
    output = run.output()
    if code != 0:
        fail(f"exit code {code} after the runtime ended the session, not 0", output)
    if f"hmd: {frames} frames submitted" not in output:
        fail(f"the runtime did not report {frames} frames submitted", output)
    complete = [f for f in range(frames) if all(os.path.exists(p) for p in frame_images(dump, f))]
    if len(complete) < frames // 2:
        fail(f"only {len(complete)} of {frames} frames left both eye images", output)
    check_eye_images(frame_images(dump, complete[-1]))
    print(f"PASS: {frames} frames on the registered runtime, exit code 0\n{output}")


def start_up_error(args, box):
    """Without a headset runtime: the error box, closed here, or with BOX off
    none, and then nobody closes anything: a box would keep the program
    waiting. Either way the message is on stderr and the exit code 1."""
    # demo_openxr finds no active runtime in the registry; the other programs'
    # built-in runtimes are told they are not installed.
    set_active_openxr_runtime(args, None)
    environment = {"VELL_HMD": "absent", "VELL_HMD_PREVIEW": "0", "VELL_AUDIO": "null"}
    if not box:
        environment["VELL_ERROR_BOX"] = "0"
    run = Run(args, environment)
    if box and not close(args, ERROR_TITLE, 150):
        run.process.kill()
        fail("no error box appeared", run.output())
    code = run.wait(30 if box else 60)
    output = run.output()
    if code != 1:
        fail(f"exit code {code}, not 1", output)
    if "Error creating VR!" not in output:
        fail('"Error creating VR!" is not on stderr', output)
    print(f"PASS: {'error box' if box else 'no error box'}, message and exit code 1\n{output}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("check", choices=["eyes", "openxr", "no-runtime", "no-box"])
    parser.add_argument("--emulator", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--closer", required=True)
    parser.add_argument("--workdir", required=True)
    parser.add_argument("--title", default=MIRROR_TITLE)
    parser.add_argument("--manifest", help="the simulated OpenXR runtime's manifest")
    args = parser.parse_args()
    shutil.rmtree(args.workdir, ignore_errors=True)
    os.makedirs(args.workdir)
    checks = {"eyes": eyes, "openxr": openxr, "no-runtime": lambda a: start_up_error(a, True),
              "no-box": lambda a: start_up_error(a, False)}
    checks[args.check](args)


if __name__ == "__main__":
    main()
