#!/usr/bin/env python3
"""kwo-host import on model files made to break the reader (make_hostile.py):
each ends with status 1 and a message that says what happened, within the
time and memory the import is given (its reader and its own steps), and
leaves the disk as it was; a stop during a long read ends it at once; what
it prints is clean and bounded whatever the file or the name holds.

    hostile_test.py KWO_HOST [unittest names...]
    hostile_test.py --wine KWO_HOST.EXE [unittest names...]

Under Wine the cases it can do: no peak memory (the reader is Wine's
process, not a child to wait for), no signals, and Wine's start-up in the time.
"""

import os
import re
import resource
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

# How a crash shows: the signal, the sanitizers' report, or Windows's exception.
CRASH_NAMES = {"linux": "segmentation fault", "sanitized": "a fault the sanitizers report above"}


def crashed(wine_exception):
    if WINE:
        return r"assimp crashed reading {} \(" + wine_exception + r"\)"
    return (r"assimp crashed reading {} \(" + CRASH_NAMES["sanitized" if SANITIZED else "linux"]
            + r"\)")


TOO_MUCH = (r"assimp needs more than 1 GiB to read {} \(the budget --memory sets; give it more "
            r"with --memory\)")
STATED = r"cannot import {}: its header states "
PLY_ENDS = r"cannot import {}: the PLY file is malformed: "

# Fixture, what kwo-host says (the file's name goes in for {}), or None where
# the read succeeds within the limits (the reader's stack is large enough).
CASES = [
    ("mtl_map_first.obj", crashed("access violation")),
    ("self_instance.dae", crashed("stack overflow")),
    ("huge_stride.dae", crashed("access violation")),
    ("deep_nodes.dae", None),
    ("node_chain.gltf", None),
    ("float_in_p.dae", TOO_MUCH),
    ("huge_in_p.dae", TOO_MUCH),
    ("word_in_p.dae", TOO_MUCH),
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
        self.assertRegex(last_line(said), crashed("access violation").format("mtl_map_first.obj"))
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

    def test_the_time_limit_ends_the_read_neither_before_nor_well_after(self):
        before = snapshot(self.dir)
        began = time.monotonic()
        status, said, _, _ = self.finish(
            self.start("import", "slow.obj", "-o", "out.asc", "--timeout", "0.3"))
        took = time.monotonic() - began
        # The read alone takes seconds; the limit ends it at 0.3 s, and
        # kwo-host's start and end take a moment more.
        self.assertGreaterEqual(took, 0.3)
        self.assertLess(took, 6 if WINE else 1.0)
        self.assertEqual(status, 1, said)
        self.assertRegex(said, r"^kwo-host: assimp took longer than 0.3 s reading slow.obj "
                               r"\(give it more with --timeout\)\n$")
        self.assertEqual(snapshot(self.dir), before)



def vm_peak(pid):
    """The peak resident size the kernel noted for a live process, in bytes."""
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) * 1024
    except OSError:
        pass
    return 0


class BudgetTest(HostileCase):
    """One budget for the whole import: by default it fits the file, so a
    small file whose structure multiplies ends at once and says what the
    budget was; the parent's own steps keep within it too."""

    def test_a_small_file_that_multiplies_ends_at_once_within_the_default(self):
        for name in ("child_twice.gltf", "huge_in_p.dae", "word_in_p.dae", "float_in_p.dae"):
            with self.subTest(name):
                size = os.path.getsize(os.path.join(self.dir, name))
                shown = f"{size / 1000:.2g} KB" if size >= 1000 else f"{size}-byte"
                began = time.monotonic()
                status, said, _, peak = self.finish(self.start("import", name, "-o", "out.asc"))
                took = time.monotonic() - began
                self.assertEqual(status, 1, said)
                self.assertRegex(last_line(said), "^kwo-host: assimp needs more than 512 MiB to "
                                 f"read {re.escape(name)} \\(the budget for a "
                                 f"{re.escape(shown)} file; give it more with --memory\\)$")
                self.assertLess(took, 10 if WINE or SANITIZED else 2, said)
                self.assertLess(peak, (512 << 20) + OVERSHOOT, f"{peak >> 20} MB at the peak")

    def child_peak(self, name, memory):
        """The peak resident size of the reader's child alone, run as kwo-host
        runs it, under the same limits."""
        def limit():
            if not SANITIZED:
                resource.setrlimit(resource.RLIMIT_AS, (memory, memory))
            resource.setrlimit(resource.RLIMIT_STACK, (256 << 20, 256 << 20))
        child = subprocess.Popen([KWO_HOST, "fenced-read", name], cwd=self.dir, preexec_fn=limit,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
        child.returncode = os.waitstatus_to_exitcode(status)
        self.assertEqual(child.returncode, 0, "the reader alone reads it")
        return usage.ru_maxrss * 1024

    @unittest.skipIf(WINE_ARG, "the peaks are Linux's to tell")
    def test_a_mesh_placed_many_times_stays_within_the_budget_in_the_whole_tree(self):
        # 100 000 triangles under 640 nodes: 64 million placed. The sanitizers'
        # own memory takes more than 64 MiB before anything is read.
        memory = (256 if SANITIZED else 64) << 20
        before = snapshot(self.dir)
        began = time.monotonic()
        child = self.start("import", "instanced.gltf", "-o", "out.asc", "--memory",
                           f"{memory >> 20}M", "--timeout", "5", "--faces", "50000")
        parent = 0
        while os.waitid(os.P_PID, child.pid, os.WEXITED | os.WNOHANG | os.WNOWAIT) is None:
            parent = max(parent, vm_peak(child.pid))
            time.sleep(0.002)
        status, said, _, tree = self.finish(child)
        took = time.monotonic() - began
        self.assertEqual(status, 1, said)
        self.assertRegex(last_line(said), r"^kwo-host: cannot import instanced.gltf: its nodes "
                         r"place 64,000,000 triangles in 640 meshes, which need about 1.2 GiB of "
                         rf"memory; the import may use {memory >> 20} MiB \(the budget --memory "
                         r"sets; give it more with --memory\)$")
        self.assertLess(took, 2, said)
        self.assertEqual(snapshot(self.dir), before)
        if SANITIZED:
            return
        reader = self.child_peak("instanced.gltf", memory)
        # The tree's peak is the larger of the two; at no moment do both hold theirs.
        self.assertLess(tree, memory, f"{tree >> 20} MB at the tree's peak")
        self.assertLess(parent + reader, memory,
                        f"kwo-host {parent >> 20} MB and its reader {reader >> 20} MB")


    @unittest.skipIf(WINE_ARG, "a 32-bit kwo-host cannot hold what the budget allows here")
    def test_the_parents_steps_end_at_the_deadline_too(self):
        # With memory enough, placing and simplifying 64 million faces takes
        # some 20 s: the steps look at the time between their pieces.
        before = snapshot(self.dir)
        began = time.monotonic()
        status, said, _, _ = self.finish(self.start(
            "import", "instanced.gltf", "-o", "out.asc", "--memory", "8G", "--timeout", "2",
            "--faces", "50000"))
        took = time.monotonic() - began
        self.assertEqual(status, 1, said)
        self.assertRegex(last_line(said), r"^kwo-host: cannot import instanced.gltf: it takes "
                                          r"longer than 2 s \(give it more with --timeout\)$")
        self.assertGreaterEqual(took, 2)
        self.assertLess(took, 3.5, said)
        self.assertEqual(snapshot(self.dir), before)


class MessagesTest(HostileCase):
    """What kwo-host prints, whatever a file or a name holds: quotes cut to
    about 200 characters, no control character, bytes that are not UTF-8
    shown escaped; a name too long and a write that fails say so."""

    def test_a_bad_number_in_a_large_ascii_stl_gives_one_short_line(self):
        facet = " facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 1 0 0\n" \
                "   vertex 0 1 0\n  endloop\n endfacet\n"
        with open(os.path.join(self.dir, "bad.stl"), "w") as f:
            f.write("solid x\n" + facet.replace("vertex 0 0 0", "vertex 0 0 zz", 1)
                    + facet * 30_000 + "endsolid x\n")
        status, said, _, _ = self.finish(self.start("import", "bad.stl", "-o", "out.asc"))
        self.assertEqual(status, 1, said)
        line = last_line(said)
        self.assertRegex(line, r'^kwo-host: cannot import bad.stl: this STL file cannot be read: '
                               r'.*\(assimp cannot read it: "')
        self.assertIn("\u2026", line)
        quoted = line[line.index('assimp cannot read it: "') + 24:line.rindex('")')]
        self.assertLessEqual(len(quoted), 200, line)

    @unittest.skipUnless(WINE_ARG, "only a 32-bit reader cannot hold the file")
    def test_a_file_larger_than_32_bits_hold_is_too_large_not_cut_short(self):
        # A PLY of 4.4 GB, sparse: its size read modulo 2^32 was 105 MB of
        # zeros, and the import said "the model has no triangles".
        with open(os.path.join(self.dir, "big.ply"), "wb") as f:
            f.write(b"ply\nformat binary_little_endian 1.0\nelement vertex 3\n"
                    b"property float x\nproperty float y\nproperty float z\nelement face 1\n"
                    b"property list uchar int vertex_indices\nend_header\n")
            f.truncate(4_400_000_000)
        status, said, _, _ = self.finish(self.start("import", "big.ply", "-o", "out.asc"))
        self.assertEqual(status, 1, said)
        self.assertRegex(last_line(said), r"^kwo-host: assimp needs more than 1\.5 GiB to read "
                                          r"big\.ply \(the budget for a 4\.4 GB file")
        with open(os.path.join(self.dir, "out.asc"), "rb") as f:
            self.assertEqual(f.read(), EXISTING)

    @unittest.skipIf(WINE_ARG, "Windows names hold neither control characters nor other bytes")
    def test_control_characters_and_other_bytes_in_names_are_shown_harmless(self):
        shutil.copy(os.path.join(HERE, "fixtures", "house.obj"),
                    os.path.join(self.dir.encode(), b"e\x1b[31mX\xff.obj"))
        with open(os.path.join(self.dir, "bad.obj"), "w") as f:
            f.write("v 0 0 0\n")
        for args, shown, stream in [
                # Written under a name the host can open, and said so.
                (["import", b"e\x1b[31mX\xff.obj"],
                 "wrote e_[31mX_.asc: 1 mesh, 10 vertices, 16 faces\n", "out"),
                (["import", b"e\x1b[31mX\xff.obj"],
                 "kwo-host: note: e?[31mX\\xFF.obj is written as e_[31mX_.asc for the host", "err"),
                (["import", "bad.obj", "-o", b"e\x1b]0;owned\x07\xfe.asc"],
                 None, "err"),
                (["import", b"bad\x1b[2J\xc3.obj"],
                 "kwo-host: cannot import bad?[2J\\xC3.obj: there is no such file\n", "err")]:
            with self.subTest(shown):
                done = subprocess.run([KWO_HOST, *args], capture_output=True, cwd=self.dir)
                out, err = done.stdout.decode(), done.stderr.decode()
                self.assertIsNone(re.search(r"[\x00-\x09\x0b-\x1f\x7f]", out + err),
                                  repr(out + err))
                if shown is not None:
                    self.assertIn(shown, out if stream == "out" else err)
        # The failed import's output was never written; the good one was, by a name the
        # host can open.
        self.assertTrue(os.path.exists(os.path.join(self.dir.encode(), b"e_[31mX_.asc")))
        self.assertFalse(os.path.exists(os.path.join(self.dir.encode(), b"e\x1b]0;owned\x07\xfe.asc")))

    @unittest.skipIf(WINE_ARG, "Linux's file systems and limits")
    def test_a_name_too_long_for_the_file_system_says_so(self):
        shutil.copy(os.path.join(HERE, "fixtures", "house.obj"), self.dir)
        before = snapshot(self.dir)
        name = "n" * 252 + ".asc"  # 256 bytes: one more than a name may have
        status, said, _, _ = self.finish(self.start("import", "house.obj", "-o", name))
        self.assertEqual(status, 1, said)
        line = last_line(said)
        self.assertRegex(line, r"^kwo-host: cannot import house.obj: cannot write n+\u2026n+\.asc: "
                               r"its name is longer than the file system takes "
                               r"\(File name too long\)$")
        self.assertLess(len(line), 320)
        self.assertEqual(snapshot(self.dir), before)

    @unittest.skipIf(WINE_ARG, "Linux's file systems and limits")
    def test_a_failed_write_names_the_file_and_the_reason(self):
        # The file may grow to 64 KiB (RLIMIT_FSIZE, with SIGXFSZ ignored, so
        # that the write fails as on a full disk); the model's file takes 1 MB.
        make_hostile.write_slow(os.path.join(self.dir, "grid.obj"), 100)
        before = snapshot(self.dir)

        def small_files():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (64 << 10, 64 << 10))
        done = subprocess.run([KWO_HOST, "import", "grid.obj", "-o", "out.asc"], cwd=self.dir,
                              capture_output=True, text=True, preexec_fn=small_files)
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertEqual(done.stderr, "kwo-host: cannot import grid.obj: cannot write out.asc: "
                                      "File too large\n")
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
