#!/usr/bin/python3
"""Writes the embedded song.

  songgen.py --text data/song.txt --offsets-file BUILD/generated/bank/bank_offsets.txt
                                      the song text the build compiles
                                      (--text - writes standard output)
  songgen.py --binary OUT --offsets-file bank_offsets.txt
                                      the loadable bytes, for checking

With --offsets-file (bankc's NAME=OFFSET lines) granular headers carry each
wave's offset in that bank; without it they name the wave ("bank voice"),
which only a compiler that resolves bank names accepts.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import vellcli  # noqa: E402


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
    parser = vellcli.ArgumentParser("songgen", description=__doc__)
    parser.add_argument("--text", help="write the song text here")
    parser.add_argument("--binary", help="write the loadable song bytes here")
    parser.add_argument("--offsets-file", help="bank wave offsets, NAME=OFFSET per line")
    args = parser.parse_args(argv[1:])
    if not args.text and not args.binary:
        parser.error("give --text or --binary")
    if args.binary and not args.offsets_file:
        parser.error("--binary needs --offsets-file")
    mistake = vellcli.outputs_apart([args.text, args.binary], [args.offsets_file])
    if mistake:
        parser.error(mistake)
    try:
        offsets = read_offsets(args.offsets_file) if args.offsets_file else None
    except OSError as error:
        raise vellcli.Failure(f"cannot read {args.offsets_file}: {error.strerror}") from None
    except ValueError:
        raise vellcli.Failure(f"{args.offsets_file}: expected NAME=OFFSET lines") from None
    # After the command line: --help and --version answer on any Python.
    song, songmodel = vellcli.import_needing_numpy("song", "songmodel")
    built = song.build()
    waves = {m.header["wave"] for m in built.machines[1:] if m.type_id == 23}
    missing = sorted(waves - offsets.keys()) if offsets is not None else []
    if missing:
        raise vellcli.Failure(f"{args.offsets_file} has no offset for the wave(s) {', '.join(missing)}"
                              " (bankc --offsets writes NAME=OFFSET lines)")
    text = data = None
    if args.text:
        text = songmodel.song_text(built, song.COMMENTS, wave_names=offsets is None, offsets=offsets).encode()
    if args.binary:
        data = built.to_bytes(offsets)
    vellcli.write_outputs([(args.text, text), (args.binary, data)], "songgen")
    if data is not None:
        print(f"songgen: {len(data)} bytes", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(vellcli.run("songgen", main, sys.argv))
