#!/usr/bin/env python3
"""kwo-host import and render --model in other formats, run as a user would.

    import_cli_test.py KWO_HOST FIXTURES GOLDEN [unittest names...]

The expected frames in GOLDEN are frames 1, 45 and 90 of each fixture at
640 x 480, as kwo-host renders the imported model through the module; each
was looked at before it was kept. After a deliberate change to the import,
ORX_UPDATE_GOLDEN=1 writes them again: look at every one before committing.
"""

import ctypes
import os
import pty
import re
import resource
import select
import shutil
import signal
import stat
import struct
import subprocess
import sys
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "kwo_host"))
sys.path.insert(0, HERE)
import kwo_host_test as host  # noqa: E402  the shared runner and the PNG decoder
import make_fixtures  # noqa: E402

FIXTURES = ""
GOLDEN = ""
# Fixture, and the name its pictures go by.
PICTURED = [("house.obj", "house"), ("sides.ply", "sides"), ("obelisk_ascii.stl", "obelisk"),
            ("obelisk_binary.stl", "obelisk"), ("scene.gltf", "scene")]
FRAMES = [1, 45, 90]


def check_counts(done):
    """The numbers of kwo-host check's summary line."""
    m = re.search(r"meshes (\d+), vertices (\d+), faces (\d+)", done.stdout)
    assert m, done.stdout
    return tuple(int(n) for n in m.groups())


def ascii_ply(face, vertex_count="3", face_count="1"):
    """A triangle as an ASCII PLY whose counts and face line are given as text."""
    return (f"ply\nformat ascii 1.0\nelement vertex {vertex_count}\nproperty float x\n"
            f"property float y\nproperty float z\nelement face {face_count}\n"
            "property list uchar int vertex_indices\nend_header\n"
            f"0 0 0\n1 0 0\n0 1 0\n{face}\n").encode()


def binary_ply(count_type, index_type, face):
    """The same triangle in little-endian binary, its face list of the types given."""
    return (b"ply\nformat binary_little_endian 1.0\nelement vertex 3\nproperty float x\n"
            b"property float y\nproperty float z\nelement face 1\n"
            b"property list " + count_type.encode() + b" " + index_type.encode() +
            b" vertex_indices\nend_header\n" + struct.pack("<9f", 0, 0, 0, 1, 0, 0, 0, 1, 0) +
            face)


# The PLY reader's whole numbers: what a count, a list length or an index may not be.
PLY_WHOLE_NUMBERS = [
    ("fractional index", ascii_ply("3 0 1.7 2"), 'a vertex index "1.7" is not a whole number'),
    ("fractional list length", ascii_ply("3.9 0 1 2"),
     'a list length "3.9" is not a whole number'),
    ("NaN element count", ascii_ply("3 0 1 2", vertex_count="nan"),
     'an element count "nan" is not a whole number'),
    ("infinite element count", ascii_ply("3 0 1 2", face_count="inf"),
     'an element count "inf" is not a whole number'),
    ("1e30 element count", ascii_ply("3 0 1 2", vertex_count="1e30"),
     'an element count "1e30" is out of range'),
    ("negative element count", ascii_ply("3 0 1 2", face_count="-1"),
     'an element count "-1" is out of range'),
    ("NaN index", ascii_ply("3 0 nan 2"), 'a vertex index "nan" is not a whole number'),
    ("infinite index", ascii_ply("3 0 1 -inf"), 'a vertex index "-inf" is not a whole number'),
    ("1e30 index", ascii_ply("3 0 1 1e30"), 'a vertex index "1e30" is out of range'),
    ("index past 2^63", ascii_ply("3 0 1 9223372036854775808"),
     'a vertex index "9223372036854775808" is out of range'),
    ("negative index", ascii_ply("3 0 -1 2"), "a face names vertex -1 of 3"),
    ("most negative index", ascii_ply("3 0 1 -9223372036854775808"),
     "a face names vertex -9223372036854775808 of 3"),
    ("negative list length", binary_ply("int", "int", struct.pack("<i", -3)),
     'a list length "-3" is out of range'),
    ("binary NaN list length", binary_ply("float", "int", struct.pack("<f", float("nan"))),
     'a list length "nan" is not a whole number'),
    ("binary fractional index", binary_ply("uchar", "float", struct.pack("<B3f", 3, 0, 1.5, 2)),
     'a vertex index "1.5" is not a whole number'),
    ("binary 1e30 index", binary_ply("uchar", "double", struct.pack("<B3d", 3, 0, 1, 1e30)),
     'a vertex index "1e\\+30" is out of range'),
]


class ImportCase(host.KwoHostCase):
    def fixture(self, name):
        return os.path.join(FIXTURES, name)

    def files_here(self):
        return sorted(n for n in os.listdir(self.dir) if n != "tmp")


class ImportTest(ImportCase):
    def test_every_fixture_imports_and_reads_back(self):
        expected = {"house.obj": (1, 10, 16), "sides.ply": (1, 29, 54),
                    "obelisk_ascii.stl": (1, 9, 14), "obelisk_binary.stl": (1, 9, 14),
                    "scene.gltf": (3, 18, 24)}
        for name, counts in expected.items():
            with self.subTest(name):
                out = self.path(name + ".asc")
                done = self.host_ok("import", self.fixture(name), "-o", out)
                lines = done.stdout.splitlines()
                self.assertTrue(lines[0].startswith(name + ": "), lines)
                self.assertEqual(lines[-1], f"wrote {out}: {counts[0]} mesh"
                                 f"{'es' if counts[0] > 1 else ''}, {counts[1]} vertices, "
                                 f"{counts[2]} faces")
                self.assertEqual(check_counts(self.host_ok("check", out)), counts)

    def test_the_output_is_named_after_the_input_in_the_current_folder(self):
        done = self.host_ok("import", self.fixture("house.obj"))
        self.assertIn("wrote house.asc:", done.stdout)
        self.assertEqual(self.files_here(), ["house.asc"])
        self.assertEqual(done.stderr, "")

    def test_the_up_axis_is_named_and_can_be_given(self):
        guessed = self.host_ok("import", self.fixture("obelisk_ascii.stl"), "-o", self.path("a.asc"))
        self.assertIn("up axis z (the habit of STL files)", guessed.stdout)
        given = self.host_ok("import", self.fixture("obelisk_ascii.stl"), "--up", "y", "-o",
                             self.path("b.asc"))
        self.assertIn("up axis y (as given)", given.stdout)
        with open(self.path("a.asc")) as a, open(self.path("b.asc")) as b:
            self.assertNotEqual(a.read(), b.read())

    def test_frames_through_the_module_match_the_expected_ones(self):
        update = os.environ.get("ORX_UPDATE_GOLDEN") == "1"
        for name, picture in PICTURED:
            model = self.path(os.path.splitext(name)[0] + ".asc")
            self.host_ok("import", self.fixture(name), "-o", model)
            for frames in FRAMES:
                with self.subTest(f"{name} frame {frames}"):
                    out = self.path(f"{picture}-{frames:03}.png")
                    self.host_ok("render", "--model", model, "--frames", str(frames), "--out", out)
                    golden = os.path.join(GOLDEN, f"{picture}-{frames:03}.png")
                    if update and name != "obelisk_binary.stl":
                        shutil.copy(out, golden)
                    _, _, want = host.decode_png(golden)
                    _, _, got = host.decode_png(out)
                    self.assertSamePixels(got, want, f"{name} after {frames} passes")

    def test_render_takes_other_formats_in_one_step(self):
        model = self.path("house.asc")
        self.host_ok("import", self.fixture("house.obj"), "-o", model)
        two_steps = self.render_raw("two.raw", "--model", model, "--frames", "45", width=640,
                                    height=480)
        blk = self.path("house.blk")
        done = self.host_ok("render", "--model", self.fixture("house.obj"), "--frames", "45",
                            "--width", "640", "--height", "480", "--raw", self.path("one.raw"),
                            "--save-settings", blk)
        one_step = host.read_raw(self.path("one.raw"), 640, 480)
        self.assertSamePixels(one_step, two_steps, "house.obj rendered directly")
        # At another size the model is fitted to the frame it is rendered in.
        for width, height in [(320, 200), (1024, 768)]:
            with self.subTest(f"{width}x{height}"):
                fitted = self.path(f"house-{width}.asc")
                self.host_ok("import", self.fixture("house.obj"), "-o", fitted,
                             "--fit", f"{width}x{height}")
                want = self.render_raw(f"two-{width}.raw", "--model", fitted, "--frames", "45",
                                       width=width, height=height)
                got = self.render_raw(f"one-{width}.raw", "--model", self.fixture("house.obj"),
                                      "--frames", "45", width=width, height=height)
                self.assertSamePixels(got, want, f"house.obj rendered at {width}x{height}")
        lines = done.stdout.splitlines()
        self.assertTrue(lines[0].startswith("house.obj: 1 mesh, 16 triangles"), lines)
        self.assertIn("Object has 16 faces", lines)
        with open(blk, "rb") as f:
            self.assertEqual(f.read()[8:], b"house.asc")  # the effect's name for it
        self.assertStagingGone()

    def test_render_of_a_file_the_import_refuses_writes_nothing(self):
        bad = self.write("flat.obj", "v 0 0 0\nv 1 0 0\nv 2 0 0\nf 1 2 3\n")
        done = self.run_host("render", "--model", bad, "--frames", "1", "--out",
                             self.path("x.png"))
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertIn("degenerate", done.stderr)
        self.assertFalse(os.path.exists(self.path("x.png")))
        self.assertStagingGone()

    def test_degenerate_faces_are_dropped_and_counted(self):
        model = self.write("some.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 2 0 0\nv 0 0 1\n"
                                       "f 1 2 3\nf 1 2 4\nf 1 3 5\nf 2 2 3\n")
        done = self.host_ok("import", model, "-o", self.path("some.asc"))
        self.assertIn("dropped 2 degenerate faces (no area)", done.stdout)
        self.assertEqual(check_counts(self.host_ok("check", self.path("some.asc"))), (1, 4, 2))

    def test_faces_simplifies_and_reports_before_and_after(self):
        torus = self.path("torus.ply")
        make_fixtures.write_torus_ply(torus, 60)  # 7 200 faces
        done = self.host_ok("import", torus, "--faces", "1000", "-o", self.path("t.asc"))
        m = re.search(r"simplified 7,200 faces to ([\d,]+)", done.stdout)
        self.assertTrue(m, done.stdout)
        after = int(m.group(1).replace(",", ""))
        self.assertLessEqual(after, 1000)
        self.assertGreater(after, 800)
        self.assertEqual(check_counts(self.host_ok("check", self.path("t.asc")))[2], after)
        kept = self.host_ok("import", torus, "-o", self.path("all.asc"))
        self.assertNotIn("simplified", kept.stdout)
        self.assertEqual(check_counts(self.host_ok("check", self.path("all.asc")))[2], 7200)

    def test_an_existing_output_is_replaced_only_on_success(self):
        out = self.write("model.asc", "what was there")
        bad = self.write("flat.obj", "v 0 0 0\nv 1 0 0\nv 2 0 0\nf 1 2 3\n")
        self.assertEqual(self.run_host("import", bad, "-o", out).returncode, 1)
        with open(out) as f:
            self.assertEqual(f.read(), "what was there")
        self.host_ok("import", self.fixture("house.obj"), "-o", out)
        self.assertEqual(check_counts(self.host_ok("check", out)), (1, 10, 16))
        self.assertEqual(self.files_here(), ["flat.obj", "model.asc"])

    def test_bad_inputs_give_a_message_status_1_and_no_file(self):
        nan = struct.pack("<f", float("nan"))
        triangle = struct.pack("<12fH", 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0)
        with_nan = triangle[:12] + nan + triangle[16:]
        with_inf = triangle[:24] + struct.pack("<f", float("inf")) + triangle[28:]
        cases = [
            ("cannot be read", "broken.glb", b"glTF\x02\x00\x00\x00\x0c\x00\x00\x00",
             'assimp cannot read it: ".+"'),
            ("longer than its file", "long.glb", b"glTF\x02\x00\x00\x00not a glTF body",
             "its header states a length of 544,501,614 bytes; the file has 23 bytes"),
            ("cut short", "cut.off", b"OFF\n4 2 0\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n3 0 1 2\n",
             'assimp cannot read it: "Validation failed: .+"'),
            ("a facet cut short", "cut.stl",
             b"solid x\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 1 0 0\n",
             'assimp cannot read it: "STL: .+"'),
            ("cut-off binary PLY", "cut.ply",
             b"ply\nformat binary_little_endian 1.0\nelement vertex 3\nproperty float x\n"
             b"property float y\nproperty float z\nelement face 1\n"
             b"property list uchar int vertex_indices\nend_header\n" + b"\0" * 36 + b"\3\0\0",
             "the PLY file is malformed: the data ends early"),
            ("unknown extension", "model.xyz", b"1 2 3\n", 'there is no reader for ".xyz" files'),
            ("no extension", "model", b"v 0 0 0\n", "no extension"),
            ("only points and lines", "points.obj",
             b"v 0 0 0\nv 1 0 0\nv 0 1 0\np 1\nl 1 2\nl 2 3\n",
             "no triangles, only 3 points and lines"),
            ("not a number", "nan.stl", b"binary".ljust(80, b"\0") + struct.pack("<I", 1) +
             with_nan, "not a number or infinite"),
            ("infinite", "inf.stl", b"binary".ljust(80, b"\0") + struct.pack("<I", 1) + with_inf,
             "not a number or infinite"),
            ("too far for a float", "far.obj", b"v 1e39 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n",
             "not a number or infinite"),
            ("every face degenerate", "flat.obj",
             b"v 0 0 0\nv 1 0 0\nv 2 0 0\nf 1 2 3\nf 3 2 1\n", "all 2 are degenerate"),
            ("face index out of range", "index.ply",
             b"ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
             b"property float z\nelement face 1\nproperty list uchar int vertex_indices\n"
             b"end_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1 7\n", "names vertex 7 of 3"),
        ] + [(what, "whole.ply", data, "the PLY file is malformed: " + message)
             for what, data, message in PLY_WHOLE_NUMBERS]
        for what, name, data, message in cases:
            with self.subTest(what):
                folder = self.path(what.replace(" ", "_"))
                os.mkdir(folder)
                model = os.path.join(folder, name)
                with open(model, "wb") as f:
                    f.write(data)
                out = os.path.join(folder, "out.asc")
                done = self.run_host("import", model, "-o", out)
                self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
                self.assertRegex(done.stderr, f"^kwo-host: cannot import {re.escape(model)}: .*{message}")
                self.assertEqual(os.listdir(folder), [name], "something was written")
        missing = self.run_host("import", self.path("nothere.obj"))
        self.assertEqual(missing.returncode, 1)
        self.assertIn("no such file", missing.stderr)
        os.mkdir(self.path("folder.obj"))
        self.assertIn("is not a file", self.run_host("import", self.path("folder.obj")).stderr)
        same = self.run_host("import", self.fixture("house.obj"), "-o", self.fixture("house.obj"))
        self.assertEqual(same.returncode, 1)
        self.assertIn("is the input itself", same.stderr)

    def test_a_render_stopped_by_signals_leaves_no_staging_folder(self):
        cube = os.path.join(os.path.dirname(host.KWO_HOST), "cube.asc")
        # The signals arrive together when the process is let go again: one
        # asks the render to stop, the next ends kwo-host at once.
        cases = [
            ("SIGTERM, imported model", self.fixture("house.obj"), [signal.SIGTERM], [130]),
            ("Ctrl-C and SIGTERM, imported model", self.fixture("house.obj"),
             [signal.SIGINT, signal.SIGTERM], [-signal.SIGINT, -signal.SIGTERM]),
            ("Ctrl-C and SIGTERM, model staged", cube, [signal.SIGINT, signal.SIGTERM],
             [-signal.SIGINT, -signal.SIGTERM]),
        ]
        env = dict(os.environ, TMPDIR=self.tmp)
        for what, model, signals, statuses in cases:
            with self.subTest(what):
                raw = self.path("x.raw")
                child = subprocess.Popen([host.KWO_HOST, "render", "--model", model, "--frames",
                                          "100000", "--raw", raw], stdout=subprocess.DEVNULL,
                                         stderr=subprocess.PIPE, env=env, cwd=self.dir)
                try:
                    deadline = time.monotonic() + 30
                    while child.poll() is None and time.monotonic() < deadline and not any(
                            os.path.exists(os.path.join(self.tmp, f, "3d.orx"))
                            for f in os.listdir(self.tmp)):
                        time.sleep(0.01)
                    child.send_signal(signal.SIGSTOP)
                    for sent in signals:
                        child.send_signal(sent)
                    child.send_signal(signal.SIGCONT)
                    child.communicate(timeout=30)
                finally:
                    child.kill()
                    child.wait()
                self.assertIn(child.returncode, statuses)
                self.assertEqual(os.listdir(self.tmp), [], "the staging folder is left behind")
                self.assertFalse(os.path.exists(raw))

    def test_a_model_too_large_for_the_effect_is_refused(self):
        model = self.path("many.gltf")
        make_fixtures.write_too_large(model)
        done = self.run_host("import", model, "-o", self.path("many.asc"))
        self.assertEqual(done.returncode, 1, done.stdout)
        self.assertIn("4,063,232 triangles; the effect holds at most 4,000,000", done.stderr)
        self.assertIn("--faces", done.stderr)
        self.assertFalse(os.path.exists(self.path("many.asc")))

    def test_bad_arguments(self):
        for args in (["--up", "w"], ["--faces", "0"], ["--faces", "4000001"], ["--fit", "640"],
                     ["--fit", "10x10"], ["--fit", "640x480", "--no-fit"], []):
            with self.subTest(args):
                target = [self.fixture("house.obj")] if args else []
                done = self.run_host("import", *target, *args)
                self.assertEqual(done.returncode, 2, done.stderr)
        self.assertEqual(self.files_here(), [])


# Model file names and the names the import writes them under for a host of
# code page 1252 (Linux and the page take it), 1251 and 932: what the code
# page holds is kept, Cyrillic is written in Latin letters, a run of what
# it lacks is one "_", and a name with nothing left is "model".
HOST_NAMES = [
    ("ASCII", "house.obj", {1252: "house.asc", 1251: "house.asc", 932: "house.asc"}),
    ("é", "théière.obj", {1252: "théière.asc", 1251: "theiere.asc", 932: "theiere.asc"}),
    ("Cyrillic", "Чайник.obj", {1252: "Chainik.asc", 1251: "Чайник.asc", 932: "Чайник.asc"}),
    ("CJK beside ASCII", "模型 2.obj", {1252: "_ 2.asc", 1251: "_ 2.asc", 932: "模型 2.asc"}),
    ("only non-ASCII", "模型.obj", {1252: "model.asc", 1251: "model.asc", 932: "模型.asc"}),
]


def check_host_names(case, run, folder, house, code_page, block_encoding="utf-8"):
    """The HOST_NAMES table through import, import -o, check and render under
    the code page: `run(args)` gives (status, output, error) of kwo-host run
    in `folder`, `house` is the house fixture, and a settings block holds
    its model name in `block_encoding` (the code page's on Windows)."""
    for what, source, names in HOST_NAMES:
        written = names[code_page]
        as_given = os.path.splitext(source)[0] + ".asc"
        renamed = written != as_given
        with case.subTest(what, code_page=code_page):
            for name in os.listdir(folder):
                os.remove(os.path.join(folder, name))
            shutil.copy(house, os.path.join(folder, source))
            status, out, err = run(["import", source])
            case.assertEqual(status, 0, err)
            case.assertEqual(sorted(os.listdir(folder)), sorted([source, written]))
            case.assertIn(f"wrote {written}: ", out)
            notes = [line for line in err.splitlines() if line.startswith("kwo-host: note: ")]
            reason = f"code page {code_page}, which has no "
            if renamed:
                case.assertEqual(len(notes), 1, err)
                case.assertTrue(notes[0].startswith(
                    f"kwo-host: note: {source} is written as {written} for the host: it reads "
                    "file names in "), notes[0])
                case.assertIn(reason, notes[0])
            else:
                case.assertEqual(notes, [])
            # The name as given, with -o: refused, naming the one it could be.
            status, out, err = run(["import", source, "-o", as_given])
            if renamed:
                case.assertEqual(status, 1, out + err)
                refusal = err.splitlines()
                case.assertEqual(len(refusal), 1, err)
                case.assertTrue(refusal[0].startswith(
                    f"kwo-host: cannot write {as_given}, a name the host cannot open: it reads "
                    "file names in "), refusal[0])
                case.assertIn(reason, refusal[0])
                case.assertTrue(refusal[0].endswith(f"; name it {written}"), refusal[0])
                case.assertFalse(os.path.exists(os.path.join(folder, as_given)))
            else:
                case.assertEqual(status, 0, err)
            # check reads such a file but warns, in one line, that the host cannot open it.
            unfit = as_given.upper()
            shutil.copy(os.path.join(folder, written), os.path.join(folder, unfit))
            status, out, err = run(["check", unfit])
            case.assertEqual(status, 0, err)
            case.assertTrue(out.splitlines()[-1].startswith(f"{unfit}: meshes 1, "), out)
            warnings = err.splitlines()
            if renamed:
                case.assertEqual(len(warnings), 1, err)
                case.assertTrue(warnings[0].startswith(
                    f"kwo-host: warning: the host cannot open {unfit}: it reads file names in "),
                    warnings[0])
                case.assertIn(reason, warnings[0])
                case.assertTrue(warnings[0].lower().endswith(f"; rename it {written}".lower()),
                                warnings[0])
            else:
                case.assertEqual(warnings, [])
            # render imports it under the name the host can open, which the block keeps.
            status, out, err = run(["render", "--model", source, "--frames", "1", "--raw",
                                    "x.raw", "--save-settings", "x.blk"])
            case.assertEqual(status, 0, err)
            with open(os.path.join(folder, "x.blk"), "rb") as f:
                case.assertEqual(f.read()[8:].decode(block_encoding), written)


class HostNamesTest(ImportCase):
    def test_names_the_host_can_open_under_1252(self):
        folder = self.path("models")
        os.mkdir(folder)

        def run(args):
            env = dict(os.environ, TMPDIR=self.tmp)
            done = subprocess.run([host.KWO_HOST, *args], capture_output=True, text=True,
                                  env=env, cwd=folder, timeout=120)
            return done.returncode, done.stdout, done.stderr

        check_host_names(self, run, folder, self.fixture("house.obj"), 1252)
        self.assertStagingGone()


class BatchTest(ImportCase):
    """Many models in one command: each read in its own child, a line for
    each, a summary; every refusal comes before any import."""

    def setUp(self):
        super().setUp()
        self.models = self.path("models")
        os.mkdir(self.models)
        for name in ("house.obj", "obelisk_ascii.stl", "sides.ply"):
            shutil.copy(self.fixture(name), self.models)
        self.bad = self.write("models/flat.obj", "v 0 0 0\nv 1 0 0\nv 2 0 0\nf 1 2 3\n")
        self.out = self.path("out")
        os.mkdir(self.out)

    def model(self, name):
        return os.path.join(self.models, name)

    def alone(self, model):
        """The bytes one import of the model alone writes."""
        single = self.path("single.asc")
        self.host_ok("import", model, "-o", single)
        with open(single, "rb") as f:
            data = f.read()
        os.remove(single)
        return data

    def assertWrittenAlone(self, names):
        """The out folder holds exactly these files, each as one import alone writes it."""
        self.assertEqual(sorted(os.listdir(self.out)), sorted(f"{n}.asc" for n in names))
        for name in names:
            source = next(m for m in os.listdir(self.models) if m.startswith(name + "."))
            with open(os.path.join(self.out, name + ".asc"), "rb") as f:
                self.assertEqual(f.read(), self.alone(self.model(source)), name)

    def test_three_good_one_bad_writes_the_three_and_says_so(self):
        inputs = [self.model("house.obj"), self.bad, self.model("obelisk_ascii.stl"),
                  self.model("sides.ply")]
        done = self.run_host("import", *inputs, "--out-dir", self.out)
        self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
        self.assertEqual([line.split(":")[0] for line in done.stdout.splitlines()],
                         [f"wrote {self.out}/{n}.asc" for n in ("house", "obelisk_ascii", "sides")])
        errors = done.stderr.splitlines()
        self.assertEqual(len(errors), 2, done.stderr)
        self.assertTrue(errors[0].startswith(f"kwo-host: cannot import {self.bad}: "), errors[0])
        self.assertEqual(errors[1], f"kwo-host: 3 imported, 1 failed: {self.bad}")
        self.assertWrittenAlone(["house", "obelisk_ascii", "sides"])

    def test_patterns_are_matched_here_and_all_good_is_status_0(self):
        os.remove(self.bad)
        done = self.run_host("import", os.path.join(self.models, "*.obj"),
                             os.path.join(self.models, "*.st?"), "--out-dir", self.out)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertEqual(done.stdout.splitlines()[-1], "2 imported")
        self.assertEqual(done.stderr, "")
        self.assertWrittenAlone(["house", "obelisk_ascii"])

    def test_refused_before_any_import(self):
        other = self.path("other")
        os.mkdir(other)
        shutil.copy(self.fixture("house.obj"), os.path.join(other, "house.obj"))
        shutil.copy(self.fixture("obelisk_ascii.stl"), os.path.join(other, "House.stl"))
        refit = self.write("models/cube.asc", host.model_text("cube.asc"))
        house = self.model("house.obj")
        cases = [
            ("two to one output", [house, os.path.join(other, "house.obj"), "--out-dir",
                                   self.out],
             f"cannot import {house} and {other}/house.obj together: both would be written as "
             f"{self.out}/house.asc"),
            ("two to one output in another letter case",
             [house, os.path.join(other, "House.stl"), "--out-dir", self.out],
             "both would be written as"),
            ("a glob that matched nothing", [house, os.path.join(self.models, "*.fbx"),
                                             "--out-dir", self.out],
             f"no file matches {self.models}/*.fbx; nothing was imported"),
            ("-o for a pattern of several", [os.path.join(self.models, "*.obj"), "-o",
                                             self.path("x.asc")],
             "-o names one output, and the inputs are 2 files; give --out-dir"),
            ("an output folder that is not there", [house, self.bad, "--out-dir",
                                                    self.path("nowhere")],
             f"cannot write into {self.path('nowhere')}: No such file or directory"),
            ("an output that is its input", [house, refit, "--out-dir", self.models],
             "is the input itself"),
        ]
        for what, args, message in cases:
            with self.subTest(what):
                before = {f: sorted(os.listdir(f)) for f in (self.dir, self.models, self.out)}
                done = self.run_host("import", *args)
                self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
                self.assertEqual(done.stdout, "")
                self.assertEqual(len(done.stderr.splitlines()), 1, done.stderr)
                self.assertIn(message, done.stderr)
                self.assertEqual({f: sorted(os.listdir(f)) for f in before}, before,
                                 "nothing was written")

    def test_ctrl_c_keeps_the_models_done_and_half_of_none(self):
        torus = self.model("torus.ply")
        make_fixtures.write_torus_ply(torus, 600)  # 720 000 faces: a while to import
        inputs = [self.model("house.obj"), torus, self.model("obelisk_ascii.stl"),
                  self.model("sides.ply")]
        env = dict(os.environ, TMPDIR=self.tmp)
        child = subprocess.Popen([host.KWO_HOST, "import", *inputs, "--out-dir", self.out],
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                 env=env, cwd=self.dir)
        try:
            first = child.stdout.readline()
            self.assertTrue(first.startswith(f"wrote {self.out}/house.asc: "), first)
            child.send_signal(signal.SIGINT)
            out, err = child.communicate(timeout=120)
        finally:
            child.kill()
            child.wait()
        self.assertEqual(child.returncode, 130, err)
        wrote = [first] + out.splitlines()
        done = [re.match(rf"wrote {re.escape(self.out)}/(\S+)\.asc: ", line).group(1)
                for line in wrote]
        self.assertLess(len(done), len(inputs), "stopped before the last")
        self.assertEqual(err.splitlines()[-1], f"kwo-host: interrupted: {len(done)} of 4 "
                         "imported, none of the others written")
        self.assertWrittenAlone(done)
        self.assertStagingGone()


def asc_vertices(path):
    """(X, Y, Z) of every vertex line of a model file, in file order."""
    with open(path) as f:
        return [tuple(float(v) for v in m.groups()) for m in re.finditer(
            r"Vertex \d+:\s+X:\s*(\S+)\s+Y:\s*(\S+)\s+Z:\s*(\S+)", f.read())]


def drawn_box(pixels, width):
    """(left, top, right, bottom) of the pixels that are not black; None for none."""
    drawn = [i for i, p in enumerate(pixels) if p != 0]
    if not drawn:
        return None
    xs = [i % width for i in drawn]
    ys = [i // width for i in drawn]
    return min(xs), min(ys), max(xs), max(ys)


class ImportAscTest(ImportCase):
    """Model files of the effect's own format, refitted."""

    # The bundled cube made a long box of about a hundredth, off the centre.
    SIZE = (0.01 / 80, 0.004 / 80, 0.02 / 80)
    OFFSET = (0.03, -0.01, 0.005)

    def setUp(self):
        super().setUp()
        text = host.model_text("cube.asc")

        def shrink(m):
            values = [float(v) * k + o for v, k, o in zip(m.groups(), self.SIZE, self.OFFSET)]
            return "X: {:.6g}     Y: {:.6g}     Z: {:.6g}".format(*values)
        self.tiny = self.write("tiny.asc", re.sub(
            r"X:\s*(\S+)\s+Y:\s*(\S+)\s+Z:\s*(\S+)", shrink, text.split("Face list:")[0]) +
            "Face list:" + text.split("Face list:")[1])

    def turn(self, model):
        """The pixels drawn over a whole turn, one picture."""
        return self.render_raw("turn.raw", "--model", model, "--frames", "360", "--accumulate",
                               width=640, height=480)

    def test_a_tiny_model_comes_out_filling_the_frame_over_its_turn(self):
        left, top, right, bottom = drawn_box(self.turn(self.tiny), 640)
        self.assertLessEqual((right - left, bottom - top), (2, 2), "a few pixels before")
        out = self.path("fitted.asc")
        done = self.host_ok("import", self.tiny, "-o", out)
        self.assertIn("up axis z (the axis of the effect's own model files)", done.stdout)
        self.assertIn("fitted to a 640x480 frame", done.stdout)
        self.assertEqual(check_counts(self.host_ok("check", out)), (1, 8, 12))
        left, top, right, bottom = drawn_box(self.turn(out), 640)
        self.assertTrue(right - left >= 0.9 * 640 or bottom - top >= 0.9 * 480,
                        (left, top, right, bottom))
        self.assertTrue(left > 0 and top > 0 and right < 639 and bottom < 479,
                        ("inside the frame at every angle", left, top, right, bottom))

    def test_no_fit_keeps_the_coordinates_and_up_turns_them(self):
        source = asc_vertices(self.tiny)
        cases = [([], lambda x, y, z: (x, y, z)),
                 (["--up", "z"], lambda x, y, z: (x, y, z)),
                 (["--up", "y"], lambda x, y, z: (-x, z, y)),
                 (["--up", "x"], lambda x, y, z: (y, z, x))]
        for extra, turned in cases:
            with self.subTest(extra):
                out = self.path("kept.asc")
                self.host_ok("import", self.tiny, "--no-fit", *extra, "-o", out)
                want = sorted(turned(*v) for v in source)
                got = sorted(asc_vertices(out))
                self.assertEqual(len(got), len(want))
                for g, w in zip(got, want):
                    for a, b in zip(g, w):
                        self.assertAlmostEqual(a, b, delta=abs(b) * 1e-6 + 1e-12, msg=(g, w))

    def test_faces_simplifies_an_asc_too(self):
        out = self.path("fewer.asc")
        self.host_ok("import", os.path.join(host.MODELS, "castle.asc"), "--faces", "50", "-o", out)
        _, _, faces = check_counts(self.host_ok("check", out))
        self.assertLessEqual(faces, 50)
        self.assertGreater(faces, 0)

    def test_a_malformed_asc_gives_the_readers_message_and_status_1(self):
        broken = self.write("broken.asc", host.model_text("cube.asc")[:300])
        said = host.check_failure(self, broken)
        done = self.run_host("import", broken, "-o", self.path("out.asc"))
        self.assertEqual(done.returncode, 1)
        self.assertIn(f'the effect\'s reader stops with "{said}"', done.stderr)
        self.assertEqual(self.files_here(), ["broken.asc", "tiny.asc"])


def without_dac_override():
    """For root's child: gives up the capability that lets root write a file
    its mode forbids (kept through exec, since it leaves the bounding set),
    so that a read-only file is read-only to it as to any other user."""
    libc = ctypes.CDLL(None, use_errno=True)
    pr_capbset_drop, cap_dac_override = 24, 1
    if libc.prctl(pr_capbset_drop, cap_dac_override, 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "cannot drop CAP_DAC_OVERRIDE")


class OutputFileTest(ImportCase):
    """One rule for every file kwo-host writes: a missing name or a regular file
    is written (through a symlink, its target), anything else is refused with
    nothing changed; a replaced file keeps its mode."""

    def writers(self):
        """What writes a file, the name's ending it needs and its arguments."""
        cube = os.path.join(os.path.dirname(host.KWO_HOST), "cube.asc")
        render = ["render", "--model", cube, "--frames", "1", "--width", "32", "--height", "24"]
        yield "import", ".asc", lambda out: ["import", self.fixture("house.obj"), "-o", out]
        yield "picture", ".png", lambda out: [*render, "--out", out]
        yield "raw frame", ".raw", lambda out: [*render, "--raw", out]
        frames = self.path("frames")  # where the settings' run puts its frame
        os.makedirs(frames, mode=0o777, exist_ok=True)
        os.chmod(frames, 0o777)
        yield "settings", ".blk", lambda out: [*render, "--raw", os.path.join(
            frames, os.path.basename(os.path.dirname(out)) + ".raw"),
                                                 "--save-settings", out]
        if "built without GIF" not in self.run_host(*render, "--out", self.path("x.gif")).stderr:
            yield "animation", ".gif", lambda out: [*render, "--out", out]

    @staticmethod
    def old_file(folder, name, mode, owner=None):
        path = os.path.join(folder, name)
        with open(path, "w") as f:
            f.write("old")
        os.chmod(path, mode)
        if owner is not None:
            os.chown(path, owner, owner)
        return path

    # Each case: what is at the output's name, the file the write must reach
    # (None: refused with the message) and its mode afterwards.
    CASES = [
        ("missing", lambda folder, out: None, "OUT", 0o644, None),
        ("regular, its mode kept", lambda folder, out: OutputFileTest.old_file(folder, out, 0o640),
         "OUT", 0o640, None),
        ("symlink", lambda folder, out: (OutputFileTest.old_file(folder, "real", 0o600),
                                         os.symlink("real", os.path.join(folder, out))),
         "real", 0o600, None),
        ("dangling symlink", lambda folder, out: os.symlink("made", os.path.join(folder, out)),
         "made", 0o644, None),
        ("FIFO", lambda folder, out: os.mkfifo(os.path.join(folder, out)), None, None,
         "it is a FIFO, not a regular file"),
        ("folder", lambda folder, out: os.mkdir(os.path.join(folder, out)), None, None,
         "it is a folder, not a regular file"),
        ("device", lambda folder, out: os.symlink("/dev/null", os.path.join(folder, out)), None,
         None, "it is a device, not a regular file"),
        ("read-only", lambda folder, out: OutputFileTest.old_file(folder, out, 0o444),
         None, None, "Permission denied"),
        ("longest name", lambda folder, out: None, "LONG", 0o644, None),
    ]

    def run_writer(self, as_any_user, args):
        env = dict(os.environ, TMPDIR=self.tmp)
        start = without_dac_override if as_any_user and os.geteuid() == 0 else None
        return subprocess.run([host.KWO_HOST, *args], capture_output=True, text=True, env=env,
                              cwd=self.dir, timeout=120, preexec_fn=start)

    def test_every_output_follows_the_same_rule(self):
        os.umask(0o022)
        os.chmod(self.dir, 0o755)
        os.chmod(self.tmp, 0o777)
        for writer, ending, args in list(self.writers()):
            for what, make, reached, mode, message in self.CASES:
                with self.subTest(writer=writer, case=what):
                    folder = self.path(f"{writer}-{what}".replace(" ", "_").replace(",", ""))
                    os.mkdir(folder)
                    os.chmod(folder, 0o777)
                    name = ("n" * (255 - len(ending)) if what == "longest name" else "out") + ending
                    make(folder, name)
                    before = sorted(os.listdir(folder))
                    out = os.path.join(folder, name)
                    # Root may write any file: the read-only case runs as any user would.
                    done = self.run_writer(what == "read-only", args(out))
                    if message is not None:
                        self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
                        self.assertIn(f"cannot write {out}: {message}", done.stderr)
                        self.assertEqual(sorted(os.listdir(folder)), before)
                        if what == "read-only":
                            with open(out) as f:
                                self.assertEqual(f.read(), "old")
                        continue
                    self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
                    target = out if reached in ("OUT", "LONG") else os.path.join(folder, reached)
                    self.assertEqual(os.path.islink(out), target != out)
                    info = os.lstat(target)
                    self.assertTrue(stat.S_ISREG(info.st_mode))
                    self.assertEqual(stat.S_IMODE(info.st_mode), mode)
                    with open(target, "rb") as f:
                        self.assertNotEqual(f.read(), b"old")
                    self.assertEqual(sorted(os.listdir(folder)), sorted({*before, name,
                                                                          os.path.basename(target)}))


class LargeModelTest(ImportCase):
    """A 100 MB binary STL: it imports within a few gigabytes and shows its
    progress on a terminal; stopped halfway, it leaves nothing behind."""

    def setUp(self):
        super().setUp()
        self.model = self.path("torus.stl")
        make_fixtures.write_large(self.model)
        self.assertGreaterEqual(os.path.getsize(self.model), 100_000_000)

    def run_on_terminal(self, args, interrupt_after=None, stop=signal.SIGINT):
        """kwo-host with standard error on a pseudo-terminal: its status, output and
        what the terminal showed."""
        master, slave = pty.openpty()
        env = dict(os.environ, TMPDIR=self.tmp)
        child = subprocess.Popen([host.KWO_HOST, *args], stdout=subprocess.PIPE,
                                 stderr=slave, cwd=self.dir, env=env, text=True)
        os.close(slave)
        shown = []

        def drain():
            while True:
                try:
                    ready, _, _ = select.select([master], [], [], 0.1)
                    if ready:
                        chunk = os.read(master, 65536)
                        if not chunk:
                            return
                        shown.append(chunk.decode(errors="replace"))
                    elif child.poll() is not None:
                        return
                except OSError:
                    return

        reader = threading.Thread(target=drain)
        reader.start()
        if interrupt_after is not None:
            while child.poll() is None and interrupt_after not in "".join(shown):
                time.sleep(0.01)
            child.send_signal(stop)
        out, _ = child.communicate(timeout=600)
        reader.join()
        os.close(master)
        return child.returncode, out, "".join(shown)

    def test_imports_with_progress_and_without_running_out_of_memory(self):
        out = self.path("torus.asc")
        status, stdout, terminal = self.run_on_terminal(["import", self.model, "-o", out])
        self.assertEqual(status, 0, stdout + terminal)
        peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss * 1024
        self.assertLess(peak, 4 << 30, f"the import took {peak >> 20} MB at its peak")
        for stage in ("reading [", "converting [", "writing ["):
            self.assertIn(stage, terminal)
        self.assertIn("] 2000000/2000000", terminal)
        self.assertIn("wrote " + out + ": 1 mesh, 1,000,000 vertices, 2,000,000 faces", stdout)
        self.assertEqual(check_counts(self.host_ok("check", out)), (1, 1_000_000, 2_000_000))

    def test_stopped_halfway_it_leaves_nothing(self):
        status, _, terminal = self.run_on_terminal(
            ["import", self.model, "-o", self.path("torus.asc")], interrupt_after="writing [")
        self.assertEqual(status, 130, terminal)
        self.assertIn("interrupted", terminal)
        self.assertEqual(self.files_here(), ["torus.stl"])

    def test_killed_while_writing_it_leaves_nothing_and_the_old_file_as_it_was(self):
        out = self.write("torus.asc", "what was there")
        status, _, terminal = self.run_on_terminal(["import", self.model, "-o", out],
                                                   interrupt_after="writing [",
                                                   stop=signal.SIGKILL)
        self.assertEqual(status, -signal.SIGKILL, terminal)
        self.assertEqual(self.files_here(), ["torus.asc", "torus.stl"])
        with open(out) as f:
            self.assertEqual(f.read(), "what was there")


def main():
    global FIXTURES, GOLDEN
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    host.KWO_HOST = os.path.abspath(sys.argv[1])
    host.MODELS = os.path.join(HERE, "..", "..", "models")
    FIXTURES = os.path.abspath(sys.argv[2])
    GOLDEN = os.path.abspath(sys.argv[3])
    unittest.main(argv=[sys.argv[0], *sys.argv[4:]], verbosity=2)


if __name__ == "__main__":
    main()
