"""The packages cpack makes: the Debian package, checked by lintian and by
what it holds and depends on, and the Linux archive, run from where it is
unpacked. Both carry the project's version in their names.

Run by ctest with VELL_BUILD (the build folder), CPACK, VELL_VERSION,
VELL_COMMANDS (comma-separated) and VELL_DATADIR.
"""
import json
import os
import shutil
import subprocess
import tarfile
import tempfile
import unittest

ENV = os.environ
VERSION = ENV["VELL_VERSION"]
COMMANDS = ENV["VELL_COMMANDS"].split(",")


def run(command, cwd=None):
    return subprocess.run(command, capture_output=True, text=True, cwd=cwd, timeout=600)


class Packages(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="vell-packages-")
        done = run([ENV["CPACK"], "-G", "DEB;TGZ", "--config", os.path.join(ENV["VELL_BUILD"], "CPackConfig.cmake"),
                    "-B", cls.scratch])
        if done.returncode != 0:
            raise AssertionError(f"cpack failed:\n{done.stdout}\n{done.stderr}")
        cls.deb = os.path.join(cls.scratch, f"vell_{VERSION}_amd64.deb")
        cls.archive = os.path.join(cls.scratch, f"vell-{VERSION}-linux-x64.tar.gz")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def deb_field(self, name):
        done = run(["dpkg-deb", "--field", self.deb, name])
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout.strip()

    def test_deb_passes_lintian(self):
        done = run(["lintian", "--fail-on", "error,warning", self.deb])
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertNotRegex(done.stdout, r"(?m)^[EW]: ")

    def test_deb_holds_the_release_and_depends_on_what_it_links(self):
        self.assertEqual((self.deb_field("Package"), self.deb_field("Version")), ("vell", VERSION))
        # Found by dpkg-shlibdeps from the binaries themselves.
        depends = [d.split()[0] for d in self.deb_field("Depends").split(", ")]
        for library in ("libopenxr-loader1", "libvulkan1", "libsdl2-2.0-0", "libgsm1", "libc6"):
            self.assertIn(library, depends)
        done = run(["dpkg-deb", "--contents", self.deb])
        paths = {line.split()[-1] for line in done.stdout.splitlines()}
        for path in ["./usr/share/doc/vell/copyright", "./usr/share/openxr/1/vell-openxr-runtime.json"] + [
                f"./usr/bin/{name}" for name in COMMANDS]:
            self.assertIn(path, paths)
        self.assertEqual([p for p in paths if p.startswith("./etc")], [])

    def test_archive_runs_where_it_is_unpacked(self):
        with tempfile.TemporaryDirectory() as folder:
            with tarfile.open(self.archive) as archive:
                archive.extractall(folder)
            top = os.path.join(folder, f"vell-{VERSION}-linux-x64")
            for name in COMMANDS:
                with self.subTest(name):
                    done = run([os.path.join(top, "bin", name), "--version"])
                    self.assertEqual((done.returncode, done.stdout), (0, f"{name} (Vell) {VERSION}\n"))
            manifest = os.path.join(top, ENV["VELL_DATADIR"], "openxr", "1", "vell-openxr-runtime.json")
            with open(manifest) as f:
                library = json.load(f)["runtime"]["library_path"]
            self.assertTrue(os.path.isfile(os.path.join(os.path.dirname(manifest), library)), library)


if __name__ == "__main__":
    unittest.main()
