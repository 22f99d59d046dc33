"""The command-line conventions of the Python tools, the same as the C++
tools': --help and --version, "--opt=value", exit codes 0 done, 1 failure
with a message, 2 usage error (one usage line and a hint to --help), 130
interrupted, "-" for standard output, and outputs that appear only when the
whole run succeeded.
"""
import argparse
import os
import re
import signal
import sys

EXIT_DONE, EXIT_FAILED, EXIT_USAGE, EXIT_INTERRUPTED = 0, 1, 2, 130

_ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


def version():
    """The project's version, from the one place CMake keeps it."""
    with open(os.path.join(_ROOT, "CMakeLists.txt")) as f:
        found = re.search(r"project\(\s*vell\s+VERSION\s+([0-9.]+)", f.read())
    return found.group(1) if found else "unknown"


class Failure(Exception):
    """A run that failed for a reason the message gives; exit code 1."""


class ArgumentParser(argparse.ArgumentParser):
    def __init__(self, prog, **kwargs):
        kwargs.setdefault("formatter_class", argparse.RawDescriptionHelpFormatter)
        epilog = kwargs.pop("epilog", "")
        line = f"{prog} (Vell) {version()}"
        super().__init__(prog=prog, epilog=(epilog + "\n\n" if epilog else "") + line, **kwargs)
        self.add_argument("--version", action="version", version=line, help="show the version")

    def error(self, message):
        usage = self.format_usage().strip().splitlines()
        sys.stderr.write(f"{self.prog}: {message}\n{' '.join(p.strip() for p in usage)}\n"
                         f"Try '{self.prog} --help' for more information.\n")
        sys.exit(EXIT_USAGE)


def _write_fd(fd, data, name):
    view = memoryview(data)
    while view:
        try:
            done = os.write(fd, view)
        except OSError as error:
            raise Failure(f"cannot write {name}: {error.strerror}") from None
        view = view[done:]


def write_outputs(outputs):
    """Writes [(path, bytes)] ("-" is standard output; None or "" skipped):
    every file is made under a temporary name beside its target first, and
    all are renamed only when all were written."""
    if sum(path == "-" for path, _ in outputs) > 1:
        raise Failure("only one output can be standard output")
    made = []
    try:
        for path, data in outputs:
            if not path or path == "-":
                continue
            if os.path.isdir(path):
                raise Failure(f"cannot write {path}: it is a folder")
            folder, name = os.path.split(os.path.abspath(path))
            temporary = os.path.join(folder, f".{name}.{os.getpid()}.tmp")
            try:
                fd = os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o666)
            except OSError as error:
                raise Failure(f"cannot write {path}: {error.strerror}") from None
            made.append((temporary, path))
            try:
                _write_fd(fd, data, path)
            finally:
                os.close(fd)
        for path, data in outputs:
            if path == "-":
                _write_fd(1, data, "standard output")
        for temporary, path in made:
            os.replace(temporary, path)
        made = []
    finally:
        for temporary, _ in made:
            try:
                os.unlink(temporary)
            except OSError:
                pass


def run(prog, main, argv):
    """Runs main(argv) as the top level: failures and stray exceptions become
    a message and exit code 1, SIGINT and SIGTERM exit code 130."""
    signal.signal(signal.SIGTERM, signal.default_int_handler)
    try:
        return main(argv)
    except KeyboardInterrupt:
        return EXIT_INTERRUPTED
    except Failure as failure:
        print(f"{prog}: {failure}", file=sys.stderr)
        return EXIT_FAILED
    except Exception as error:  # the top level reports; it never ends on a traceback
        print(f"{prog}: unexpected failure: {type(error).__name__}: {error}", file=sys.stderr)
        return EXIT_FAILED
