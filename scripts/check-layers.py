#!/usr/bin/env python3
"""Checks that no include runs back up the layers.

The folders, from the programs down to the platform base; a file may include
its own folder and anything below it, never above. tools/, tests/ and bench/
stand beside the programs and may include any layer. A few narrower rules
keep the pure layers pure. Prints each include that breaks a rule and exits
1 when there is one."""
import os
import pathlib
import re
import sys

# Top to bottom. Folders on one row are one layer.
LAYERS = [
    ["programs", "data"],
    ["scene"],
    ["headset"],
    ["device"],
    ["render", "shaders"],
    ["geometry"],
    ["synth"],
    ["simhmd"],
    # The headset runtimes' client interfaces: the sessions above and the
    # simulated runtime that implements them both include them.
    ["hmdapi"],
    ["gpu"],
    ["platform"],
]
# Beside the programs: may include everything.
TOP = {"tools", "tests", "bench"}
# (file prefix, include prefix allowed only if listed, reason)
NARROW = [
    # The pure logic builds and tests without a GPU or a sound card.
    ("synth/", ("platform/",), {"platform/Random.h"}, "the synthesizer takes only platform/Random.h from the platform"),
    ("geometry/", ("platform/",), {"platform/Random.h"}, "geometry takes only platform/Random.h from the platform"),
    ("platform/window/", ("gpu/",), set(), "the window layer knows nothing of the GPU layer"),
]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def layer_of(path):
    top = path.split("/", 1)[0]
    for index, row in enumerate(LAYERS):
        if top in row:
            return index
    return None


def main(root):
    root = pathlib.Path(root)
    problems = []
    files = []
    for folder, subfolders, names in os.walk(root):
        # Build trees and hidden folders hold no sources of ours.
        subfolders[:] = [d for d in subfolders if not d.startswith(("build", "."))]
        files += [pathlib.Path(folder) / n for n in names if n.endswith((".h", ".cpp", ".hpp", ".inl"))]
    for file in sorted(files):
        rel = file.relative_to(root).as_posix()
        here = layer_of(rel)
        if here is None:
            continue
        for number, line in enumerate(file.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = match.group(1)
            there = layer_of(target)
            if there is not None and there < here:
                problems.append(f"{rel}:{number}: includes {target}, a layer above {rel.split('/', 1)[0]}/")
            for prefix, guarded, allowed, reason in NARROW:
                if rel.startswith(prefix) and target.startswith(guarded) and target not in allowed:
                    problems.append(f"{rel}:{number}: includes {target}: {reason}")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent))
