#!/usr/bin/python3
"""Writes the embedded song.

  songgen.py --binary OUT [--offsets NAME=OFFSET ...]   the loadable bytes
"""
import argparse
import sys

import song


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--binary", help="write the loadable song bytes here")
    parser.add_argument("--offsets", nargs="*", default=[],
                        help="bank wave offsets as NAME=OFFSET")
    args = parser.parse_args(argv[1:])
    built = song.build()
    offsets = {}
    for item in args.offsets:
        name, value = item.split("=")
        offsets[name] = int(value, 0)
    if args.binary:
        data = built.to_bytes(offsets)
        with open(args.binary, "wb") as out:
            out.write(data)
        print(f"songgen: {len(data)} bytes", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
