"""A Windows tool writes the same bytes to standard output as to a file:
Windows starts standard output in text mode, which would turn every "\\n"
byte of a song into "\\r\\n".

usage: tool_stdout.py EMULATOR SONGC SONG_TEXT WORKDIR
"""
import os
import subprocess
import sys

emulator, songc, text, workdir = sys.argv[1:5]
os.makedirs(workdir, exist_ok=True)
to_file = os.path.join(workdir, "song.bin")
subprocess.run([emulator, songc, text, "-o", to_file], check=True, stdin=subprocess.DEVNULL)
piped = subprocess.run([emulator, songc, text, "-o", "-"], check=True, stdin=subprocess.DEVNULL,
                       stdout=subprocess.PIPE).stdout
with open(to_file, "rb") as f:
    written = f.read()
if b"\n" not in written:
    sys.exit("FAIL: the song has no newline byte, so this shows nothing")
if piped != written:
    sys.exit(f"FAIL: standard output carried {len(piped)} bytes, the file {len(written)}")
newlines = written.count(b"\n")
print(f"PASS: {len(written)} bytes alike, {newlines} of them newline bytes")
