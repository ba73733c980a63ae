"""`cmake --install` of the current build: the layout, the freedesktop validators, the manual page,
and a program that finds its sounds beside it wherever the tree is put."""

import configparser
import gzip
import os
import re
import shlex
import shutil
import struct
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree
from pathlib import Path

from installed_layout import (APP_ID, BUILD_DIR, CMAKE, DOC_DIR, EXPECTED_FILES, ICON_SIZES,
                              ICON_THEME, MAN_PAGE, SOUND_FILES, SOURCE_DIR, VERSION, files_under,
                              run_until_started, run_until_ticking, version_line)
from installed_texts import (catalogue_languages, desktop_english_lines, desktop_groups,
                             metainfo_english, metainfo_english_from_source, texts_by_language)

PREFIX = "/usr"
SCREENSHOT_URL = "https://lumiwand.example/screenshots/main.png"
SHIPPED_SCREENSHOT = SOURCE_DIR / "resources" / "screenshots" / "main.png"
# The languages a user of the first translated release finds, whatever else po/ adds later.
FIRST_LANGUAGES = {"de", "fr", "es"}
# The description's texts that a software centre shows in the user's language.
METAINFO_TEXTS = ["summary", "description/p", "screenshots/screenshot/caption",
                  "releases/release/description/p"]


def tool(name):
    path = shutil.which(name)
    if path is None:
        raise AssertionError(f"{name} is not installed (see scripts/lib.sh)")
    return path


def png_size(path):
    header = Path(path).read_bytes()[:24]
    assert header[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is not a PNG"
    return struct.unpack(">II", header[16:24])


class InstalledTree(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = Path(tempfile.mkdtemp(prefix="lumiwand-install-"))
        cls.destdir = cls.work / "dest"
        env = dict(os.environ, DESTDIR=str(cls.destdir))
        done = subprocess.run([CMAKE, "--install", str(BUILD_DIR), "--prefix", PREFIX],
                              env=env, capture_output=True, text=True)
        if done.returncode != 0:
            raise AssertionError(f"cmake --install failed:\n{done.stdout}{done.stderr}")
        cls.root = cls.destdir / PREFIX.lstrip("/")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def installed(self, relative):
        return self.root / relative

    def test_installs_exactly_the_program_and_its_data(self):
        self.assertEqual(files_under(self.destdir), [f"usr/{f}" for f in EXPECTED_FILES])
        self.assertTrue(os.access(self.installed("bin/lumiwand"), os.X_OK))

    def test_freedesktop_validators_accept_launcher_and_description(self):
        for command in (
                [tool("desktop-file-validate"),
                 self.installed(f"share/applications/{APP_ID}.desktop")],
                [tool("appstreamcli"), "validate", "--no-net",
                 self.installed(f"share/metainfo/{APP_ID}.metainfo.xml")]):
            with self.subTest(command=command[0]):
                done = subprocess.run([str(c) for c in command], capture_output=True, text=True)
                self.assertEqual(done.returncode, 0, done.stdout + done.stderr)

    def test_launcher_and_description_point_at_what_is_installed(self):
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(self.installed(f"share/applications/{APP_ID}.desktop"))
        launcher = entry["Desktop Entry"]
        self.assertTrue(self.installed(f"bin/{launcher['Exec'].split()[0]}").is_file())
        self.assertTrue(self.installed(
            f"share/icons/hicolor/scalable/apps/{launcher['Icon']}.svg").is_file())

        component = ElementTree.parse(self.installed(f"share/metainfo/{APP_ID}.metainfo.xml"))
        self.assertEqual(component.findtext("id"), APP_ID)
        self.assertEqual(component.findtext("launchable"), f"{APP_ID}.desktop")
        self.assertEqual(component.find("releases/release").get("version"), VERSION)

    def test_launcher_and_description_speak_every_catalogue_language(self):
        languages = catalogue_languages()
        self.assertLessEqual(FIRST_LANGUAGES, set(languages))
        groups = desktop_groups(
            self.installed(f"share/applications/{APP_ID}.desktop").read_text())
        entry, demo = groups["Desktop Entry"], groups["Desktop Action demo"]
        component = ElementTree.parse(
            self.installed(f"share/metainfo/{APP_ID}.metainfo.xml")).getroot()
        for language in languages:
            with self.subTest(language=language):
                # The program's name is the same in every language.
                self.assertEqual(entry.get(f"Name[{language}]"), entry["Name"])
                for group, key in ((entry, "GenericName"), (entry, "Comment"),
                                   (entry, "Keywords"), (demo, "Name")):
                    self.assertNotIn(group.get(f"{key}[{language}]"), (None, "", group[key]), key)
                for path in METAINFO_TEXTS:
                    texts = texts_by_language(component, path)
                    translated = texts.get(language, [])
                    self.assertEqual(len(translated), len(texts[None]), path)
                    for english, text in zip(texts[None], translated):
                        self.assertNotEqual(text, english, path)

    def test_english_texts_are_those_of_the_sources(self):
        values = {"@LUMIWAND_APP_ID@": APP_ID, "@PROJECT_VERSION@": VERSION,
                  "@LUMIWAND_DEMO_RECORDING@": f"{PREFIX}/share/lumiwand/motion/demo.motion"}

        def source(name):
            text = (SOURCE_DIR / "resources" / name).read_text()
            for placeholder, value in values.items():
                text = text.replace(placeholder, value)
            return text

        self.assertEqual(
            desktop_english_lines(
                self.installed(f"share/applications/{APP_ID}.desktop").read_text()),
            source("lumiwand.desktop.in").splitlines())
        self.assertEqual(
            metainfo_english(self.installed(f"share/metainfo/{APP_ID}.metainfo.xml")),
            metainfo_english_from_source(source("lumiwand.metainfo.xml.in")))

    def test_description_screenshot_is_the_shipped_picture(self):
        image = ElementTree.parse(
            self.installed(f"share/metainfo/{APP_ID}.metainfo.xml")).find(
                "screenshots/screenshot/image")
        self.assertIsNotNone(image)
        self.assertEqual(image.text.strip(), SCREENSHOT_URL)
        self.assertEqual((int(image.get("width")), int(image.get("height"))),
                         png_size(SHIPPED_SCREENSHOT))

    def test_manual_page_renders_cleanly_and_names_every_option(self):
        page = gzip.decompress(self.installed(MAN_PAGE).read_bytes()).decode()
        rendered = subprocess.run([tool("groff"), "-man", "-ww", "-Tutf8"], input=page,
                                  capture_output=True, text=True)
        self.assertEqual(rendered.stderr, "", "groff warnings")
        self.assertIn(f"Lumiwand {VERSION}", page)

        usage = subprocess.run([str(self.installed("bin/lumiwand")), "--help"],
                               env=dict(os.environ, QT_QPA_PLATFORM="offscreen"),
                               capture_output=True, text=True, timeout=30).stdout
        options = set(re.findall(r"^\s+(?:-\w, )?(--[\w-]+)", usage, re.MULTILINE))
        self.assertGreater(len(options), 0, usage)
        source = page.replace("\\-", "-")
        for option in sorted(options):
            with self.subTest(option=option):
                self.assertIn(f"{option}", source)

    def test_icons_are_bitmaps_of_their_folder_size(self):
        for size in ICON_SIZES:
            with self.subTest(size=size):
                self.assertEqual(
                    png_size(self.installed(f"{ICON_THEME}/{size}x{size}/apps/{APP_ID}.png")),
                    (size, size))
        symbolic = ElementTree.parse(
            self.installed(f"{ICON_THEME}/symbolic/apps/{APP_ID}-symbolic.svg")).getroot()
        self.assertEqual(symbolic.tag, "{http://www.w3.org/2000/svg}svg")

    def test_compressed_texts_carry_no_time_stamp(self):
        # gzip's header holds a modification time; a non-zero one makes every build differ.
        for relative in (MAN_PAGE, f"{DOC_DIR}/changelog.gz"):
            with self.subTest(file=relative):
                header = self.installed(relative).read_bytes()[:8]
                self.assertEqual(header[:2], b"\x1f\x8b", "not gzip")
                self.assertEqual(struct.unpack("<I", header[4:8])[0], 0)

    def test_changelog_tops_with_this_version(self):
        changelog = gzip.decompress(self.installed(f"{DOC_DIR}/changelog.gz").read_bytes())
        first = changelog.decode().splitlines()[0]
        self.assertRegex(first, rf"^lumiwand \({re.escape(VERSION)}\) \w+; urgency=\w+$")

    def test_copyright_file_carries_both_licences(self):
        paragraphs = [dict(re.findall(r"(?m)^([\w-]+): ?(.*(?:\n[ \t].*)*)", block))
                      for block in self.installed(f"{DOC_DIR}/copyright").read_text().split("\n\n")]
        self.assertTrue(paragraphs[0]["Format"].startswith("https://www.debian.org/doc/"))
        files = [p for p in paragraphs if "Files" in p]
        texts = {p["License"].split("\n", 1)[0]: p["License"] for p in paragraphs
                 if "License" in p and "Files" not in p}
        self.assertEqual(files[0]["Files"], "*")
        self.assertTrue(any("demo.motion" in p["Files"] for p in files), files)
        for paragraph in files:
            with self.subTest(files=paragraph["Files"]):
                self.assertIn(paragraph["License"].split("\n", 1)[0], texts)
                self.assertTrue(paragraph["Copyright"].strip())

        def holder(licence):
            return re.search(r"(?m)^Copyright \(c\) (.+)$", licence.read_text()).group(1)

        def words(text):
            return " ".join(w for w in text.split() if w != ".")

        licence = (SOURCE_DIR / "LICENSE").read_text()
        body = licence[licence.index("Permission is hereby granted"):]
        for file, copyright in ((SOURCE_DIR / "LICENSE", files[0]["Copyright"]),
                                (SOURCE_DIR / "resources" / "motion" / "LICENSE",
                                 next(p["Copyright"] for p in files if "demo.motion" in p["Files"]))):
            with self.subTest(licence=str(file)):
                self.assertEqual(copyright.strip(), holder(file))
        self.assertIn(words(body), words(texts["Expat"]))

    def test_program_finds_its_sounds_beside_it_wherever_the_tree_is_moved(self):
        moved = self.work / "somewhere" / "else"
        moved.parent.mkdir(parents=True)
        shutil.copytree(self.root, moved, symlinks=True)
        for root in (self.root, moved):
            with self.subTest(root=root):
                code, text = version_line(root / "bin" / "lumiwand")
                self.assertEqual((code, text), (0, f"lumiwand {VERSION}"))
                line, code, log = run_until_ticking(root / "bin" / "lumiwand",
                                                    self.work / "run.log")
                bank = len(SOUND_FILES)
                self.assertEqual(line, f"sounds {bank}/{bank} {root}/share/lumiwand/sounds", log)
                self.assertRegex(log, r"(?m)^tick ", log)
                self.assertEqual(code, 0, log)


class LauncherUnderItsPrefix(unittest.TestCase):
    """Installed without DESTDIR, as `cmake --install --prefix` does for a user, so every path the
    launcher names must exist where it says."""

    @classmethod
    def setUpClass(cls):
        cls.work = Path(tempfile.mkdtemp(prefix="lumiwand-prefix-"))
        cls.prefix = cls.work / "a prefix with spaces"
        done = subprocess.run([CMAKE, "--install", str(BUILD_DIR), "--prefix", str(cls.prefix)],
                              env={k: v for k, v in os.environ.items() if k != "DESTDIR"},
                              capture_output=True, text=True)
        if done.returncode != 0:
            raise AssertionError(f"cmake --install failed:\n{done.stdout}{done.stderr}")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def exec_lines(self):
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(self.prefix / f"share/applications/{APP_ID}.desktop")
        return {section: entry[section]["Exec"] for section in entry.sections()
                if "Exec" in entry[section]}

    def test_every_exec_line_starts_the_program(self):
        lines = self.exec_lines()
        self.assertIn("Desktop Action demo", lines)
        for section, line in lines.items():
            with self.subTest(section=section, exec_line=line):
                # The launcher's own quoting, as a desktop splits it; no field codes are used.
                argv = shlex.split(line)
                self.assertEqual(argv[0], "lumiwand")
                # Lines the running event loop writes (a tick, or the hum's keep-alive without a
                # sensor): a quit signal before the loop runs ends the program by that signal.
                started, code, log = run_until_started(
                    [str(self.prefix / "bin" / argv[0]), "--verbose"] + argv[1:],
                    self.work / "launcher.log",
                    "tick " if "--replay" in argv else "play idle")
                self.assertTrue(started, log)
                self.assertEqual(code, 0, log)


if __name__ == "__main__":
    unittest.main()
