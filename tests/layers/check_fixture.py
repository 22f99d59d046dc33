#!/usr/bin/env python3
"""The layer check finds exactly the includes that run back up in a small
tree made for it, and nothing in the includes that are allowed."""
import pathlib
import subprocess
import sys

here = pathlib.Path(__file__).resolve().parent
script = here.parent.parent / "scripts" / "check-layers.py"
run = subprocess.run([sys.executable, str(script), str(here / "fixture")], capture_output=True, text=True)
expected = [
    "platform/window/Window.h:1: includes gpu/Gpu.h, a layer above platform/",
    "platform/window/Window.h:1: includes gpu/Gpu.h: the window layer knows nothing of the GPU layer",
    "render/RunsUp.cpp:1: includes scene/Scene.h, a layer above render/",
    "synth/Pure.cpp:2: includes platform/os/Files.h: the synthesizer takes only platform/Random.h from the platform",
]
found = run.stdout.splitlines()
if run.returncode != 1 or found != expected:
    print("exit code", run.returncode, "(expected 1)")
    print("found:\n  " + "\n  ".join(found))
    print("expected:\n  " + "\n  ".join(expected))
    sys.exit(1)
print("the layer check found the", len(expected), "includes that run back up")
