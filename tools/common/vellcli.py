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


def import_needing_numpy(*names):
    """The modules `names`, which need numpy: a Python without it is a
    failure that says where numpy is, not a traceback."""
    import importlib
    try:
        return [importlib.import_module(name) for name in names]
    except ModuleNotFoundError as missing:
        if missing.name != "numpy":
            raise
        raise Failure(f"{sys.executable} has no numpy: run the tool with /usr/bin/python3 "
                      "(Debian's python3-numpy)") from None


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


def same_file(a, b):
    """Whether two paths are one file however they are spelled: the same
    file (device and inode; a link is the file it names) where both exist,
    else the same absolute, normal path. "-" is only itself."""
    if a == "-" or b == "-":
        return a == b
    try:
        return os.path.samefile(a, b)
    except OSError:
        # one is not made yet; "sub/../x" whose "sub" is missing is "x"
        return os.path.normpath(os.path.realpath(os.path.abspath(a))) == \
            os.path.normpath(os.path.realpath(os.path.abspath(b)))


def outputs_apart(paths, inputs=()):
    """The usage mistake when one file (or standard output, "-") is named
    for two outputs, where one would silently replace the other, or when an
    output is one of the `inputs`, which it would replace; None when every
    output has a place of its own. Empty paths are not asked for; input "-"
    is standard input."""
    for i, path in enumerate(paths):
        if not path:
            continue
        for earlier in paths[:i]:
            if earlier and same_file(path, earlier):
                if path == "-":
                    return "only one output can be standard output"
                return f"{path} is named for two outputs" + ("" if path == earlier else f" (as {earlier} too)")
        for source in inputs:
            if source and source != "-" and path != "-" and same_file(source, path):
                return f"{path} is both an input and an output: writing it would replace what is read"
    return None


_UNFINISHED = ".unfinished-"


def _temporary_name(path):
    """"NAME.unfinished-<pid>-0.tmp" beside `path`: a name a user recognises
    should a kill leave it, which no other live process can own."""
    folder, name = os.path.split(os.path.abspath(path))
    return os.path.join(folder, f"{name}{_UNFINISHED}{os.getpid()}-0.tmp")


def _process_runs(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except OSError:
        pass
    return True


def remove_leftovers(path, prog):
    """Removes the temporary files that killed runs into `path` left beside
    it (their process no longer runs), saying so for each."""
    folder, name = os.path.split(path)
    start = name + _UNFINISHED
    try:
        entries = os.listdir(folder or ".")
    except OSError:
        return
    for entry in entries:
        owner = re.fullmatch(r"(\d{1,10})-\d+.*", entry[len(start):]) if entry.startswith(start) else None
        if not owner or int(owner.group(1)) == os.getpid() or _process_runs(int(owner.group(1))):
            continue
        leftover = os.path.join(folder, entry)
        try:
            if os.path.isfile(leftover) and not os.path.islink(leftover):
                os.unlink(leftover)
                print(f"{prog}: removed {leftover}, which a run that was killed left unfinished", file=sys.stderr)
        except OSError:
            pass


def write_outputs(outputs, prog="", inputs=()):
    """Writes [(path, bytes)] ("-" is standard output; None or "" skipped):
    every regular file is made under a temporary name beside its target
    first, and all are renamed only when all were written. A link is
    followed, so the file it names is replaced and the link stays; what is
    no regular file (a device, a pipe) is written in place."""
    mistake = outputs_apart([path for path, _ in outputs], inputs)
    if mistake:
        raise Failure(mistake)
    made, opened = [], []
    try:
        for path, data in outputs:
            if not path or path == "-":
                continue
            target = os.path.realpath(path)
            if os.path.isdir(target):
                raise Failure(f"cannot write {path}: it is a folder")
            if os.path.exists(target) and not os.path.isfile(target):
                # /dev/null, /dev/full, a FIFO: a rename would replace it
                try:
                    opened.append((os.open(target, os.O_WRONLY), data, path))
                except OSError as error:
                    raise Failure(f"cannot write {path}: {error.strerror}") from None
                continue
            remove_leftovers(target, prog)
            temporary = _temporary_name(target)
            # Listed before it exists: a stop as the open returns must find it.
            made.append((temporary, target))
            try:
                fd = os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o666)
            except OSError as error:
                made.pop()
                raise Failure(f"cannot write {path}: {error.strerror}") from None
            try:
                if os.path.exists(target):
                    os.chmod(temporary, os.stat(target).st_mode & 0o7777)
                _write_fd(fd, data, path)
            finally:
                os.close(fd)
        for path, data in outputs:
            if path == "-":
                _write_fd(1, data, "standard output")
        for fd, data, path in opened:
            _write_fd(fd, data, path)
        for temporary, target in made:
            os.replace(temporary, target)
        made = []
    finally:
        for fd, _, _ in opened:
            os.close(fd)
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


class _EndingSignal(BaseException):
    """A signal that ends the run as that signal: the outputs' temporary
    files go on the way out, then the process ends by the signal itself."""

    def __init__(self, number):
        super().__init__(number)
        self.number = number


def _end_by(number, _frame):
    raise _EndingSignal(number)


_ENDING_SIGNALS = [getattr(signal, name) for name in
                   ("SIGHUP", "SIGQUIT", "SIGALRM", "SIGUSR1", "SIGUSR2", "SIGXCPU", "SIGXFSZ", "SIGVTALRM",
                    "SIGPROF") if hasattr(signal, name)]


def run(prog, main, argv):
    """Runs main(argv) as the top level: failures and stray exceptions become
    a message and exit code 1, SIGINT and SIGTERM exit code 130; the other
    signals that end a process remove the temporary files and then end it
    as they do."""
    signal.signal(signal.SIGTERM, signal.default_int_handler)
    for number in _ENDING_SIGNALS:
        signal.signal(number, _end_by)
    try:
        return _run(prog, main, argv)
    except _EndingSignal as ending:
        signal.signal(ending.number, signal.SIG_DFL)
        os.kill(os.getpid(), ending.number)
        return 128 + ending.number


def _run(prog, main, argv):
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
