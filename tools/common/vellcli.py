"""The command-line conventions of the Python tools, the same as the C++
tools': --help and --version, "--opt=value", an option that takes a value
given once, exit codes 0 done, 1 failure with a message (a standard output
that cannot be written too), 2 usage error (one usage line and a hint to
--help), 130 interrupted, "-" for standard output, and outputs that appear
only when the whole run succeeded.
"""
import argparse
import math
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


class _StoreOnce(argparse._StoreAction):
    """An option's value, which a second one would silently replace."""

    def __call__(self, parser, namespace, values, option_string=None):
        if self.dest in parser.given:
            parser.error(f"{'/'.join(self.option_strings)} given more than once")
        parser.given.add(self.dest)
        super().__call__(parser, namespace, values, option_string)


def number_between(low, high, low_included=True):
    """An argparse type: a finite decimal number from `low` to `high` (above
    `low` when not `low_included`)."""
    def read(text):
        try:
            value = float(text)
        except ValueError:
            value = math.nan
        inside = (value >= low if low_included else value > low) and value <= high
        if not (math.isfinite(value) and inside):
            raise argparse.ArgumentTypeError(
                f"'{text}' is not a number {'from' if low_included else 'above'} {low:g} "
                f"{'to' if low_included else 'up to'} {high:g}")
        return value
    return read


class _HelpFormatter(argparse.RawDescriptionHelpFormatter):
    """The help as the C++ tools print it: "Usage: " heads the usage line."""

    def add_usage(self, usage, actions, groups, prefix=None):
        super().add_usage(usage, actions, groups, "Usage: " if prefix is None else prefix)


class ArgumentParser(argparse.ArgumentParser):
    def __init__(self, prog, **kwargs):
        kwargs.setdefault("formatter_class", _HelpFormatter)
        epilog = kwargs.pop("epilog", "")
        line = f"{prog} (Vell) {version()}"
        super().__init__(prog=prog, epilog=(epilog + "\n\n" if epilog else "") + line, **kwargs)
        self.register("action", None, _StoreOnce)
        self.register("action", "store", _StoreOnce)
        self.given = set()
        self.add_argument("--version", action="version", version=line, help="show the version")

    def parse_known_args(self, args=None, namespace=None):
        self.given = set()
        return super().parse_known_args(args, namespace)

    def _print_message(self, message, file=None):
        # --help and --version are a run's whole output: one that cannot be
        # written fails the run.
        file = file or sys.stderr
        try:
            file.write(message)
            file.flush()
        except OSError as error:
            if file is not sys.stdout:
                raise
            raise Failure(_lost_standard_output(error)) from None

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


def outputs_apart(paths):
    """The usage mistake when one file (or standard output, "-") is named
    for two outputs, where one would silently replace the other; None when
    every output has a place of its own. Empty paths are not asked for."""
    seen = set()
    for path in paths:
        if not path:
            continue
        where = path if path == "-" else os.path.realpath(path)
        if where in seen:
            return "only one output can be standard output" if path == "-" else f"{path} is named for two outputs"
        seen.add(where)
    return None


def write_outputs(outputs):
    """Writes [(path, bytes)] ("-" is standard output; None or "" skipped):
    every file is made under a temporary name beside its target first, and
    all are renamed only when all were written."""
    mistake = outputs_apart([path for path, _ in outputs])
    if mistake:
        raise Failure(mistake)
    made = []
    try:
        for path, data in outputs:
            if not path or path == "-":
                continue
            if os.path.isdir(path):
                raise Failure(f"cannot write {path}: it is a folder")
            folder, name = os.path.split(os.path.abspath(path))
            temporary = os.path.join(folder, f".{name}.{os.getpid()}.tmp")
            # Listed before it exists: a stop as the open returns must find it.
            # The process id in the name keeps it from being anyone else's.
            made.append((temporary, path))
            try:
                fd = os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o666)
            except OSError as error:
                made.pop()
                raise Failure(f"cannot write {path}: {error.strerror}") from None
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


def _lost_standard_output(error):
    """The message for a standard output that failed. Python flushes again as
    it exits; that flush must find nothing to write, or it reports the loss
    a second time and ends with 120."""
    os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
    return f"cannot write standard output: {error.strerror}"


def _finish_standard_output(prog, code):
    """Flushes what was printed (reports): a run whose standard output did
    not take it all failed."""
    try:
        sys.stdout.flush()
        return code
    except OSError as error:
        print(f"{prog}: {_lost_standard_output(error)}", file=sys.stderr)
        return EXIT_FAILED if code == EXIT_DONE else code


def run(prog, main, argv):
    """Runs main(argv) as the top level: failures and stray exceptions become
    a message and exit code 1, SIGINT and SIGTERM exit code 130."""
    signal.signal(signal.SIGTERM, signal.default_int_handler)
    try:
        code = main(argv)
    except SystemExit as done:  # how argparse ends --help, --version and usage errors
        code = done.code if isinstance(done.code, int) else EXIT_DONE if done.code is None else EXIT_FAILED
    except KeyboardInterrupt:
        return EXIT_INTERRUPTED
    except Failure as failure:
        print(f"{prog}: {failure}", file=sys.stderr)
        code = EXIT_FAILED
    except Exception as error:  # the top level reports; it never ends on a traceback
        print(f"{prog}: unexpected failure: {type(error).__name__}: {error}", file=sys.stderr)
        code = EXIT_FAILED
    return _finish_standard_output(prog, code)
