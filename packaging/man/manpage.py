#!/usr/bin/python3
"""Makes a command's manual page from its --help and --version with help2man,
gzipped as installed pages are kept.

  manpage.py --help2man PATH --command PATH --summary TEXT [--settings README.md] -o PAGE.1.gz

With --settings, the page gains an ENVIRONMENT section made from the
README's settings tables (every Markdown table whose first column is headed
"variable"), so the page lists what the README does and never drifts from it.
"""
import argparse
import gzip
import os
import re
import subprocess
import sys
import tempfile

ENVIRONMENT_INTRO = (
    "The program and the simulated headset runtime read these settings from the environment "
    "when the program starts. An empty value counts as unset; flags take 1, on or yes and "
    "0, off or no; a value that cannot be used is refused with one line on standard error "
    "saying what was expected and what is used instead.")


def table_cells(line):
    """The cells of a Markdown table row; "\\|" is a bar inside a cell."""
    cells = re.split(r"(?<!\\)\|", line.strip())[1:-1]
    return [cell.strip().replace("\\|", "|") for cell in cells]


def settings_tables(readme):
    """[(setting, effect, default or None)] from every settings table."""
    rows = []
    lines = readme.splitlines()
    for i, line in enumerate(lines):
        if not line.startswith("|") or table_cells(line)[:1] != ["variable"]:
            continue
        header = table_cells(line)
        default = header.index("default") if "default" in header else None
        for row in lines[i + 2:]:
            if not row.startswith("|"):
                break
            cells = table_cells(row)
            rows.append((cells[0], cells[1], cells[default] if default is not None else None))
    return rows


def roff(text):
    """Markdown inline text as roff: `code` in bold, links as their text."""
    text = re.sub(r"\[([^\]]+)\]\([^)]*\)", r"\1", text)
    text = text.replace("\\", "\\e").replace("-", "\\-")
    text = re.sub(r"`([^`]*)`", r"\\fB\1\\fR", text)
    # A line starting with a dot or a quote would be read as a request.
    return re.sub(r"^([.'])", r"\\&\1", text)


def environment_section(readme):
    rows = settings_tables(readme)
    if not rows:
        sys.exit("manpage: the README has no settings table (a table whose first column is 'variable')")
    out = ["[ENVIRONMENT]", ENVIRONMENT_INTRO]
    for setting, effect, default in rows:
        out += [".TP", roff(setting), roff(effect) + (f" (default: {roff(default)})" if default else "")]
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--help2man", required=True)
    parser.add_argument("--command", required=True)
    parser.add_argument("--summary", required=True)
    parser.add_argument("--settings")
    parser.add_argument("-o", "--output", required=True)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as work:
        include = os.path.join(work, "include.h2m")
        with open(include, "w") as f:
            if args.settings:
                with open(args.settings) as readme:
                    f.write(environment_section(readme.read()))
            f.write("[SEE ALSO]\nThe README in share/doc/vell under the installation prefix "
                    "(/usr/share/doc/vell from the Debian package) describes the show, its programs and tools.\n")
        page = os.path.join(work, "page.1")
        done = subprocess.run([args.help2man, "--no-info", "--section=1", f"--name={args.summary}",
                               f"--include={include}", f"--output={page}", args.command],
                              capture_output=True, text=True)
        if done.returncode != 0:
            sys.exit(f"manpage: help2man failed for {args.command}:\n{done.stderr.strip()}")
        with open(page, "rb") as f:
            text = f.read()
    os.makedirs(os.path.dirname(os.path.abspath(args.output)), exist_ok=True)
    # No name or time stamp in the gzip header: the same page gives the same file.
    with open(args.output + ".part", "wb") as raw, gzip.GzipFile(filename="", mode="wb", fileobj=raw,
                                                                  compresslevel=9, mtime=0) as packed:
        packed.write(text)
    os.replace(args.output + ".part", args.output)


if __name__ == "__main__":
    main()
