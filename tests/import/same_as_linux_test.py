#!/usr/bin/env python3
"""kwo-host.exe under Wine against the Linux kwo-host: the same model file,
byte for byte, from every fixture and every shared import model, with and
without --faces, the same messages and exit status, and the same GIF frames.

    same_as_linux_test.py KWO_HOST_EXE LINUX_KWO_HOST FIXTURES MODELS [unittest names...]

Both programs run in folders of their own with the same arguments, so what
they print names the same files. Windows ends lines with CR LF on the
console; that is the one difference allowed in what they print.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "kwo_host"))
sys.path.insert(0, HERE)
import kwo_host_test as host  # noqa: E402  the GIF decoder
import make_fixtures  # noqa: E402

WINDOWS = ""
LINUX = ""
FIXTURES = ""
MODELS = ""
FORMATS = (".obj", ".stl", ".ply", ".gltf", ".glb", ".dae", ".3ds", ".fbx", ".off")
# Small enough to simplify every shared model, and the fixtures to a few faces.
FACES = {"models": "1000", "fixtures": "10"}


def model_files(folder):
    """Every model file under the folder, companions (.mtl, .bin) left out."""
    found = []
    for top, _, names in os.walk(folder):
        found += [os.path.join(top, n) for n in names if n.lower().endswith(FORMATS)]
    return sorted(found)


def first_difference(want, got):
    """Where two model files part, with the line there in each."""
    at = next((i for i, (a, b) in enumerate(zip(want, got)) if a != b), min(len(want), len(got)))
    start = want.rfind(b"\n", 0, at) + 1
    line = want.count(b"\n", 0, at) + 1
    texts = [text[start:].split(b"\n")[0] for text in (want, got)]
    return (f"the model files ({len(want)} and {len(got)} bytes) differ at byte {at}, line "
            f"{line}: {texts[0]!r} on Linux, {texts[1]!r} on Windows")


class Runs:
    """A folder for each program; the same command in both."""

    def __init__(self):
        self.top = tempfile.mkdtemp(prefix="same-as-linux-")
        self.dirs = {name: os.path.join(self.top, name) for name in ("linux", "windows")}
        self.clear()

    def run(self, *args):
        """(status, output, error) of each program, Windows's lines ended as Linux's."""
        done = {}
        # kwo-host's staging folder apart from what is compared; under Wine it
        # is in the prefix (and Wine's own files follow TMPDIR: it stays).
        linux_env = dict(os.environ, TMPDIR=os.path.join(self.top, "tmp"))
        for name, program, env in (("linux", [LINUX], linux_env),
                                   ("windows", ["wine", WINDOWS], os.environ)):
            # Into files, not pipes: the Wine server that wine starts holds on
            # to its output, and a pipe would stay open until that server ends.
            with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
                p = subprocess.run([*program, *args], stdout=out, stderr=err,
                                   stdin=subprocess.DEVNULL, cwd=self.dirs[name], env=env,
                                   timeout=300)
                texts = []
                for f in (out, err):
                    f.seek(0)
                    texts.append(f.read().replace(b"\r\n", b"\n").decode())
            done[name] = (p.returncode, *texts)
        return done["linux"], done["windows"]

    def read(self, name):
        """The two files of that name, Linux's first; None where there is none."""
        out = []
        for folder in (self.dirs["linux"], self.dirs["windows"]):
            path = os.path.join(folder, name)
            if os.path.exists(path):
                with open(path, "rb") as f:
                    out.append(f.read())
            else:
                out.append(None)
        return out

    def clear(self):
        for folder in (*self.dirs.values(), os.path.join(self.top, "tmp")):
            shutil.rmtree(folder, ignore_errors=True)
            os.mkdir(folder)

    def remove(self):
        shutil.rmtree(self.top)


class SameCase(unittest.TestCase):
    def setUp(self):
        self.runs = Runs()
        self.addCleanup(self.runs.remove)

    def assertSameImports(self, files, faces):
        """Each file imported by both, as it is and simplified to `faces`."""
        self.assertTrue(files, "nothing to import")
        for path in files:
            for extra in ([], ["--faces", faces]):
                with self.subTest(os.path.relpath(path, os.path.dirname(os.path.dirname(path))),
                                  options=" ".join(extra)):
                    self.runs.clear()
                    linux, windows = self.runs.run("import", path, "-o", "out.asc", *extra)
                    self.assertEqual(windows[0], linux[0], f"exit status: {windows}")
                    want, got = self.runs.read("out.asc")
                    self.assertEqual(want is None, linux[0] != 0, linux)
                    if want != got:
                        self.fail(first_difference(want, got))
                    self.assertEqual(windows, linux, "what they print")


class SameAscTest(SameCase):
    def test_fixtures(self):
        generated = os.path.join(self.runs.top, "generated")
        os.mkdir(generated)
        make_fixtures.write_torus_ply(os.path.join(generated, "torus.ply"), 80)
        make_fixtures.write_too_large(os.path.join(generated, "too-large.gltf"))
        self.assertSameImports(model_files(FIXTURES) + model_files(generated), FACES["fixtures"])

    def test_shared_import_models(self):
        self.assertSameImports(model_files(MODELS), FACES["models"])


class SameAscLargeTest(SameCase):
    def test_a_100_mb_binary_stl(self):
        model = os.path.join(self.runs.top, "torus.stl")
        make_fixtures.write_large(model)
        self.assertSameImports([model], "100000")


class SameGifTest(SameCase):
    def assertSameGifs(self, name):
        want, got = (host.decode_gif(os.path.join(d, name)) for d in
                     (self.runs.dirs["linux"], self.runs.dirs["windows"]))
        self.assertEqual(got[:2], want[:2], "width and height")
        self.assertEqual(got[3:], want[3:], "frame delays and loop count")
        self.assertEqual(len(got[2]), len(want[2]), "frames")
        for n, (a, b) in enumerate(zip(got[2], want[2]), 1):
            self.assertTrue(a == b, f"frame {n} differs in {sum(p != q for p, q in zip(a, b))} "
                            "pixels")

    def test_render_of_every_format_writes_the_same_frames(self):
        cases = [(os.path.join(MODELS, "obj", "teapot.obj"), []),
                 (os.path.join(MODELS, "gltf", "TestScene", "TestScene.gltf"),
                  ["--accumulate", "--color", "0x40C0FF", "--delay", "7"]),
                 (os.path.join(MODELS, "gltf", "Duck.glb"), []),
                 (os.path.join(MODELS, "dae", "duck.dae"), []),
                 (os.path.join(MODELS, "3ds", "jeep1.3ds"), []),
                 (os.path.join(MODELS, "off", "Wuson.off"), []),
                 (os.path.join(MODELS, "stl", "Spider_binary.stl"), []),
                 (os.path.join(FIXTURES, "sides.ply"), ["--background", "0x202020"])]
        for model, extra in cases:
            with self.subTest(os.path.basename(model)):
                self.runs.clear()
                linux, windows = self.runs.run("render", "--model", model, "--frames", "24",
                                               "--width", "200", "--height", "150",
                                               "--out", "turn.gif", *extra)
                self.assertEqual(linux[0], 0, linux)
                self.assertEqual(windows, linux)
                self.assertSameGifs("turn.gif")

    def test_without_out_the_gif_is_named_after_the_model(self):
        linux, windows = self.runs.run("render", "--model", os.path.join(FIXTURES, "house.obj"),
                                       "--frames", "5", "--width", "80", "--height", "60")
        self.assertEqual(linux[0], 0, linux)
        self.assertEqual(windows, linux)
        self.assertSameGifs("house.gif")


def main():
    global WINDOWS, LINUX, FIXTURES, MODELS
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    WINDOWS, LINUX, FIXTURES, MODELS = (os.path.abspath(a) for a in sys.argv[1:5])
    for program in (WINDOWS, LINUX):
        if not os.access(program, os.X_OK):
            sys.exit(f"{program} is missing: the Linux one comes from the linux-release "
                     "build, which tools/test.sh makes before this one")
    unittest.main(argv=[sys.argv[0], *sys.argv[5:]], verbosity=2)


if __name__ == "__main__":
    main()
