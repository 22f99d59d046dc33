"""The Python tools' outputs: a stop that lands as the temporary file is
made still takes that file away."""
import os
import sys
import tempfile
import unittest
from unittest import mock

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "common"))
import vellcli  # noqa: E402


class InterruptedOutputs(unittest.TestCase):
    def test_a_stop_as_the_temporary_file_is_made_leaves_nothing(self):
        real_open = os.open

        def open_then_stop(*args, **kwargs):
            # Python runs a signal handler between two steps: here the one
            # right after the file came into being.
            real_open(*args, **kwargs)
            raise KeyboardInterrupt

        with tempfile.TemporaryDirectory() as scratch:
            with mock.patch.object(vellcli.os, "open", open_then_stop), self.assertRaises(KeyboardInterrupt):
                vellcli.write_outputs([(os.path.join(scratch, "song.txt"), b"text")])
            self.assertEqual(os.listdir(scratch), [])

    def test_a_file_in_the_way_of_the_temporary_name_stays(self):
        with tempfile.TemporaryDirectory() as scratch:
            target = os.path.join(scratch, "song.txt")
            in_the_way = os.path.join(scratch, f".song.txt.{os.getpid()}.tmp")
            with open(in_the_way, "wb") as f:
                f.write(b"someone else's")
            with self.assertRaises(vellcli.Failure):
                vellcli.write_outputs([(target, b"text")])
            self.assertEqual(os.listdir(scratch), [os.path.basename(in_the_way)])


if __name__ == "__main__":
    unittest.main()
