#!/usr/bin/env python3
"""kwo-host import on model files made to break the reader (make_hostile.py):
each ends with status 1 and a message that says what happened, within the
time and memory the reader is given, and leaves the disk as it was; a stop
during a long read ends it at once.

    hostile_test.py KWO_HOST [unittest names...]
    hostile_test.py --wine KWO_HOST.EXE [unittest names...]

Under Wine the cases it can do: no peak memory (the reader is Wine's
process, not a child to wait for), no signals, and Wine's start-up in the time.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import make_hostile  # noqa: E402

KWO_HOST = ""
WINE_ARG = len(sys.argv) > 1 and sys.argv[1] == "--wine"
WINE = WINE_ARG
MEMORY = 1 << 30  # --memory 1G
TIMEOUT = 20.0    # --timeout 20
# In the sanitizers' build their allocator watches the reader's resident
# size a few times a second, so it can pass the limit by what a moment
# allocates; and their reports come before kwo-host's own line.
SANITIZED = os.environ.get("KWO_SANITIZED") == "1"
OVERSHOOT = (256 if SANITIZED else 64) << 20

CRASHED = (r"assimp crashed reading {} \((segmentation fault|a fault the sanitizers report above"
           r"|access violation|stack overflow|it ended without its records)\)")
TOO_MUCH = r"assimp needs more than 1 GiB to read {} \(give it more with --memory\)"
STATED = r"cannot import {}: its header states "
PLY_ENDS = r"cannot import {}: the PLY file is malformed: "

# Fixture, what kwo-host says (the file's name goes in for {}), or None where
# the read succeeds within the limits (the reader's stack is large enough).
CASES = [
    ("mtl_map_first.obj", CRASHED),
    ("self_instance.dae", CRASHED),
    ("huge_stride.dae", CRASHED),
    ("deep_nodes.dae", None),
    ("node_chain.gltf", None),
    ("float_in_p.dae", TOO_MUCH),
    ("child_twice.gltf", TOO_MUCH),
    ("many_faces.off", STATED + r"3 vertices and 1,000,000,000 faces, which take at least "
                                r"2,000,000,017 bytes; the file has 29 bytes after its header"),
    ("huge_chunk.glb", STATED + r"a chunk of 4,294,967,280 bytes at byte 12, which take at "
                                r"least 4,294,967,300 bytes; the file has 48 bytes"),
    # The PLY reader reads what a count states row by row: the file's end ends it.
    ("many_rows.ply", PLY_ENDS + r"the data ends early$"),
    ("many_rows_text.ply", PLY_ENDS + r"the data ends early or holds a word that is no number$"),
    ("many_triangles.stl", STATED + r"100,000,000 triangles, which take at least "
                                    r"5,000,000,084 bytes; the file has 134 bytes"),
]

EXISTING = b"an output that was here before\n"


def last_line(said):
    """kwo-host's own line: in the sanitizers' build, what they report comes
    first, and under Wine its report of the fault."""
    if not SANITIZED and not WINE:
        assert said.count("\n") == 1, said
    return said.splitlines()[-1] if said else ""


def snapshot(folder):
    """Every entry under the folder with its bytes."""
    seen = {}
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(root, name)
            if os.path.isfile(path):
                with open(path, "rb") as f:
                    seen[os.path.relpath(path, folder)] = f.read()
            else:
                seen[os.path.relpath(path, folder)] = None
    return seen


class HostileCase(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="kwo-hostile-")
        self.tmp = os.path.join(self.dir, "tmp")
        os.mkdir(self.tmp)
        make_hostile.write_all(self.dir)
        with open(os.path.join(self.dir, "out.asc"), "wb") as f:
            f.write(EXISTING)

    def tearDown(self):
        shutil.rmtree(self.dir)

    def start(self, *args):
        env = dict(os.environ, TMPDIR=self.tmp)
        # Into files, not pipes: the Wine server holds on to a pipe.
        out = tempfile.TemporaryFile()
        child = subprocess.Popen([*(["wine"] if WINE else []), KWO_HOST, *args], stdout=out,
                                 stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                 cwd=self.dir, env=env if not WINE else os.environ)
        child.out = out
        return child

    def finish(self, child):
        """Status, output, seconds taken and the peak resident size of any one
        process it ran (kwo-host or its child), in bytes (0 under Wine)."""
        started = time.monotonic()
        _, status, usage = os.wait4(child.pid, 0)
        child.returncode = os.waitstatus_to_exitcode(status)
        child.out.seek(0)
        said = child.out.read().replace(b"\r\n", b"\n").decode(errors="replace")
        child.out.close()
        peak = 0 if WINE else usage.ru_maxrss * 1024
        return child.returncode, said, time.monotonic() - started, peak


class HostileFilesTest(HostileCase):
    def test_each_ends_in_a_message_within_the_limits_and_changes_nothing(self):
        for name, expected in CASES:
            with self.subTest(name):
                before = snapshot(self.dir)
                began = time.monotonic()
                status, said, _, peak = self.finish(self.start(
                    "import", name, "-o", "out.asc", "--memory", "1G", "--timeout",
                    str(TIMEOUT)))
                took = time.monotonic() - began
                self.assertLess(took, TIMEOUT + (10 if WINE else 2), said)
                self.assertLess(peak, MEMORY + OVERSHOOT, f"{peak >> 20} MB at the peak")
                if expected is None:
                    self.assertEqual(status, 0, said)
                    self.assertIn("1 mesh, 1 triangle", said)
                    continue
                self.assertEqual(status, 1, said)
                self.assertRegex(last_line(said), "^kwo-host: " + expected.format(re.escape(name)))
                self.assertEqual(snapshot(self.dir), before)

    def test_render_of_a_crashing_file_leaves_no_staging_folder(self):
        status, said, _, _ = self.finish(self.start(
            "render", "--model", "mtl_map_first.obj", "--frames", "1", "--out", "x.png"))
        self.assertEqual(status, 1, said)
        self.assertRegex(last_line(said), CRASHED.format("mtl_map_first.obj"))
        if not WINE:  # Wine's staging folder is in its prefix
            self.assertEqual(os.listdir(self.tmp), [])
        self.assertFalse(os.path.exists(os.path.join(self.dir, "x.png")))

    def test_control_characters_from_a_file_are_not_printed(self):
        # assimp quotes the file's first word back in its message.
        with open(os.path.join(self.dir, "escape.obj"), "w") as f:
            f.write("\x1b]0;owned\x07\x1b[2J v 0 0 0\n")
        with open(os.path.join(self.dir, "bell\x07.stl"), "w") as f:
            f.write("")
        for name in ("escape.obj",) + (() if WINE else ("bell\x07.stl",)):
            with self.subTest(name):
                status, said, _, _ = self.finish(self.start("import", name))
                self.assertEqual(status, 1, said)
                self.assertIsNone(re.search(r"[\x00-\x08\x0b-\x1f\x7f]", said), repr(said))


class SlowReadTest(HostileCase):
    """A read that takes seconds: a limit or a stop ends it where it is."""

    def setUp(self):
        super().setUp()
        make_hostile.write_slow(os.path.join(self.dir, "slow.obj"), 1000)

    def wait_for_the_reader(self, child):
        children = f"/proc/{child.pid}/task/{child.pid}/children"
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            with open(children) as f:
                if f.read().strip():
                    return
            time.sleep(0.01)
        self.fail("no reader was started")

    @unittest.skipIf(WINE_ARG, "signals to wine are not Windows's Ctrl-C")
    def test_a_stop_ends_the_read_within_a_second(self):
        for stop in (signal.SIGINT, signal.SIGTERM):
            with self.subTest(signal.Signals(stop).name):
                before = snapshot(self.dir)
                child = self.start("import", "slow.obj", "-o", "out.asc")
                self.wait_for_the_reader(child)
                time.sleep(0.2)
                child.send_signal(stop)
                status, said, took, _ = self.finish(child)
                self.assertLess(took, 1.0)
                self.assertEqual(status, 130, said)
                self.assertIn("kwo-host: interrupted", said)
                self.assertEqual(snapshot(self.dir), before)

    def test_the_time_limit_ends_the_read(self):
        before = snapshot(self.dir)
        began = time.monotonic()
        status, said, _, _ = self.finish(
            self.start("import", "slow.obj", "-o", "out.asc", "--timeout", "0.3"))
        self.assertLess(time.monotonic() - began, 6 if WINE else 1.5)
        self.assertEqual(status, 1, said)
        self.assertRegex(said, r"^kwo-host: assimp took longer than 0.3 s reading slow.obj "
                               r"\(give it more with --timeout\)\n$")
        self.assertEqual(snapshot(self.dir), before)


def main():
    global KWO_HOST, WINE
    args = sys.argv[1:]
    WINE = WINE_ARG
    if WINE:
        args = args[1:]
    if not args:
        sys.exit(__doc__)
    KWO_HOST = os.path.abspath(args[0])
    unittest.main(argv=[sys.argv[0], *args[1:]], verbosity=2)


if __name__ == "__main__":
    main()
