#!/usr/bin/env python3
"""kwo-host import of models whose companions (a glTF buffer's uri, an OBJ's
mtllib) lie outside the model's folder or are no regular file: each is
refused with status 1 and a message naming the companion, quickly (a FIFO
never stalls it), and nothing is written; companions in the folder, below
it or linked inside it import. The model file itself is held to the same
rule. The fixtures are made in a temporary folder:

    MODEL_DIR/model.gltf|obj   the model, naming its companion
    MODEL_DIR/data/real.*      a companion that imports
    secret.bin, secret.mtl     beside MODEL_DIR: what no model may read

    companion_test.py KWO_HOST [--without-landlock HELPER] [unittest names...]
    companion_test.py --wine KWO_HOST.EXE [unittest names...]

Under Wine the table has drive letters, UNC and device paths in place of
links and FIFOs. With --without-landlock the table runs again through
HELPER, which hides Landlock from kwo-host as a kernel without it would.
"""

import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest

ARGS = sys.argv[1:]
WINE = ARGS[:1] == ["--wine"]
ARGS = ARGS[1:] if WINE else ARGS
KWO_HOST = os.path.abspath(ARGS[0]) if ARGS else ""
ARGS = ARGS[1:]
WITHOUT_LANDLOCK = ""
if ARGS[:1] == ["--without-landlock"]:
    WITHOUT_LANDLOCK = os.path.abspath(ARGS[1])
    ARGS = ARGS[2:]

# One triangle: what a companion holds.
TRIANGLE = struct.pack("<9f", 0, 0, 0, 1, 0, 0, 0, 1, 0)
MTL = b"newmtl red\nKd 1 0 0\n"
KINDS = {"gltf": ".bin", "obj": ".mtl"}

OUTSIDE = "outside the model's folder"
REFUSED = "; copy the file beside the model$"


def gltf_naming(uri):
    return json.dumps({
        "asset": {"version": "2.0"},
        "buffers": [{"uri": uri, "byteLength": len(TRIANGLE)}],
        "bufferViews": [{"buffer": 0, "byteLength": len(TRIANGLE)}],
        "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3",
                       "min": [0, 0, 0], "max": [1, 1, 0]}],
        "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}],
        "nodes": [{"mesh": 0}],
        "scenes": [{"nodes": [0]}],
        "scene": 0,
    }).encode()


def obj_naming(name):
    return b"mtllib " + name.encode() + b"\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl red\nf 1 2 3\n"


def snapshot(folder):
    seen = {}
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(root, name)
            rel = os.path.relpath(path, folder)
            if os.path.islink(path):
                seen[rel] = "-> " + os.readlink(path)
            elif os.path.isfile(path):
                with open(path, "rb") as f:
                    seen[rel] = f.read()
            else:
                seen[rel] = None
    return seen


def wine_path(path):
    """A path of this machine as Wine's drive Z: names it."""
    return "Z:" + path.replace("/", "\\")


class CompanionCase(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="kwo-companion-")
        self.folder = os.path.join(self.root, "model")
        os.makedirs(os.path.join(self.folder, "data"))
        for ext, data in ((".bin", TRIANGLE), (".mtl", MTL)):
            for path in (os.path.join(self.root, "secret" + ext),
                         os.path.join(self.folder, "data", "real" + ext)):
                with open(path, "wb") as f:
                    f.write(data)

    def tearDown(self):
        shutil.rmtree(self.root)

    def secret(self, ext):
        path = os.path.join(self.root, "secret" + ext)
        return wine_path(path) if WINE else path

    def run_import(self, model, *extra, prefix=()):
        """Status, standard error and seconds of `import model -o out.asc`
        run in the model's folder."""
        command = [*prefix, *(["wine"] if WINE else []), KWO_HOST, "import", model, "-o",
                   "out.asc", "--timeout", "20", *extra]
        began = time.monotonic()
        done = subprocess.run(command, cwd=self.folder, stdin=subprocess.DEVNULL,
                              capture_output=True)
        said = done.stderr.replace(b"\r\n", b"\n").decode(errors="replace").strip()
        return done.returncode, said, time.monotonic() - began

    def write_model(self, kind, name):
        model = "model." + kind
        with open(os.path.join(self.folder, model), "wb") as f:
            f.write(gltf_naming(name) if kind == "gltf" else obj_naming(name))
        return model

    def check_table(self, rows, prefix=()):
        """rows: (what, kind, the name the model gives, set-up or None, the
        message's pattern or None where the model imports)."""
        for what, kind, name, prepare, expected in rows:
            with self.subTest(what=what, kind=kind):
                model = self.write_model(kind, name)
                if prepare:
                    prepare(self)
                before = snapshot(self.root)
                status, said, took = self.run_import(model, prefix=prefix)
                if expected is None:
                    self.assertEqual(status, 0, said)
                    os.remove(os.path.join(self.folder, "out.asc"))
                else:
                    self.assertEqual(status, 1, said)
                    self.assertRegex(said.splitlines()[-1],
                                     "^kwo-host: cannot import " + re.escape(model) + ": it names " +
                                     re.escape(name) + r"(?: \([^)]*\))?, " + expected + REFUSED)
                    self.assertEqual(snapshot(self.root), before, "something was written")
                if not WINE:
                    # Well under the --timeout of 20 s that a stalled read would reach.
                    self.assertLess(took, 10, said)
                for extra in ("link", "fifo", "zero"):
                    path = os.path.join(self.folder, extra + KINDS[kind])
                    if os.path.lexists(path):
                        os.remove(path)


def link(name, target):
    return lambda case: os.symlink(target(case) if callable(target) else target,
                                   os.path.join(case.folder, name))


def fifo(name):
    return lambda case: os.mkfifo(os.path.join(case.folder, name))


def posix_rows():
    rows = []
    for kind, ext in KINDS.items():
        rows += [
            (".. out of the folder", kind, "../secret" + ext, None, OUTSIDE),
            (".. deeper out", kind, "data/../../../secret" + ext, None, OUTSIDE),
            ("an absolute path", kind, None, None, "an absolute path"),
            ("percent-encoded ..", kind, "%2e%2e/secret" + ext, None, OUTSIDE),
            ("a link out", kind, "link" + ext, link("link" + ext, "../secret" + ext),
             "a link to a file " + OUTSIDE),
            ("a link inside", kind, "link" + ext, link("link" + ext, "data/real" + ext), None),
            ("a FIFO", kind, "fifo" + ext, fifo("fifo" + ext), r"a FIFO, not a regular file"),
            ("/dev/zero", kind, "/dev/zero", None, "an absolute path"),
            ("a link to /dev/zero", kind, "zero" + ext, link("zero" + ext, "/dev/zero"),
             "a link to a file " + OUTSIDE),
            ("a subfolder", kind, "data/real" + ext, None, None),
            ("a URL", kind, "http://example.invalid/real" + ext, None,
             "a URL, not a file beside the model"),
            ("a file URL", kind, "file:///etc/passwd", None, "a URL, not a file beside the model"),
            ("a device name", kind, "NUL", None, "a device name"),
            ("a UNC path", kind, "\\\\host\\share\\real" + ext, None, "a network or device path"),
            ("a drive letter", kind, "C:/secret" + ext, None, "a path on a drive"),
        ]
    return rows


def wine_rows(case):
    rows = []
    for kind, ext in KINDS.items():
        secret = case.secret(ext)  # Z:\tmp\...\secret.bin, which Wine would open
        rows += [
            (".. out of the folder", kind, "..\\secret" + ext, None, OUTSIDE),
            ("percent-encoded ..", kind, "%2e%2e\\secret" + ext, None, OUTSIDE),
            ("a drive letter", kind, secret, None, "a path on a drive"),
            ("a drive letter with /", kind, secret.replace("\\", "/"), None, "a path on a drive"),
            ("an absolute path on this drive", kind, secret[2:], None, "an absolute path"),
            ("a UNC path", kind, "\\\\localhost\\share\\real" + ext, None,
             "a network or device path"),
            ("a device path", kind, "\\\\.\\NUL", None, "a network or device path"),
            ("a long path", kind, "\\\\?\\" + secret, None, "a network or device path"),
            ("CON", kind, "CON", None, "a device name"),
            ("NUL with an extension", kind, "nul" + ext, None, "a device name"),
            ("a stream", kind, "data\\real" + ext + ":hidden", None,
             r"a name with a colon \(a drive or a stream on Windows\)"),
            ("a URL", kind, "file:///" + secret.replace("\\", "/"), None,
             "a URL, not a file beside the model"),
            ("a subfolder", kind, "data\\real" + ext, None, None),
            ("a subfolder with /", kind, "data/real" + ext, None, None),
        ]
    return rows


class CompanionTableTest(CompanionCase):
    def rows(self):
        if WINE:
            return wine_rows(self)
        return [(what, kind, name if name is not None else self.secret(KINDS[kind]), prepare,
                 expected) for what, kind, name, prepare, expected in posix_rows()]

    def test_companions_outside_the_folder_are_refused_and_inside_it_import(self):
        self.check_table(self.rows())
        if WITHOUT_LANDLOCK:
            # As on a kernel without Landlock: the import's own rule holds alone.
            self.check_table(self.rows(), prefix=(WITHOUT_LANDLOCK,))

    def test_verbose_says_what_fences_the_reader(self):
        model = self.write_model("gltf", "data/real.bin")
        runs = [((), r"Landlock \(ABI \d+\) lets the reader read only the model and beneath its "
                     r"folder, and write nowhere; seccomp refuses it sockets and starting "
                     r"programs")]
        if WINE:
            runs = [((), "the reader runs in a job that lets it start no process; it opens files "
                         "only from the model's folder by the import's own rule")]
        if WITHOUT_LANDLOCK:
            runs.append(((WITHOUT_LANDLOCK,), r"this kernel has no Landlock \(Linux 5\.13 or later "
                                              r"with Landlock enabled\): the reader opens files "
                                              r"only from the model's folder by the import's own "
                                              r"rule; seccomp refuses"))
        for prefix, expected in runs:
            with self.subTest(prefix=prefix):
                status, said, _ = self.run_import(model, "--verbose", prefix=prefix)
                self.assertEqual(status, 0, said)
                self.assertRegex(said, "^kwo-host: " + expected)


class ModelFileTest(CompanionCase):
    def test_a_model_that_is_no_regular_file_is_refused_unread(self):
        rows = [
            ("zero.obj", link("zero.obj", "/dev/zero"), "it is a device, not a regular file"),
            ("stdin.obj", link("stdin.obj", "/dev/stdin"), "it is a FIFO, not a regular file"),
            ("environ.obj", link("environ.obj", "/proc/self/environ"),
             "it is a file of the system's /proc or /sys, not a regular file"),
            ("fifo.obj", fifo("fifo.obj"), "it is a FIFO, not a regular file"),
            ("fifo.gltf", fifo("fifo.gltf"), "it is a FIFO, not a regular file"),
            ("fifo.ply", fifo("fifo.ply"), "it is a FIFO, not a regular file"),
            ("fifo.stl", fifo("fifo.stl"), "it is a FIFO, not a regular file"),
        ]
        for name, prepare, expected in rows:
            with self.subTest(name):
                prepare(self)
                before = snapshot(self.root)
                # Standard input a pipe that no one writes: read, it would stall.
                began = time.monotonic()
                done = subprocess.run([KWO_HOST, "import", name, "-o", "out.asc"],
                                      cwd=self.folder, stdin=subprocess.PIPE, capture_output=True,
                                      timeout=30)
                self.assertLess(time.monotonic() - began, 5)
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertEqual(done.stderr.decode().strip(),
                                 f"kwo-host: cannot import {name}: {expected}")
                self.assertEqual(snapshot(self.root), before)
                os.remove(os.path.join(self.folder, name))

    def test_a_missing_companion_says_which_file_to_bring(self):
        model = self.write_model("gltf", "Box0.bin")
        status, said, _ = self.run_import(model)
        self.assertEqual(status, 1, said)
        self.assertRegex(said, r'^kwo-host: cannot import model\.gltf: it needs Box0\.bin, which '
                               r'is not beside it; open model\.gltf together with Box0\.bin '
                               r'\(assimp cannot read it: ".*Box0\.bin.*"\)$')


if WINE:
    # Links and FIFOs are this machine's; the Windows names are in the table.
    del ModelFileTest

if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], *ARGS])
