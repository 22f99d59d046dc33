#!/usr/bin/python3
"""Makes a command's bash completion from its --help.

  completion.py COMMAND -o FILE

Options complete by name; an option's value completes as a file name when
its placeholder names one (FILE, OUT, PATH, DIR or a name with an
extension: OUT.wav, BANK.dls), as one of its choices when the help lists
them ("left | right | both | flat"), and not at all otherwise (numbers,
sizes, times). Words that are no option complete as file names.
"""
import argparse
import os
import re
import subprocess
import sys

# "  -o, --out OUT.wav     the WAV file to write", "  --time T   ...", "  -q, --quiet ..."
OPTION_LINE = re.compile(r"^  (?:(-\w), )?(--[\w-]+)(?: (\S+))?(?:\s{2,}(.*))?$")
CHOICES = re.compile(r"^([\w-]+(?: \| [\w-]+)+)\b")


def options(help_text):
    """[(spellings, placeholder or None, choices or None)] in the help's order."""
    found = []
    for line in help_text.splitlines():
        match = OPTION_LINE.match(line)
        if not match:
            continue
        short, long, value, text = match.groups()
        choices = CHOICES.match(text or "")
        found.append(([s for s in (short, long) if s], value,
                      choices.group(1).split(" | ") if value and choices else None))
    return found


def takes_file(placeholder):
    return bool(re.search(r"FILE|OUT|PATH|DIR|\.", placeholder))


def script(name, found):
    function = "_vell_" + re.sub(r"\W", "_", name)
    cases = []
    for spellings, value, choices in found:
        if not value:
            continue
        pattern = "|".join(spellings)
        if choices:
            action = f"COMPREPLY=($(compgen -W '{' '.join(choices)}' -- \"$cur\"))"
        elif takes_file(value):
            action = 'COMPREPLY=($(compgen -f -- "$cur"))'
        else:
            action = "COMPREPLY=()"
        cases.append(f"    {pattern}) {action}; return ;;")
    words = " ".join(s for spellings, _, _ in found for s in spellings)
    return f"""# bash completion for {name}, made from its --help.
{function}() {{
  local cur=${{COMP_WORDS[COMP_CWORD]}} prev=${{COMP_WORDS[COMP_CWORD-1]}}
  # "--opt=value": bash splits the word at the '='.
  if [[ $prev == = && $COMP_CWORD -ge 2 ]]; then
    prev=${{COMP_WORDS[COMP_CWORD-2]}}
  elif [[ $cur == = ]]; then
    cur=""
  fi
  case $prev in
{chr(10).join(cases)}
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W '{words}' -- "$cur"))
  else
    COMPREPLY=($(compgen -f -- "$cur"))
  fi
}}
complete -o filenames -F {function} {name}
"""


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("command")
    parser.add_argument("-o", "--output", required=True)
    args = parser.parse_args()
    done = subprocess.run([args.command, "--help"], capture_output=True, text=True)
    found = options(done.stdout)
    if done.returncode != 0 or not found:
        sys.exit(f"completion: {args.command} --help gave no options (exit {done.returncode})")
    name = os.path.basename(args.command)
    os.makedirs(os.path.dirname(os.path.abspath(args.output)), exist_ok=True)
    with open(args.output + ".part", "w") as f:
        f.write(script(name, found))
    os.replace(args.output + ".part", args.output)


if __name__ == "__main__":
    main()
