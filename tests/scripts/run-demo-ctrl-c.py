#!/usr/bin/python3
"""Ctrl-C in the terminal ends a show that scripts/run-demo.sh plays on a
virtual display (no DISPLAY), as it does with one.

The script runs from a copy of the scripts folder in a scratch tree, with the
install and the build stubbed out and a stand-in program that waits for a
signal; the terminal is a pseudo-terminal whose Ctrl-C the test types.
Usage: run-demo-ctrl-c.py SCRIPTS_DIR"""
import os
import pathlib
import pty
import shutil
import signal
import sys
import tempfile
import time

STAND_IN = """#!/bin/bash
trap 'echo interrupted > "$MARKS/stopped"; exit 130' INT
echo $$ > "$MARKS/started"
for i in $(seq 150); do sleep 0.1; done
echo "never stopped" > "$MARKS/stopped"
"""


def wait_for(path, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if path.exists() and path.read_text().strip():
            return True
        time.sleep(0.05)
    return False


def main(scripts):
    with tempfile.TemporaryDirectory() as scratch:
        root = pathlib.Path(scratch)
        (root / "scripts").mkdir()
        shutil.copy(pathlib.Path(scripts) / "run-demo.sh", root / "scripts" / "run-demo.sh")
        (root / "scripts" / "install-deps.sh").write_text("exit 0\n")
        stubs = root / "stubs"
        stubs.mkdir()
        (stubs / "cmake").write_text("#!/bin/sh\nexit 0\n")
        (stubs / "cmake").chmod(0o755)
        program = root / "build" / "programs" / "demo_openvr"
        program.parent.mkdir(parents=True)
        program.write_text(STAND_IN)
        program.chmod(0o755)
        marks = root / "marks"
        marks.mkdir()

        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "PROGRAM")}
        env["PATH"] = f"{stubs}:{env.get('PATH', '/usr/bin:/bin')}"
        env["MARKS"] = str(marks)
        env["VELL_HMD_DUMP"] = str(root / "eyes")
        pid, terminal = pty.fork()
        if pid == 0:
            os.execve("/bin/bash", ["bash", str(root / "scripts" / "run-demo.sh")], env)
        output = b""
        try:
            if not wait_for(marks / "started", 60):
                print("FAIL: the stand-in program never started")
                return 1
            os.write(terminal, b"\x03")  # Ctrl-C, as typed
            stopped = wait_for(marks / "stopped", 10)
            end = time.monotonic() + 10
            status = None
            while time.monotonic() < end and status is None:
                done, raw = os.waitpid(pid, os.WNOHANG)
                status = raw if done else None
                try:
                    output += os.read(terminal, 65536)
                except OSError:
                    pass
                time.sleep(0.05)
        finally:
            if status is None:
                os.killpg(pid, signal.SIGKILL)
                os.waitpid(pid, 0)
        said = (marks / "stopped").read_text().strip() if (marks / "stopped").exists() else "nothing"
        if not stopped or said != "interrupted":
            print(f"FAIL: Ctrl-C did not reach the program (it said: {said})\n{output.decode(errors='replace')}")
            return 1
        if status is None:
            print(f"FAIL: the script did not end after the program did\n{output.decode(errors='replace')}")
            return 1
        print("ok: Ctrl-C reached the program and the script ended")
        return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
