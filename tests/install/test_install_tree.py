"""The installed tree, as `cmake --install` makes it and a user runs it.

One install into a scratch folder (DESTDIR, prefix /usr, as the Debian
package lays it out) for all checks: what is where, nothing outside the
prefix and no active runtime chosen, the programs on the installed runtime's
manifest, each command's --help and --version, an installed showcapture's
picture against the build tree's, and the desktop entries, AppStream file,
icons, manual pages and completions through their own validators.

Run by ctest with VELL_BUILD (the build folder), CMAKE, VELL_VERSION,
VELL_COMMANDS and VELL_PROGRAMS (comma-separated), VELL_BINDIR, VELL_LIBDIR,
VELL_DATADIR and VELL_MANDIR (GNUInstallDirs' folders) and
VELL_BUILD_SHOWCAPTURE (the build tree's showcapture).
"""
import json
import os
import shutil
import struct
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

ENV = os.environ
VERSION = ENV["VELL_VERSION"]
COMMANDS = ENV["VELL_COMMANDS"].split(",")
PROGRAMS = ENV["VELL_PROGRAMS"].split(",")
PREFIX = "/usr"
ICON_SIZES = [16, 24, 32, 48, 64, 128, 256]
APP_ID = "org.vell.Vell"


def run(command, env=None, timeout=300):
    return subprocess.run(command, capture_output=True, text=True, env=env, timeout=timeout)


def on_display(command):
    """The command on the test run's display, or on a virtual one of its own."""
    return command if ENV.get("DISPLAY") else ["xvfb-run", "-a", "-s", "-screen 0 640x480x24"] + command


class InstalledTree(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="vell-install-")
        cls.stage = os.path.join(cls.scratch, "stage")
        done = run([ENV["CMAKE"], "--install", ENV["VELL_BUILD"], "--prefix", PREFIX],
                   env=dict(ENV, DESTDIR=cls.stage))
        if done.returncode != 0:
            raise AssertionError(f"cmake --install failed:\n{done.stdout}\n{done.stderr}")
        cls.root = cls.stage + PREFIX
        cls.manifest = cls.path(ENV["VELL_DATADIR"], "openxr", "1", "vell-openxr-runtime.json")
        cls.library = cls.path(ENV["VELL_LIBDIR"], "vell", "openxr", "libvell-openxr-runtime.so")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    @classmethod
    def path(cls, *parts):
        return os.path.join(cls.root, *parts)

    def installed(self):
        """Every file installed, relative to the staging folder."""
        return sorted(os.path.relpath(os.path.join(folder, name), self.stage)
                      for folder, _, names in os.walk(self.stage) for name in names)

    def command(self, name):
        return self.path(ENV["VELL_BINDIR"], name)

    # What is where.

    def test_every_command_in_bin_and_nothing_outside_the_prefix(self):
        for name in COMMANDS:
            with self.subTest(name):
                self.assertTrue(os.access(self.command(name), os.X_OK), name)
        outside = [f for f in self.installed() if not ("/" + f).startswith(PREFIX + "/")]
        self.assertEqual(outside, [])
        # The install offers the simulated runtime; choosing it is the user's.
        self.assertEqual([f for f in self.installed() if "active_runtime" in f], [])

    def test_manifest_names_the_installed_library_relative_to_itself(self):
        with open(self.manifest) as f:
            runtime = json.load(f)["runtime"]
        library_path = runtime["library_path"]
        self.assertFalse(os.path.isabs(library_path), library_path)
        resolved = os.path.normpath(os.path.join(os.path.dirname(self.manifest), library_path))
        self.assertEqual(resolved, self.library)
        self.assertTrue(os.path.isfile(self.library))

    # Running from the installed tree.

    def show_environment(self, eyes):
        return dict(ENV, XR_RUNTIME_JSON=self.manifest, VELL_HMD_EYE="64x64", VELL_HMD_PREVIEW="0",
                    VELL_HMD_EXIT_AFTER="12", VELL_HMD_DUMP=eyes, VELL_HMD_DUMP_EVERY="6", VELL_AUDIO="null",
                    VELL_ERROR_BOX="0")

    def test_programs_run_on_the_installed_runtime(self):
        for name in PROGRAMS:
            with self.subTest(name), tempfile.TemporaryDirectory() as eyes:
                done = run(on_display([self.command(name)]), env=self.show_environment(eyes))
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertIn("hmd: 12 frames submitted", done.stderr)
                self.assertTrue(os.path.getsize(os.path.join(eyes, "frame-000006-left.png")) > 0)
                if name == "demo_openxr":
                    self.assertIn('runtime "Vell simulated headset"', done.stderr)

    def test_demo_openxr_needs_the_installed_library(self):
        # Without the installed library the manifest leads nowhere: the
        # loader took the runtime from the installed tree, not the build's.
        moved = self.library + ".away"
        os.rename(self.library, moved)
        try:
            with tempfile.TemporaryDirectory() as eyes:
                done = run(on_display([self.command("demo_openxr")]), env=self.show_environment(eyes))
        finally:
            os.rename(moved, self.library)
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertIn("Error creating VR!", done.stderr)

    def test_demo_openxr_on_the_manifest_linked_as_the_active_runtime(self):
        # As the README has a user choose it: a link to the installed
        # manifest as the user's active runtime, no XR_RUNTIME_JSON.
        with tempfile.TemporaryDirectory() as config, tempfile.TemporaryDirectory() as eyes:
            os.makedirs(os.path.join(config, "openxr", "1"))
            os.symlink(self.manifest, os.path.join(config, "openxr", "1", "active_runtime.json"))
            env = self.show_environment(eyes)
            del env["XR_RUNTIME_JSON"]
            env.update(XDG_CONFIG_HOME=config, XDG_CONFIG_DIRS=config)
            done = run(on_display([self.command("demo_openxr")]), env=env)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn('runtime "Vell simulated headset"', done.stderr)

    def test_help_and_version_of_every_command(self):
        for name in COMMANDS:
            with self.subTest(name):
                done = run([self.command(name), "--help"])
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertTrue(done.stdout.startswith(f"Usage: {name} "), done.stdout)
                done = run([self.command(name), "--version"])
                self.assertEqual((done.returncode, done.stdout), (0, f"{name} (Vell) {VERSION}\n"))

    def test_installed_showcapture_draws_the_build_trees_picture(self):
        pictures = []
        for showcapture in (self.command("showcapture"), ENV["VELL_BUILD_SHOWCAPTURE"]):
            done = subprocess.run([showcapture, "--time", "61", "--size", "96x64", "-q", "-o", "-"],
                                  capture_output=True, timeout=300)
            self.assertEqual(done.returncode, 0, done.stderr)
            pictures.append(done.stdout)
        self.assertTrue(pictures[0].startswith(b"\x89PNG"))
        self.assertEqual(pictures[0], pictures[1])

    # The desktop's view of it.

    def desktop_entries(self):
        folder = self.path(ENV["VELL_DATADIR"], "applications")
        return {name: os.path.join(folder, name) for name in os.listdir(folder)}

    def test_desktop_entries_validate_and_start_installed_programs(self):
        entries = self.desktop_entries()
        self.assertIn(APP_ID + ".desktop", entries)
        for name, entry in entries.items():
            with self.subTest(name):
                done = run(["desktop-file-validate", entry])
                self.assertEqual((done.returncode, done.stdout + done.stderr), (0, ""))
                with open(entry) as f:
                    keys = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
                self.assertIn(keys["Exec"].split()[0], PROGRAMS)
                self.assertEqual(keys["Icon"], APP_ID)
        with open(entries[APP_ID + ".desktop"]) as f:
            categories = next(line for line in f if line.startswith("Categories=")).strip().split("=")[1]
        # Headset launchers list the entries with their VR category.
        self.assertIn("X-WiVRn-VR", categories.split(";"))
        self.assertIn("AudioVideo", categories.split(";"))

    def test_appstream_metadata_validates_and_names_what_is_installed(self):
        metainfo = self.path(ENV["VELL_DATADIR"], "metainfo", APP_ID + ".metainfo.xml")
        done = run(["appstreamcli", "validate", "--no-net", metainfo])
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        component = ElementTree.parse(metainfo).getroot()
        self.assertEqual(component.findtext("id"), APP_ID)
        self.assertEqual(sorted(e.text for e in component.iter("launchable")), sorted(self.desktop_entries()))
        self.assertEqual([r.get("version") for r in component.iter("release")], [VERSION])
        for binary in component.iter("binary"):
            self.assertIn(binary.text, COMMANDS)

    def test_icons_at_every_size(self):
        for size in ICON_SIZES:
            with self.subTest(size):
                icon = self.path(ENV["VELL_DATADIR"], "icons", "hicolor", f"{size}x{size}", "apps", APP_ID + ".png")
                with open(icon, "rb") as f:
                    header = f.read(24)
                self.assertEqual(header[:8], b"\x89PNG\r\n\x1a\n")
                self.assertEqual(struct.unpack(">II", header[16:24]), (size, size))

    def test_manual_pages_render_for_every_command(self):
        for name in COMMANDS:
            with self.subTest(name):
                page = self.path(ENV["VELL_MANDIR"], "man1", name + ".1.gz")
                done = run(["man", "--warnings", "-l", page], env=dict(ENV, MANWIDTH="100", MAN_KEEP_FORMATTING=""))
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(done.stderr, "")
                text = done.stdout
                self.assertRegex(text, rf"NAME\n\s+{name} - \S")
                self.assertRegex(text, rf"SYNOPSIS\n\s+{name} ")
                self.assertIn(f"{name} (Vell) {VERSION}", text)
                if name in PROGRAMS:
                    # The settings table, setting by setting.
                    self.assertIn("ENVIRONMENT", text)
                    for setting in ("VELL_HMD_EYE=WxH", "VELL_HMD_EXIT_AFTER=N", "VELL_SHOW_FROM=S", "VELL_AUDIO=null"):
                        self.assertIn(setting, text)

    def complete(self, name, words, files=()):
        """What bash completes for the last of `words` on `name`'s command line."""
        completion = self.path(ENV["VELL_DATADIR"], "bash-completion", "completions", name)
        with tempfile.TemporaryDirectory() as folder:
            for file in files:
                open(os.path.join(folder, file), "w").close()
            script = (f'source "{completion}"; COMP_WORDS=({name} {" ".join(words)}); '
                      f'COMP_CWORD=${{#COMP_WORDS[@]}}; COMP_CWORD=$((COMP_CWORD - 1)); '
                      f'"$(complete -p {name} | sed "s/.* -F \\([^ ]*\\) .*/\\1/")"; printf "%s\\n" "${{COMPREPLY[@]}}"')
            done = subprocess.run(["bash", "-c", script], capture_output=True, text=True, cwd=folder)
        self.assertEqual(done.returncode, 0, done.stderr)
        return sorted(filter(None, done.stdout.split("\n")))

    def test_bash_completion_of_options_and_values(self):
        cases = [
            ("showcapture", ["--vi"], [], ["--view"]),
            ("showcapture", ["--view", "b"], [], ["both"]),
            ("showcapture", ["--view", "=", "le"], [], ["left"]),
            ("showcapture", ["--program", "''"], [], ["openvr", "ovr"]),
            ("showcapture", ["--time", "''"], ["a.png"], []),
            ("songc", ["x.txt", "-o", "''"], ["a.song", "b.txt"], ["a.song", "b.txt"]),
            ("songrender", ["--no"], [], ["--no-bank"]),
            ("bankc", ["--test-waves", "--max"], [], ["--max-bytes"]),
            ("demo_openxr", ["--"], [], ["--help", "--version"]),
        ]
        for name, words, files, expected in cases:
            with self.subTest(name=name, words=words):
                self.assertEqual(self.complete(name, words, files), expected)


if __name__ == "__main__":
    unittest.main()
