"""The Python tools' outputs: a stop that lands as the temporary file is
made still takes that file away; what is no regular file is written
through, a link stays a link."""
import os
import stat
import sys
import tempfile
import threading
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
            in_the_way = os.path.join(scratch, f"song.txt.unfinished-{os.getpid()}-0.tmp")
            with open(in_the_way, "wb") as f:
                f.write(b"someone else's")
            with self.assertRaises(vellcli.Failure):
                vellcli.write_outputs([(target, b"text")])
            self.assertEqual(os.listdir(scratch), [os.path.basename(in_the_way)])



class WhatIsNoRegularFile(unittest.TestCase):
    def test_a_pipe_and_a_link_are_written_through(self):
        with tempfile.TemporaryDirectory() as scratch:
            pipe, target = os.path.join(scratch, "pipe"), os.path.join(scratch, "target")
            os.mkfifo(pipe)
            os.symlink("target", os.path.join(scratch, "link"))
            os.symlink("later", os.path.join(scratch, "ahead"))
            got = []
            reader = threading.Thread(target=lambda: got.append(open(pipe, "rb").read()), daemon=True)
            reader.start()
            vellcli.write_outputs([(pipe, b"through the pipe"), (os.path.join(scratch, "link"), b"through the link"),
                                   (os.path.join(scratch, "ahead"), b"made")])
            reader.join(5)
            self.assertEqual(got, [b"through the pipe"])
            self.assertTrue(stat.S_ISFIFO(os.lstat(pipe).st_mode))
            for link, name, text in (("link", "target", b"through the link"), ("ahead", "later", b"made")):
                self.assertTrue(os.path.islink(os.path.join(scratch, link)), link)
                with open(os.path.join(scratch, name), "rb") as f:
                    self.assertEqual(f.read(), text, link)
            self.assertEqual(sorted(os.listdir(scratch)), ["ahead", "later", "link", "pipe", "target"])


if __name__ == "__main__":
    unittest.main()
