#!/usr/bin/env python3
"""Start-up to the first frame, cold and warm.

Each program is started with a headset session that ends after its first
frame (VELL_HMD_EXIT_AFTER=1, 32x32 eyes, no sound), and showcapture draws one
small picture; the wall time of the whole run is mostly start-up, since the
frame and the teardown cost a few milliseconds here. Cold runs start on an
empty cache folder, warm runs on the one a first run filled (compiled shaders
and the driver's pipeline cache). Prints the median of --runs runs each.

  xvfb-run -a bench/gpu/startup_bench.py [--build build] [--runs 5]
"""
import argparse
import os
import pathlib
import statistics
import subprocess
import tempfile
import time


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    build = pathlib.Path(args.build).resolve()
    runtime = build / "simhmd/openxr/vell-openxr-runtime.json"
    commands = {
        "demo_ovr": [str(build / "programs/demo_ovr")],
        "demo_openvr": [str(build / "programs/demo_openvr")],
        "demo_openxr": [str(build / "programs/demo_openxr")],
        "showcapture": [str(build / "tools/showcapture/showcapture"), "-q", "--time", "40", "--size", "64x64",
                        "-o", "{out}"],
    }
    settings = {"VELL_HMD_EYE": "32x32", "VELL_HMD_EXIT_AFTER": "1", "VELL_HMD_PREVIEW": "0", "VELL_HMD_STATS": "0",
                "VELL_AUDIO": "null", "VELL_ERROR_BOX": "0", "XR_RUNTIME_JSON": str(runtime)}
    print(f"{'program':<12} {'cold ms':>9} {'warm ms':>9}  (median of {args.runs})")
    for name, command in commands.items():
        times = {"cold": [], "warm": []}
        with tempfile.TemporaryDirectory() as scratch:
            out = str(pathlib.Path(scratch, "picture.png"))
            argv = [a.format(out=out) for a in command]
            warm_cache = pathlib.Path(scratch, "warm")

            def run(cache):
                env = dict(os.environ, XDG_CACHE_HOME=str(cache), **settings)
                start = time.perf_counter()
                done = subprocess.run(argv, env=env, capture_output=True, timeout=600)
                elapsed = (time.perf_counter() - start) * 1000
                if done.returncode != 0:
                    raise SystemExit(f"{name} failed: {done.stderr.decode(errors='replace')}")
                return elapsed

            run(warm_cache)  # fills the warm cache
            for i in range(args.runs):
                times["cold"].append(run(pathlib.Path(scratch, f"cold-{i}")))
                times["warm"].append(run(warm_cache))
        print(f"{name:<12} {statistics.median(times['cold']):9.0f} {statistics.median(times['warm']):9.0f}")


if __name__ == "__main__":
    main()
