#!/usr/bin/python3
"""Writes the embedded song.

  songgen.py --text data/song.txt --offsets-file BUILD/generated/bank/bank_offsets.txt
                                      the song text the build compiles
  songgen.py --binary OUT --offsets-file bank_offsets.txt
                                      the loadable bytes, for checking

With --offsets-file (bankc's NAME=OFFSET lines) granular headers carry each
wave's offset in that bank; without it they name the wave ("bank voice"),
which only a compiler that resolves bank names accepts.
"""
import argparse
import sys

import song
from songmodel import song_text


def read_offsets(path):
    offsets = {}
    with open(path) as lines:
        for line in lines:
            line = line.strip()
            if line and not line.startswith("#"):
                name, value = line.split("=")
                offsets[name.strip()] = int(value, 0)
    return offsets


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--text", help="write the song text here")
    parser.add_argument("--binary", help="write the loadable song bytes here")
    parser.add_argument("--offsets-file", help="bank wave offsets, NAME=OFFSET per line")
    args = parser.parse_args(argv[1:])
    if not args.text and not args.binary:
        parser.error("give --text or --binary")
    offsets = read_offsets(args.offsets_file) if args.offsets_file else None
    if args.binary and offsets is None:
        parser.error("--binary needs --offsets-file")
    built = song.build()
    if args.text:
        text = song_text(built, song.COMMENTS, wave_names=offsets is None, offsets=offsets)
        with open(args.text, "w") as out:
            out.write(text)
    if args.binary:
        data = built.to_bytes(offsets)
        with open(args.binary, "wb") as out:
            out.write(data)
        print(f"songgen: {len(data)} bytes", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
