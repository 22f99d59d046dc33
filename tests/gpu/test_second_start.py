"""A second start compiles no HLSL: each program and showcapture, started
twice on one cache folder, writes its compiled shaders and the driver's
pipeline cache the first time and rewrites no shader the second (every
compilation saves its blob, so a shader compiled again would show as a
newer file), and draws the same pictures from the cache."""
import os
import pathlib
import subprocess
import tempfile
import unittest

RUNS = [
    ("showcapture", [os.environ["SHOWCAPTURE"], "-q", "--time", "40", "--size", "64x64", "-o", "{out}/picture.png"]),
    ("demo_openvr", [os.environ["DEMO_OPENVR"]]),
    ("demo_openxr", [os.environ["DEMO_OPENXR"]]),
]
PROGRAM_SETTINGS = {
    "VELL_HMD_EYE": "32x32",
    "VELL_HMD_EXIT_AFTER": "2",
    "VELL_HMD_PREVIEW": "0",
    "VELL_HMD_STATS": "0",
    "VELL_AUDIO": "null",
    "VELL_ERROR_BOX": "0",
    "XR_RUNTIME_JSON": os.environ["VELL_OPENXR_RUNTIME_JSON"],
}


def cache_files(folder, prefix):
    return {p.name: p.stat().st_mtime_ns for p in pathlib.Path(folder, "vell").glob(prefix + "*.bin")}


class SecondStart(unittest.TestCase):
    def test_a_second_start_compiles_no_hlsl(self):
        for name, command in RUNS:
            with self.subTest(name), tempfile.TemporaryDirectory() as cache, tempfile.TemporaryDirectory() as out:
                env = dict(os.environ, XDG_CACHE_HOME=cache, **PROGRAM_SETTINGS)
                argv = [a.format(out=out) for a in command]

                def start(tag):
                    run = subprocess.run(argv, env=env, capture_output=True, text=True, timeout=240)
                    self.assertEqual(run.returncode, 0, run.stderr)
                    self.assertNotIn("ignoring the cache file", run.stderr)
                    picture = pathlib.Path(out, "picture.png")
                    if picture.exists():
                        picture.rename(pathlib.Path(out, tag + ".png"))

                start("cold")
                shaders = cache_files(cache, "shader-")
                self.assertGreaterEqual(len(shaders), 9, shaders)
                self.assertTrue(cache_files(cache, "pipelines-"), "no driver pipeline cache saved")
                start("warm")
                # The driver's data may be saved again (its order can differ
                # from run to run); a shader blob never is.
                self.assertEqual(cache_files(cache, "shader-"), shaders, "the second start compiled HLSL")
                if name == "showcapture":
                    cold = pathlib.Path(out, "cold.png").read_bytes()
                    self.assertEqual(cold, pathlib.Path(out, "warm.png").read_bytes())


if __name__ == "__main__":
    unittest.main()
