#!/usr/bin/env python3
"""kwo-host.exe under Wine at its edges: paths outside ASCII in --model, --out,
--raw, settings files and TEMP; model names the code page cannot hold; and
the effect's message boxes, answered and printed as the Linux kwo-host
prints them.

    kwo_host_exe_test.py KWO_HOST_EXE LINUX_KWO_HOST MODELS FIXTURES [unittest names...]

Wine runs with a UTF-8 locale that gives the prefix code page 1252: é is in
it, Cyrillic and CJK are not.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "kwo_host"))
import kwo_host_test as host  # noqa: E402  the PNG decoder, raw frames, blocks
sys.path.insert(0, os.path.join(HERE, "..", "import"))
import import_cli_test as cli  # noqa: E402  the table of names the host can open

WINDOWS = ""
LINUX = ""
MODELS = ""
FIXTURES = ""
ENV = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", WINEDEBUG="-all")
WIDTH, HEIGHT, FRAMES = 96, 72, 5
MISSING = "This effect is using a 3D model you don't have. No object will be loaded"


def windows_path(path):
    """The Unix path as Wine names it, on drive Z:."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def run(program, args, cwd, temp=None, env=None):
    """(status, output, error) of the program; TEMP and TMP set when given.

    Into files, not pipes: the Wine server that wine starts holds on to its
    output, and a pipe would stay open until that server ends. Wine takes
    TEMP from its prefix, not from the environment, so a TEMP of the test's
    goes through cmd's set; the arguments have no spaces then.
    """
    if program == WINDOWS:
        command = ["wine", WINDOWS, *args]
        if temp is not None:
            t = windows_path(temp)
            command = ["wine", "cmd", "/c",
                       f"set TEMP={t}&& set TMP={t}&& {windows_path(WINDOWS)} {' '.join(args)}"]
    else:
        command = [program, *args]
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        p = subprocess.run(command, stdout=out, stderr=err, stdin=subprocess.DEVNULL, cwd=cwd,
                           env=env or ENV, timeout=120)
        texts = []
        for f in (out, err):
            f.seek(0)
            texts.append(f.read().replace(b"\r\n", b"\n").decode())
    return p.returncode, texts[0], texts[1]


class EdgeCase(unittest.TestCase):
    def setUp(self):
        self.top = tempfile.mkdtemp(prefix="kwo-host-exe-")
        self.addCleanup(shutil.rmtree, self.top)

    def folder(self, name):
        path = os.path.join(self.top, name)
        os.makedirs(path, exist_ok=True)
        return path

    def host_ok(self, *args, temp=None):
        status, out, err = run(WINDOWS, list(args), self.top, temp)
        self.assertEqual(status, 0, f"kwo-host.exe {args}:\n{out}\n{err}")
        return out

    def render_raw(self, raw, *args, temp=None, width=WIDTH, height=HEIGHT):
        self.host_ok("render", "--width", str(width), "--height", str(height), "--frames",
                     str(FRAMES), "--raw", raw, *args, temp=temp)
        return host.read_raw(raw, width, height)

    def reference(self):
        """steps.asc from a folder of ASCII names."""
        plain = self.folder("plain")
        shutil.copy(os.path.join(MODELS, "steps.asc"), plain)
        return self.render_raw(os.path.join(plain, "ref.raw"), "--model",
                               os.path.join(plain, "steps.asc"))


class UnicodePathsTest(EdgeCase):
    def test_model_pictures_and_settings_in_folders_outside_ascii(self):
        want = self.reference()
        self.assertTrue(any(want), "the reference shows the model")
        cases = [("é dir", "stéps.asc"), ("Кириллица", "steps.asc"), ("漢字 模型", "steps.asc")]
        for name, model in cases:
            with self.subTest(name):
                folder = self.folder(name)
                shutil.copy(os.path.join(MODELS, "steps.asc"), os.path.join(folder, model))
                at = lambda file: os.path.join(folder, file)  # noqa: E731
                got = self.render_raw(at("out é.raw"), "--model", at(model), "--out",
                                      at("out.png"), "--save-settings", at("block.bin"))
                self.assertEqual(got, want, "the same pixels from there")
                _, _, png = host.decode_png(at("out.png"))
                self.assertEqual(png, want, "the PNG holds the last frame")
                with open(at("block.bin"), "rb") as f:
                    self.assertEqual(f.read(), host.block(1, 0x00FF00, model.encode("cp1252")))
                again = self.render_raw(at("again.raw"), "--load-settings", at("block.bin"),
                                        "--model-dir", folder)
                self.assertEqual(again, want, "the settings block restores the same instance")
                shown = self.host_ok("settings", at("block.bin"), "--model-dir", folder)
                self.assertEqual(shown.splitlines(),
                                 ["enabled: 1", "color: 0x00FF00", f"model: {model}"])
                checked = self.host_ok("check", at(model)).splitlines()[-1]
                self.assertEqual(checked, f"{at(model)}: meshes 1, vertices 20, faces 28, "
                                 "lights 1, cameras 1")
                # The import reads and writes there too, as on Linux.
                args = ["import", at(model), "-o", at("fitted é.asc")]
                self.host_ok(*args)
                with open(at("fitted é.asc"), "rb") as f:
                    fitted = f.read()
                os.remove(at("fitted é.asc"))
                self.assertEqual(run(LINUX, args, self.top)[0], 0)
                with open(at("fitted é.asc"), "rb") as f:
                    self.assertEqual(fitted, f.read(), "the same model file as on Linux")

    def test_a_temp_folder_outside_ascii_stages_the_module(self):
        want = self.reference()
        model = os.path.join(self.top, "plain", "steps.asc")
        house = os.path.join(FIXTURES, "house.obj")
        for name in ("é", "Кириллица", "漢字"):
            with self.subTest(name):
                temp = self.folder(os.path.join("temp", name))
                raw = os.path.join(self.top, "plain", "t.raw")
                self.assertEqual(self.render_raw(raw, "--model", model, temp=temp), want)
                # An import goes into the staging folder first.
                imported = self.render_raw(raw, "--model", house, temp=temp, width=640,
                                           height=480)
                self.assertTrue(any(imported), "the imported house is drawn")
                self.assertEqual(os.listdir(temp), [], "the staging folder is gone")
        status, _, err = run(WINDOWS, ["render", "--model", model, "--raw", raw], self.top,
                             temp=os.path.join(self.top, "temp", "nowhere"))
        self.assertEqual(status, 1, "the TEMP given is the one used")
        self.assertIn("staging folder", err)

    def test_a_model_name_the_code_page_cannot_hold_is_named_in_the_message(self):
        for name in ("模型.asc", "Модель.asc"):
            with self.subTest(name):
                model = os.path.join(self.folder("models"), name)
                shutil.copy(os.path.join(MODELS, "steps.asc"), model)
                raw = os.path.join(self.top, "x.raw")
                status, _, err = run(WINDOWS, ["render", "--model", model, "--raw", raw],
                                     self.top)
                self.assertEqual(status, 1, err)
                self.assertIn(f'the model name "{name}"', err)
                self.assertIn("code page 1252 cannot hold", err)
                self.assertNotIn("?", err)
                self.assertFalse(os.path.exists(raw))


class HostNamesTest(EdgeCase):
    """The names the import writes, -o refuses and check warns of, under the
    code page Wine takes from the locale: 1252 for C.UTF-8, 1251 for
    ru_RU.UTF-8, 932 for ja_JP.UTF-8. The two are made here (localedef, into
    a folder of the test's own that LOCPATH names)."""

    LOCALES = {1252: "C.UTF-8", 1251: "ru_RU.UTF-8", 932: "ja_JP.UTF-8"}

    def locale_env(self, code_page):
        name = self.LOCALES[code_page]
        env = dict(ENV, LANG=name, LC_ALL=name)
        if name != "C.UTF-8":
            made = os.path.join(self.top, "locales")
            os.makedirs(made, exist_ok=True)
            language = name.split(".")[0]
            subprocess.run(["localedef", "-i", language, "-f", "UTF-8",
                            os.path.join(made, name)], check=True, capture_output=True)
            env["LOCPATH"] = made
        return env

    def test_names_the_host_can_open_under_1252_1251_and_932(self):
        house = os.path.join(FIXTURES, "house.obj")
        for code_page in self.LOCALES:
            folder = self.folder(f"cp{code_page}")
            env = self.locale_env(code_page)

            def in_folder(args, env=env, folder=folder):
                return run(WINDOWS, args, folder, env=env)

            cli.check_host_names(self, in_folder, folder, house, code_page, f"cp{code_page}")


class MessageBoxTest(EdgeCase):
    def test_settings_ends_by_itself_and_prints_what_the_effect_said_as_on_linux(self):
        folder = self.folder("models")
        with open(os.path.join(folder, "broken.asc"), "w") as f:
            f.write(host.model_text("steps.asc")[:200])
        cases = [("missing model", b"nothere.asc", MISSING),
                 ("malformed model", b"broken.asc", None)]
        for what, name, said in cases:
            with self.subTest(what):
                stored = os.path.join(self.top, "stored.bin")
                with open(stored, "wb") as f:
                    f.write(host.block(1, 0x00FF00, name))
                args = ["settings", stored, "--model-dir", folder]
                windows = run(WINDOWS, args, self.top)
                self.assertEqual(windows[0], 0, windows)
                last = windows[1].splitlines()[-1]
                self.assertTrue(last.startswith("the effect said: Warning: "), windows)
                if said is not None:
                    self.assertEqual(last, "the effect said: Warning: " + said)
                else:
                    self.assertTrue(last.endswith("Exitting..."), last)
                self.assertEqual(windows[1], run(LINUX, args, self.top)[1], "as on Linux")


def main():
    global WINDOWS, LINUX, MODELS, FIXTURES
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    WINDOWS, LINUX, MODELS, FIXTURES = (os.path.abspath(a) for a in sys.argv[1:5])
    host.MODELS = MODELS
    unittest.main(argv=[sys.argv[0], *sys.argv[5:]], verbosity=2)


if __name__ == "__main__":
    main()
