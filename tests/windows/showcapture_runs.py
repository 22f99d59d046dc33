"""showcapture.exe as a user runs it, under Wine: a picture with the Linux
build's pixels, a video without an ffmpeg (its frames and soundtrack in a
folder), a video through an ffmpeg stand-in of ours (every frame byte, the
output renamed into place only when whole), Ctrl-C during a video, and the
command-line conventions that Windows shares.

usage: showcapture_runs.py EMULATOR SHOWCAPTURE STAND_IN WORKDIR

The Linux build's showcapture (VELL_LINUX_SHOWCAPTURE, which
scripts/test-windows.sh sets) draws the pictures to compare with; without
it the test is skipped (exit code 77).
"""
import os
import shutil
import signal
import subprocess
import sys
import time

from PIL import Image

SKIPPED = 77


def fail(message, output=""):
    print(f"FAIL: {message}")
    if output:
        print("--- output ---\n" + output)
    sys.exit(1)


class Tool:
    def __init__(self, emulator, exe, workdir):
        self.command = [emulator, exe]
        self.workdir = workdir

    def run(self, args, env=None, stdout=subprocess.PIPE):
        return subprocess.run(self.command + args, cwd=self.workdir, stdin=subprocess.DEVNULL, stdout=stdout,
                              stderr=subprocess.PIPE, env=dict(os.environ, **(env or {})), timeout=600)

    def expect(self, args, code, env=None):
        done = self.run(args, env)
        text = done.stderr.decode(errors="replace")
        if done.returncode != code:
            fail(f"{' '.join(args)}: exit code {done.returncode}, not {code}", text)
        return done.stdout, text


def pixels(path):
    image = Image.open(path)
    return image.size, image.convert("RGBA").tobytes()


def listing(folder):
    return sorted(os.listdir(folder))


def stand_in_report(path):
    report = {"args": []}
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f.read().splitlines():
            key, _, value = line.partition(" ")
            if key == "arg":
                report["args"].append(value)
            else:
                report[key] = int(value)
    return report


def picture_like_linux(tool, linux, workdir):
    args = ["--time", "40", "--size", "96x54"]
    tool.expect(args + ["-o", "at40.png"], 0)
    # The layer named for Wine's sake would be reported as a message natively.
    native = {k: v for k, v in os.environ.items() if k != "VK_INSTANCE_LAYERS"}
    subprocess.run([linux] + args + ["-o", os.path.join(workdir, "linux-at40.png")], check=True,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, env=native)
    size, windows = pixels(os.path.join(workdir, "at40.png"))
    if size != (96, 54):
        fail(f"the picture is {size[0]}x{size[1]}, not 96x54")
    if pixels(os.path.join(workdir, "linux-at40.png"))[1] != windows:
        fail("the picture's pixels differ from the Linux build's")
    return windows


def conventions(tool, workdir):
    out, _ = tool.expect(["--help"], 0)
    if not out.startswith(b"Usage: showcapture ") or b"--ffmpeg" not in out:
        fail("--help does not print the usage", out.decode(errors="replace"))
    out, _ = tool.expect(["--version"], 0)
    if not out.startswith(b"showcapture (Vell) "):
        fail(f"--version printed {out!r}")
    _, text = tool.expect(["--no-such-option"], 2)
    if "--no-such-option" not in text or "showcapture --help" not in text:
        fail("a bad option is not named with the way to the help", text)
    _, text = tool.expect(["--time", "3", "--fps", "30", "-o", "x.png"], 2)
    # standard output carries the PNG's bytes as they are, not in text mode
    tool.expect(["--time", "1", "--size", "16x16", "-o", "file.png"], 0)
    out, _ = tool.expect(["--time", "1", "--size", "16x16", "-o", "-"], 0)
    with open(os.path.join(workdir, "file.png"), "rb") as f:
        if out != f.read():
            fail(f"standard output carried {len(out)} bytes unlike the file's")
    _, text = tool.expect(["--time", "1", "--size", "16x16", "-o", "no\\such\\folder\\x.png"], 1)
    if "cannot write" not in text:
        fail("an unwritable output is not reported", text)
    os.remove(os.path.join(workdir, "file.png"))


def video_without_ffmpeg(tool, workdir, at40):
    # Nothing called ffmpeg where Windows looks for programs.
    _, text = tool.expect(["--from", "40", "--to", "40.2", "--fps", "10", "--size", "96x54", "-o", "show.mp4"], 0)
    frames = os.path.join(workdir, "show-frames")
    if "ffmpeg was not found" not in text or "ffmpeg -framerate 10 -i" not in text:
        fail("the fallback to PNG frames and the mux command are not said", text)
    if listing(frames) != ["frame-000000.png", "frame-000001.png", "soundtrack.wav"]:
        fail(f"the frames folder holds {listing(frames)}", text)
    if pixels(os.path.join(frames, "frame-000000.png"))[1] != at40:
        fail("the first frame is not the picture at the same music time")
    if os.path.getsize(os.path.join(frames, "soundtrack.wav")) != 44 + 8820 * 4:
        fail("the soundtrack is not 0.2 s long")
    if os.path.exists(os.path.join(workdir, "show.mp4")):
        fail("a video was made without an ffmpeg")


def video_through_stand_in(tool, workdir, stand_in):
    tools = os.path.join(workdir, "my tools")
    os.makedirs(tools)
    shutil.copy(stand_in, os.path.join(tools, "ffmpeg.exe"))
    output = "it's a show.mkv"
    before = listing(workdir)
    _, text = tool.expect(["--ffmpeg", "my tools\\ffmpeg.exe", "--from", "20", "--to", "20.1", "--fps", "30",
                           "--view", "both", "--size", "60x36", "-o", output], 0)
    report = stand_in_report(os.path.join(workdir, output))
    if report.get("bytes") != 3 * 60 * 36 * 4:
        fail(f"the stand-in got {report.get('bytes')} bytes, not 3 frames of 60x36", text)
    if report.get("audio") != 44 + 4410 * 4:
        fail(f"the soundtrack it got is {report.get('audio')} bytes, not 0.1 s", text)
    written = report["args"][-1]
    if not os.path.basename(written).startswith(output + ".unfinished-") or not written.endswith(".mkv"):
        fail(f"ffmpeg wrote {written!r}, not a temporary name beside {output!r}", text)
    if listing(workdir) != sorted(before + [output]):
        fail(f"left behind: {set(listing(workdir)) - set(before)}", text)
    if "frames a second" not in text:
        fail("no figures at the end", text)

    # A stand-in that gives up keeps the earlier video as it was.
    _, text = tool.expect(["--ffmpeg", "my tools\\ffmpeg.exe", "--from", "5", "--to", "6", "--size", "64x36",
                           "--jobs", "1", "-o", output], 1, env={"FFMPEG_STAND_IN_FAIL": "1"})
    if "no such codec" not in text or "ffmpeg ended with exit code 3" not in text:
        fail("the failing ffmpeg is not reported", text)
    if stand_in_report(os.path.join(workdir, output)).get("bytes") != 3 * 60 * 36 * 4:
        fail("the earlier video was replaced by a broken one", text)
    if listing(workdir) != sorted(before + [output]):
        fail(f"left behind: {set(listing(workdir)) - set(before)}", text)


class Video:
    """The whole show recorded through the stand-in, its output in a log."""

    def __init__(self, tool, output, env=None):
        self.log_path = os.path.join(tool.workdir, output + ".txt")
        with open(self.log_path, "w") as log:
            self.child = subprocess.Popen(tool.command + ["--ffmpeg", "my tools\\ffmpeg.exe", "--size", "64x36",
                                                          "--jobs", "1", "-o", output],
                                          cwd=tool.workdir, stdin=subprocess.DEVNULL, stdout=log,
                                          stderr=subprocess.STDOUT, env=dict(os.environ, **(env or {})))
        deadline = time.monotonic() + 240
        while "a frame takes" not in self.output():
            if self.child.poll() is not None or time.monotonic() > deadline:
                self.child.kill()
                fail("the video never got going", self.output())
            time.sleep(0.1)

    def output(self):
        with open(self.log_path) as f:
            return f.read()

    def stop(self, times, seconds):
        for n in range(times):
            if n:
                time.sleep(1)   # two presses, not one pending twice
            self.child.send_signal(signal.SIGINT)
        try:
            code = self.child.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            self.child.kill()
            fail(f"{times} Ctrl-C did not end the video within {seconds} s", self.output())
        text = self.output()
        os.remove(self.log_path)
        if code != 130:
            fail(f"exit code {code} after Ctrl-C, not 130", text)
        return text


def ctrl_c_during_a_video(tool, workdir):
    # Once frames flow, Ctrl-C makes the frames so far a partial video
    # beside the output, which stays as it was.
    with open(os.path.join(workdir, "stopped.mkv"), "w") as earlier:
        earlier.write("the earlier video")
    text = Video(tool, "stopped.mkv").stop(1, 60)
    if "stopped after" not in text:
        fail("Ctrl-C did not say what was kept", text)
    frames = int(text.split("stopped after ")[1].split()[0])
    if stand_in_report(os.path.join(workdir, "stopped.partial.mkv")).get("bytes") != frames * 64 * 36 * 4:
        fail(f"the partial video does not hold the {frames} frames said", text)
    with open(os.path.join(workdir, "stopped.mkv")) as earlier:
        if earlier.read() != "the earlier video":
            fail("Ctrl-C replaced the earlier video", text)
    # A second Ctrl-C while ffmpeg still finishes (holding the temporary video
    # and the soundtrack open) ends it and removes both.
    before = listing(workdir)
    Video(tool, "again.mkv", env={"FFMPEG_STAND_IN_LINGER": "30"}).stop(2, 20)
    if listing(workdir) != before:
        fail(f"a second Ctrl-C left {set(listing(workdir)) - set(before)}")


def main():
    emulator, exe, stand_in, workdir = sys.argv[1:5]
    linux = os.environ.get("VELL_LINUX_SHOWCAPTURE", "")
    if not os.access(linux, os.X_OK):
        print("SKIPPED: no Linux build's showcapture to compare with (set VELL_LINUX_SHOWCAPTURE)")
        sys.exit(SKIPPED)
    shutil.rmtree(workdir, ignore_errors=True)
    os.makedirs(workdir)
    tool = Tool(emulator, exe, workdir)
    conventions(tool, workdir)
    at40 = picture_like_linux(tool, linux, workdir)
    video_without_ffmpeg(tool, workdir, at40)
    video_through_stand_in(tool, workdir, stand_in)
    ctrl_c_during_a_video(tool, workdir)
    print("PASS: a picture like Linux's, a video without ffmpeg and through the stand-in, Ctrl-C, the conventions")


if __name__ == "__main__":
    main()
