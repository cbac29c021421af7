#!/usr/bin/env python3
"""Runs kwo-host as a user would and looks at what it leaves behind.

    kwo_host_test.py KWO_HOST MODELS_DIR [unittest names...]

The pictures are decoded here with the standard library alone (PNG through
zlib, GIF through an LZW decoder of its own), so the checks do not trust the
libraries kwo-host writes with.
"""

import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

KWO_HOST = ""
MODELS = ""


def model_text(name):
    with open(os.path.join(MODELS, name), encoding="ascii") as f:
        return f.read()


def expected_counts(text):
    """What the reader should make of a well-formed model file."""
    tokens = text.split()
    vertices = []
    faces = []
    for i, token in enumerate(tokens):
        if token == "Tri-mesh,":
            # Tri-mesh, Vertices: N Faces: M
            vertices.append(int(tokens[i + 2]))
            faces.append(int(tokens[i + 4]))
    return {
        "vertices": vertices,
        "faces": faces,
        # The reader adds a light and a camera where the file has none.
        "lights": max(1, tokens.count("Direct")),
        "cameras": max(1, tokens.count("Camera")),
    }


def read_raw(path, width, height):
    with open(path, "rb") as f:
        data = f.read()
    if len(data) != width * height * 4:
        raise AssertionError(f"{path}: {len(data)} bytes, not {width * height * 4}")
    return list(struct.unpack(f"<{width * height}I", data))


def decode_png(path):
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    at = 8
    idat = b""
    width = height = None
    while at < len(data):
        (length,) = struct.unpack(">I", data[at:at + 4])
        kind = data[at + 4:at + 8]
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            width, height, depth, color_type = struct.unpack(">IIBB", body[:10])
            assert (depth, color_type) == (8, 2), "expected 8-bit RGB"
        elif kind == b"IDAT":
            idat += body
    raw = zlib.decompress(idat)
    stride = width * 3
    rows = []
    previous = bytearray(stride)
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind, row = line[0], bytearray(line[1:])
        for x in range(stride):
            left = row[x - 3] if x >= 3 else 0
            up = previous[x]
            up_left = previous[x - 3] if x >= 3 else 0
            if kind == 1:
                row[x] = (row[x] + left) & 0xFF
            elif kind == 2:
                row[x] = (row[x] + up) & 0xFF
            elif kind == 3:
                row[x] = (row[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - up_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
                pred = left if pa <= pb and pa <= pc else (up if pb <= pc else up_left)
                row[x] = (row[x] + pred) & 0xFF
        rows.append(row)
        previous = row
    pixels = []
    for row in rows:
        for x in range(width):
            r, g, b = row[3 * x:3 * x + 3]
            pixels.append(r << 16 | g << 8 | b)
    return width, height, pixels


def lzw_decode(data, min_size):
    clear = 1 << min_size
    end = clear + 1
    size = min_size + 1
    table = [[i] for i in range(clear)] + [None, None]
    out = []
    prev = None
    bit = 0
    while bit + size <= len(data) * 8:
        chunk = int.from_bytes(data[bit >> 3:(bit >> 3) + 3], "little")
        code = (chunk >> (bit & 7)) & ((1 << size) - 1)
        bit += size
        if code == clear:
            size = min_size + 1
            table = table[:clear + 2]
            prev = None
            continue
        if code == end:
            break
        if prev is None:
            entry = table[code]
        elif code < len(table):
            entry = table[code]
            table.append(prev + [entry[0]])
        elif code == len(table):
            entry = prev + [prev[0]]
            table.append(entry)
        else:
            raise AssertionError(f"LZW code {code} past the table ({len(table)})")
        out.extend(entry)
        prev = entry
        if len(table) == (1 << size) and size < 12:
            size += 1
    return out


def sub_blocks(data, at):
    out = b""
    while data[at] != 0:
        out += data[at + 1:at + 1 + data[at]]
        at += 1 + data[at]
    return out, at + 1


def decode_gif(path):
    """The picture after each frame, the frame delays and the loop count."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:6] == b"GIF89a", "not a GIF89a file"
    width, height, packed = struct.unpack("<HHB", data[6:11])
    at = 13
    palette = []
    if packed & 0x80:
        entries = 2 << (packed & 7)
        for i in range(entries):
            r, g, b = data[at + 3 * i:at + 3 * i + 3]
            palette.append(r << 16 | g << 8 | b)
        at += 3 * entries
    canvas = [None] * (width * height)
    frames = []
    delays = []
    loops = None
    while True:
        kind = data[at]
        if kind == 0x3B:
            break
        if kind == 0x21:
            label = data[at + 1]
            body, at = sub_blocks(data, at + 2)
            if label == 0xF9:
                delays.append(struct.unpack("<H", body[1:3])[0])
                assert body[0] >> 2 & 7 in (0, 1), "frames are drawn over the last"
            elif label == 0xFF and body[:12] == b"NETSCAPE2.0\x01":
                loops = struct.unpack("<H", body[12:14])[0]
        elif kind == 0x2C:
            left, top, w, h, flags = struct.unpack("<HHHHB", data[at + 1:at + 10])
            assert not flags & 0x80, "frames use the one global palette"
            assert not flags & 0x40, "frames are not interlaced"
            min_size = data[at + 10]
            body, at = sub_blocks(data, at + 11)
            indices = lzw_decode(body, min_size)
            assert len(indices) >= w * h, "image data ends early"
            for y in range(h):
                for x in range(w):
                    canvas[(top + y) * width + left + x] = palette[indices[y * w + x]]
            frames.append(list(canvas))
        else:
            raise AssertionError(f"unexpected block 0x{kind:02x} at {at}")
    return width, height, frames, delays, loops


def meshless_models():
    """Files that read as valid scenes holding no mesh: (what, text)."""
    steps = model_text("steps.asc")
    return [
        ("empty file", ""),
        ("any text", "These are notes, not a model.\n"),
        ("light and camera only", steps[:steps.index('Named object: "Steps"')]),
    ]


class KwoHostCase(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="kwo-host-test-")
        # kwo-host makes its staging folder in here: the tests see what it leaves.
        self.tmp = os.path.join(self.dir, "tmp")
        os.mkdir(self.tmp)

    def tearDown(self):
        shutil.rmtree(self.dir)

    def path(self, name):
        return os.path.join(self.dir, name)

    def run_host(self, *args):
        env = dict(os.environ, TMPDIR=self.tmp)
        return subprocess.run([KWO_HOST, *args], capture_output=True, text=True, env=env,
                              cwd=self.dir, timeout=120)

    def host_ok(self, *args):
        done = self.run_host(*args)
        self.assertEqual(done.returncode, 0, f"kwo-host {args}:\n{done.stdout}\n{done.stderr}")
        return done

    def render_raw(self, name, *args, width=96, height=72):
        raw = self.path(name)
        self.host_ok("render", "--width", str(width), "--height", str(height), "--raw", raw,
                     *args)
        return read_raw(raw, width, height)

    def write(self, name, data):
        path = self.path(name)
        with open(path, "wb" if isinstance(data, bytes) else "w") as f:
            f.write(data)
        return path

    def assertSamePixels(self, got, want, what=""):
        """Pictures are long lists: report where they differ, not a full diff."""
        self.assertEqual(len(got), len(want), what)
        differ = [i for i, (a, b) in enumerate(zip(got, want)) if a != b]
        if differ:
            i = differ[0]
            self.fail(f"{what}: {len(differ)} pixels differ, the first at {i}: "
                      f"0x{got[i]:06X} instead of 0x{want[i]:06X}")

    def assertStagingGone(self):
        self.assertEqual(os.listdir(self.tmp), [], "the staging folder is left behind")


class RenderTest(KwoHostCase):
    def setUp(self):
        super().setUp()
        self.cube = os.path.join(MODELS, "cube.asc")

    def test_png_and_raw_show_the_model_in_its_colour_on_the_background(self):
        color, background = 0x3366CC, 0x102030
        width, height = 160, 120
        png = self.path("last.png")
        raw = self.path("last.raw")
        done = self.host_ok("render", "--model", self.cube, "--width", str(width),
                            "--height", str(height), "--frames", "30",
                            "--color", f"0x{color:06X}", "--background", f"0x{background:06X}",
                            "--out", png, "--raw", raw)
        pixels = read_raw(raw, width, height)
        drawn = pixels.count(color)
        self.assertGreater(drawn, 50, "the wire-frame is drawn")
        self.assertGreater(pixels.count(background), width * height // 2)
        self.assertEqual(drawn + pixels.count(background), len(pixels),
                         "a wire-frame has only its colour on the background")
        png_width, png_height, png_pixels = decode_png(png)
        self.assertEqual((png_width, png_height), (width, height))
        self.assertSamePixels(png_pixels, pixels, "the PNG is the last framebuffer")
        # The module's own read prints the reader's lines once.
        self.assertEqual(done.stdout.count("Object has 8 vertices"), 1, done.stdout)
        self.assertStagingGone()

    def test_scaled_png_shows_each_pixel_as_a_block(self):
        width, height, scale = 96, 72, 3
        png = self.path("big.png")
        raw = self.path("big.raw")
        self.host_ok("render", "--model", self.cube, "--width", str(width), "--height",
                     str(height), "--frames", "10", "--scale", str(scale), "--out", png,
                     "--raw", raw)
        pixels = read_raw(raw, width, height)
        self.assertIn(0x00FF00, pixels)
        png_width, png_height, png_pixels = decode_png(png)
        self.assertEqual((png_width, png_height), (width * scale, height * scale))
        blocks = [pixels[(y // scale) * width + x // scale]
                  for y in range(height * scale) for x in range(width * scale)]
        self.assertSamePixels(png_pixels, blocks, "each pixel as a 3 x 3 block")

    def test_each_pass_turns_the_model_and_runs_repeat(self):
        one = self.render_raw("one.raw", "--frames", "1")
        again = self.render_raw("again.raw", "--frames", "1")
        later = self.render_raw("later.raw", "--frames", "45")
        self.assertSamePixels(again, one, "a second run")
        self.assertTrue(one != later, "45 passes turn the model further than one")
        self.assertIn(0x00FF00, one, "the default colour")
        self.assertIn(0x00FF00, later)

    def test_accumulate_draws_every_pass_over_the_last(self):
        kept = self.render_raw("kept.raw", "--frames", "20", "--accumulate")
        cleared = self.render_raw("cleared.raw", "--frames", "20")
        drawn_kept = {i for i, p in enumerate(kept) if p != 0}
        drawn_cleared = {i for i, p in enumerate(cleared) if p != 0}
        self.assertTrue(drawn_cleared)
        self.assertLess(drawn_cleared, drawn_kept, "the last pass lies over the earlier ones")
        first_kept = self.render_raw("first-kept.raw", "--frames", "1", "--accumulate")
        first = self.render_raw("first.raw", "--frames", "1")
        self.assertSamePixels(first_kept, first, "one pass sees the same cleared picture")

    def test_a_model_anywhere_on_disk_is_drawn_as_from_the_module_folder(self):
        folder = self.path("deep/er")
        os.makedirs(folder)
        moved = os.path.join(folder, "Some Model.ASC")
        shutil.copy(os.path.join(MODELS, "steps.asc"), moved)
        here = self.render_raw("here.raw", "--model", moved, "--frames", "10")
        bundled = self.render_raw("bundled.raw", "--model", os.path.join(MODELS, "steps.asc"),
                                  "--frames", "10")
        cube = self.render_raw("cube.raw", "--model", self.cube, "--frames", "10")
        self.assertSamePixels(here, bundled, "the moved model")
        self.assertTrue(here != cube, "another model is drawn otherwise")
        self.assertStagingGone()

    def test_a_model_that_is_missing_or_malformed_is_refused(self):
        text = model_text("cube.asc")
        cases = [
            ("missing", self.path("nothere.asc"), "cannot open"),
            ("folder", self.path("tmp"), "not a file"),
            ("no vertex count", self.write("novertices.asc", text.replace("Vertices:", "V:")),
             "malformed"),
            ("bad face index", self.write("badindex.asc", text.replace("C:1 ", "C:99 ")),
             "malformed"),
        ]
        for what, model, message in cases:
            with self.subTest(what):
                out = self.path("out.png")
                done = self.run_host("render", "--model", model, "--frames", "2", "--out", out)
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertIn(message, done.stderr)
                self.assertIn(os.path.basename(model), done.stderr)
                self.assertFalse(os.path.exists(out), "no picture for a refused model")
        self.assertStagingGone()

    def test_a_model_without_a_mesh_is_refused_without_a_picture(self):
        for what, text in meshless_models():
            with self.subTest(what):
                model = self.write("nomesh.asc", text)
                stored = self.write("nomesh.bin", block(1, 0xFF0000, b"nomesh.asc"))
                ways = [
                    ("--out", ["--model", model, "--out", self.path("out.png")]),
                    ("default picture", ["--model", model]),
                    ("--load-settings", ["--load-settings", stored, "--model-dir", self.dir,
                                         "--raw", self.path("out.raw")]),
                ]
                for way, args in ways:
                    with self.subTest(way):
                        done = self.run_host("render", "--frames", "2", *args)
                        self.assertEqual(done.returncode, 1, done.stderr)
                        self.assertIn("nomesh.asc has no mesh", done.stderr)
                        self.assertEqual(sorted(os.listdir(self.dir)),
                                         ["nomesh.asc", "nomesh.bin", "tmp"],
                                         "no picture is written")
        self.assertStagingGone()

    def test_names_the_effect_would_not_load_are_refused(self):
        for name in ["a:b.asc", "back\\slash.asc", "NUL.asc", "com3.asc", "CON .asc", "..."]:
            with self.subTest(name):
                folder = self.path("names")
                os.makedirs(folder, exist_ok=True)
                model = os.path.join(folder, name)
                shutil.copy(self.cube, model)
                done = self.run_host("render", "--model", model, "--frames", "1",
                                     "--raw", self.path("x.raw"))
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertIn("not a model name the effect loads", done.stderr)
                self.assertFalse(os.path.exists(self.path("x.raw")))

    def test_a_staging_folder_too_deep_for_the_module_is_refused(self):
        deep = self.tmp
        while len(deep) < 250:
            deep = os.path.join(deep, "d" * 40)
        os.makedirs(deep)
        env = dict(os.environ, TMPDIR=deep)
        done = subprocess.run([KWO_HOST, "render", "--frames", "1", "--raw", self.path("x.raw")],
                              capture_output=True, text=True, env=env, timeout=60)
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertIn("TMPDIR", done.stderr)
        self.assertEqual(os.listdir(deep), [], "the staging folder is removed")



class ExitTest(KwoHostCase):
    """The exit statuses, each as a user meets it: 0 done, 1 failed (the one
    line says what, and a file that does not open or write is named with the
    system's reason), 2 a command line that does not parse (one line, and
    where the command's options are told), 130 interrupted."""

    def test_each_status_and_its_one_line(self):
        cube = os.path.join(MODELS, "cube.asc")
        self.write("notafolder", "a file")
        missing = self.path("nothere.asc")
        inside_a_file = self.path("notafolder/model.asc")
        x_png = self.path("x.png")
        render = ["render", "--model", cube, "--frames", "1"]
        cases = [
            (0, ["--version"], None),
            (0, ["--help"], None),
            (0, ["render", "--help"], None),
            (0, ["check", cube], None),
            (0, [*render, "--raw", self.path("x.raw")], None),
            (2, [], "A subcommand is required (see kwo-host --help)"),
            (2, ["frobnicate"], "(see kwo-host --help)"),
            (2, [*render, "--width", "0"], "--width"),
            (2, [*render, "--frames", "x"], "--frames"),
            (2, [*render, "--no-such-option"], "--no-such-option"),
            (2, [*render, "--color", "green"], '--color: takes a colour 0xRRGGBB, #RRGGBB or '
                                               'RRGGBB, not "green"'),
            (2, [*render, "--background", "red"], '--background: takes a colour'),
            (2, [*render, "--color", "0x1000000"], "--color"),
            (2, [*render, "--out", "picture.bmp"], "name the picture .gif or .png"),
            (2, [*render, "--scale", "0", "--out", x_png], "--scale"),
            (2, [*render, "--scale", "65", "--out", x_png], "--scale"),
            (2, [*render, "--scale", "2", "--out", self.path("x.gif")],
             "--scale: enlarges a PNG picture"),
            (2, [*render, "--scale", "2"], "--scale: enlarges a PNG picture"),
            (2, ["render", "--load-settings", "a.blk", "--model", cube], "excludes"),
            (2, ["check"], "(see kwo-host check --help)"),
            (2, ["check", cube, cube], "(see kwo-host check --help)"),
            (2, ["settings"], "(see kwo-host settings --help)"),
            (1, ["check", missing], f"cannot open {missing}: No such file or directory"),
            (1, ["check", inside_a_file], f"cannot open {inside_a_file}: Not a directory"),
            (1, ["check", self.tmp], f"{self.tmp} is not a file"),
            (1, ["render", "--model", missing],
             f"cannot open the model {missing}: No such file or directory"),
            # The writer names the folder it cannot write into.
            (1, [*render, "--out", self.path("nowhere/x.png")],
             ("cannot write", self.path("nowhere"), ": No such file or directory")),
            (1, [*render, "--raw", self.path("notafolder/x.raw")],
             ("cannot write", self.path("notafolder"), ": Not a directory")),
            (1, ["settings", missing], f"cannot read {missing}: No such file or directory"),
            (1, ["render", "--module", missing],
             f"no module file at {missing}: No such file or directory"),
        ]
        for status, args, said in cases:
            with self.subTest(args):
                done = self.run_host(*args)
                self.assertEqual(done.returncode, status, done.stdout + done.stderr)
                errors = done.stderr.splitlines()
                if status == 0:
                    self.assertEqual(errors, [])
                    self.assertTrue(done.stdout.strip())
                    continue
                self.assertEqual(len(errors), 1, done.stderr)
                self.assertTrue(errors[0].startswith("kwo-host: "), errors[0])
                for part in (said,) if isinstance(said, str) else said:
                    self.assertIn(part, errors[0])
                if status == 2:
                    self.assertTrue(errors[0].endswith(" --help)"), errors[0])
                    self.assertEqual(done.stdout, "", "nothing runs")
        self.assertFalse(os.path.exists(x_png))
        self.assertStagingGone()

    def test_interrupted_render_ends_with_130_and_removes_its_staging_folder(self):
        env = dict(os.environ, TMPDIR=self.tmp)
        raw = self.path("x.raw")
        process = subprocess.Popen([KWO_HOST, "render", "--frames", "100000", "--raw", raw],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
        try:
            deadline = time.monotonic() + 30
            while not os.listdir(self.tmp) and time.monotonic() < deadline:
                time.sleep(0.01)
            self.assertTrue(os.listdir(self.tmp), "a staging folder while rendering")
            process.send_signal(signal.SIGINT)
            _, err = process.communicate(timeout=30)
        finally:
            process.kill()
            process.wait()
        self.assertEqual(process.returncode, 130, err)
        self.assertEqual(err.decode().splitlines(), ["kwo-host: interrupted"])
        self.assertFalse(os.path.exists(raw))
        self.assertStagingGone()


class GifTest(KwoHostCase):
    def test_gif_holds_every_frame_and_loops(self):
        frames, width, height = 12, 96, 72
        gif = self.path("turn.gif")
        self.host_ok("render", "--width", str(width), "--height", str(height),
                     "--frames", str(frames), "--color", "0xFFCC00",
                     "--background", "0x000040", "--delay", "3", "--out", gif)
        gif_width, gif_height, pictures, delays, loops = decode_gif(gif)
        self.assertEqual((gif_width, gif_height), (width, height))
        self.assertEqual(len(pictures), frames)
        self.assertEqual(delays, [3] * frames)
        self.assertEqual(loops, 0, "loops forever")
        for n in (1, 7, frames):
            with self.subTest(frame=n):
                raw = self.render_raw(f"f{n}.raw", "--frames", str(n), "--color", "0xFFCC00",
                                      "--background", "0x000040", width=width, height=height)
                self.assertSamePixels(pictures[n - 1], raw, f"GIF frame {n}")
        self.assertStagingGone()

    def test_accumulated_gif_frames_keep_the_earlier_passes(self):
        gif = self.path("kept.gif")
        self.host_ok("render", "--width", "64", "--height", "48", "--frames", "8",
                     "--accumulate", "--out", gif)
        _, _, pictures, _, _ = decode_gif(gif)
        raw = self.render_raw("kept.raw", "--frames", "8", "--accumulate", width=64, height=48)
        self.assertSamePixels(pictures[-1], raw, "the last GIF frame")
        drawn = [sum(1 for p in picture if p != 0) for picture in pictures]
        self.assertEqual(drawn, sorted(drawn), "nothing drawn is taken away")
        self.assertLess(drawn[0], drawn[-1])

    def test_default_output_is_a_gif_named_after_the_model(self):
        self.host_ok("render", "--model", os.path.join(MODELS, "steps.asc"), "--width", "40",
                     "--height", "30", "--frames", "3")
        _, _, pictures, _, _ = decode_gif(self.path("steps.gif"))
        self.assertEqual(len(pictures), 3)


class CheckTest(KwoHostCase):
    def test_good_models_give_the_reader_lines_and_a_summary(self):
        for name in ["cube.asc", "steps.asc", "castle.asc"]:
            with self.subTest(name):
                model = os.path.join(MODELS, name)
                want = expected_counts(model_text(name))
                done = self.host_ok("check", model)
                lines = done.stdout.splitlines()
                reader_lines = []
                for v, f in zip(want["vertices"], want["faces"]):
                    reader_lines += [f"Object has {v} vertices", f"Object has {f} faces"]
                self.assertEqual(lines[:-1], reader_lines)
                self.assertEqual(
                    lines[-1],
                    f"{model}: meshes {len(want['vertices'])}, vertices {sum(want['vertices'])}, "
                    f"faces {sum(want['faces'])}, lights {want['lights']}, "
                    f"cameras {want['cameras']}")
                self.assertEqual(done.stderr, "", "no warning for a model with meshes")

    def test_a_model_without_a_mesh_is_valid_with_a_warning(self):
        for what, text in meshless_models():
            with self.subTest(what):
                model = self.write("nomesh.asc", text)
                want = expected_counts(text)
                done = self.host_ok("check", model)
                self.assertEqual(done.stdout.splitlines(), [
                    f"{model}: meshes 0, vertices 0, faces 0, lights {want['lights']}, "
                    f"cameras {want['cameras']}"])
                warnings = done.stderr.splitlines()
                self.assertEqual(len(warnings), 1, done.stderr)
                self.assertIn("warning", warnings[0])
                self.assertIn(f"{model} has no mesh", warnings[0])

    def test_malformed_models_give_the_reader_message_and_status_1(self):
        text = model_text("cube.asc")
        # The cube's name is on line 3, vertex 3 on line 9, face 0 on line 15.
        cases = [
            ("no vertex count", text.replace("Vertices:", "V:"), '"Vertices" not found',
             "the end of the file"),
            ("face index out of range", text.replace("C:1 ", "C:99 "), "Face index out of range",
             "line 15"),
            ("cut in the vertex list", text[:text.index("Vertex 3:") + 12], "Exitting...",
             "the end of the file"),
            ("token too long", text.replace("Cube", "C" * 120), "Token longer than 79", "line 3"),
            ("a word for a number", text.replace("Y: -80     Z: 80", "Y: abc Z: 80"),
             "Number not found", "line 9"),
        ]
        for what, body, message, place in cases:
            with self.subTest(what):
                model = self.write("bad.asc", body)
                done = self.run_host("check", model)
                self.assertEqual(done.returncode, 1, done.stdout)
                last = done.stdout.splitlines()[-1]
                self.assertIn(message, last)
                self.assertTrue(last.endswith("Exitting..."), last)
                self.assertNotIn("meshes", done.stdout)
                self.assertIn(f"malformed: the reader stops at {place} with", done.stderr)

    def test_missing_file(self):
        done = self.run_host("check", self.path("nothere.asc"))
        self.assertEqual(done.returncode, 1)
        self.assertIn("nothere.asc", done.stderr)


def check_failure(case, model):
    """The reader's message for a malformed model, as kwo-host check gives it."""
    done = case.run_host("check", model)
    case.assertEqual(done.returncode, 1, done.stderr)
    said = re.search(r'the reader stops at [^"]* with "(.*)"$', done.stderr.rstrip())
    case.assertIsNotNone(said, done.stderr)
    return said.group(1)


def block(enabled, color, name):
    return struct.pack("<iI", enabled, color) + name


class SettingsTest(KwoHostCase):
    def setUp(self):
        super().setUp()
        self.cube = os.path.join(MODELS, "cube.asc")

    def test_saved_block_restores_the_same_instance(self):
        saved = self.path("saved.bin")
        first = self.render_raw("first.raw", "--model", self.cube, "--color", "0x123456",
                                "--frames", "30", "--save-settings", saved)
        with open(saved, "rb") as f:
            self.assertEqual(f.read(), block(1, 0x123456, b"cube.asc"))
        restored = self.render_raw("restored.raw", "--load-settings", saved, "--frames", "30")
        self.assertSamePixels(restored, first, "the restored instance")
        again = self.path("again.bin")
        self.host_ok("render", "--load-settings", saved, "--frames", "1", "--raw",
                     self.path("x.raw"), "--save-settings", again)
        with open(again, "rb") as f:
            self.assertEqual(f.read(), block(1, 0x123456, b"cube.asc"))

    def test_block_from_a_file_is_used_as_it_is(self):
        folder = self.path("models")
        os.mkdir(folder)
        # Another letter case, as a block written on Windows or saved from the
        # upper-case list may have it (the block holds the system's code page,
        # UTF-8 here).
        cases = [("ASCII", "my.asc", b"MY.ASC"),
                 ("Windows-1252 capitals", "théière.asc", "THÉIÈRE.ASC".encode())]
        for what, file, name in cases:
            with self.subTest(what):
                shutil.copy(os.path.join(MODELS, "steps.asc"), os.path.join(folder, file))
                stored = self.write("stored.bin", block(1, 0xABCDEF, name))
                restored = self.render_raw("restored.raw", "--load-settings", stored,
                                           "--model-dir", folder, "--frames", "5")
                direct = self.render_raw("direct.raw", "--model", os.path.join(folder, file),
                                         "--color", "0xABCDEF", "--frames", "5")
                self.assertSamePixels(restored, direct, "the restored instance")
                self.assertIn(0xABCDEF, restored)
        off = self.write("off.bin", block(0, 0xABCDEF, b"my.asc"))
        dark = self.render_raw("dark.raw", "--load-settings", off, "--model-dir", folder,
                               "--frames", "5", "--background", "0x112233")
        self.assertEqual(set(dark), {0x112233}, "a disabled instance draws nothing")
        self.assertStagingGone()

    def test_blocks_that_cannot_be_restored(self):
        cases = [
            ("missing model", block(1, 0xFF0000, b"nothere.asc"), "nothere.asc"),
            ("no model", block(1, 0xFF0000, b""), "names no model"),
            ("name too long", block(1, 0xFF0000, b"a" * 262), "at most 261"),
            ("not a plain name", block(1, 0xFF0000, b"../cube.asc"), "not a model name"),
        ]
        for what, data, message in cases:
            with self.subTest(what):
                stored = self.write("stored.bin", data)
                done = self.run_host("render", "--load-settings", stored, "--frames", "1",
                                     "--raw", self.path("x.raw"))
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertIn(message, done.stderr)
                self.assertFalse(os.path.exists(self.path("x.raw")))

    def test_settings_tells_what_the_effect_said_about_a_model_it_did_not_load(self):
        folder = self.path("models")
        os.mkdir(folder)
        self.write(os.path.join("models", "broken.asc"), model_text("steps.asc")[:200])
        cases = [
            ("missing", b"nothere.asc",
             "This effect is using a 3D model you don't have. No object will be loaded"),
            ("malformed", b"broken.asc", check_failure(self, os.path.join(folder, "broken.asc"))),
        ]
        for what, name, said in cases:
            with self.subTest(what):
                stored = self.write("stored.bin", block(1, 0x00FF00, name))
                done = self.host_ok("settings", stored, "--model-dir", folder)
                self.assertEqual(done.stdout.splitlines()[-1],
                                 "the effect said: Warning: " + said)

    def test_settings_shows_what_an_instance_keeps(self):
        stored = self.write("stored.bin", block(0, 0x00C0FF, b"cube.asc"))
        done = self.host_ok("settings", stored)
        self.assertEqual(done.stdout.splitlines(),
                         ["enabled: 0", "color: 0x00C0FF", "model: cube.asc"])
        # Words cut short keep the instance's defaults: enabled and green.
        short = self.write("short.bin", b"\x00\x00")
        done = self.host_ok("settings", short)
        self.assertEqual(done.stdout.splitlines(),
                         ["enabled: 1", "color: 0x00FF00", "model: "])


def main():
    global KWO_HOST, MODELS
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    KWO_HOST = os.path.abspath(sys.argv[1])
    MODELS = os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0], *sys.argv[3:]], verbosity=2)


if __name__ == "__main__":
    main()
