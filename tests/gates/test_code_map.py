"""scripts/check-code-map on small fixture trees, then on the repository's own code map and a copy
of the repository with a folder the map does not name."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SOURCE_DIR = Path(os.environ.get("LUMIWAND_SOURCE_DIR", Path(__file__).resolve().parents[2]))
SCRIPT = SOURCE_DIR / "scripts" / "check-code-map"
DEADLINE_S = 60

# The fixture tree every case starts from, and the folder table that maps its sources; the table
# follows each case's text, so the line numbers a case names are its own.
FILES = ("motion/linux/DriverTable.cpp", "motion/linux/SensorDriver.h", "app/TickMath.h")
FOLDER_TABLE = """

## Folders

| folder | owns |
|---|---|
| `app/` | the controller |
| `motion/linux/` | the drivers |
"""


def check(root):
    return subprocess.run([sys.executable, str(SCRIPT), str(root)], capture_output=True,
                          text=True, timeout=DEADLINE_S)


class CodeMapTest(unittest.TestCase):
    def tree(self, code_map, folder_table=FOLDER_TABLE):
        root = Path(tempfile.mkdtemp(prefix="lumiwand-code-map-"))
        self.addCleanup(shutil.rmtree, root, ignore_errors=True)
        for relative in FILES:
            (root / relative).parent.mkdir(parents=True, exist_ok=True)
            (root / relative).write_text("")
        # A file that only a stale build holds must not make a reference good.
        (root / "build" / "default").mkdir(parents=True)
        (root / "build" / "default" / "Renamed.cpp").write_text("")
        (root / "ARCHITECTURE.md").write_text(code_map + folder_table)
        return root

    def test_references(self):
        cases = [
            # (what the map says, passes, the reference named in the failure)
            ("`motion/linux/DriverTable.cpp` and `app/`", True, None),
            ("a bare name found anywhere: `SensorDriver.h`", True, None),
            ("placeholders, absolute and non-paths: `motion/linux/<Name>Driver.cpp`, `/sys`, "
             "`Desktop::log`, `--sensor list`", True, None),
            ("line one\n`motion/linux/DriverTabel.cpp`", False,
             "ARCHITECTURE.md:2: motion/linux/DriverTabel.cpp"),
            ("`sound/` moved", False, "sound/ does not exist"),
            ("`Renamed.cpp`, only in a build folder", False, "Renamed.cpp does not exist"),
        ]
        for code_map, passes, named in cases:
            with self.subTest(code_map=code_map):
                done = check(self.tree(code_map))
                output = done.stdout + done.stderr
                self.assertEqual(done.returncode == 0, passes, output)
                if named:
                    self.assertIn(named, output)

    def test_every_missing_reference_is_named(self):
        done = check(self.tree("`app/Gone.h`, `app/TickMath.h`, `Lost.cpp`"))
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("app/Gone.h does not exist", done.stderr)
        self.assertIn("Lost.cpp does not exist", done.stderr)
        self.assertNotIn("TickMath.h does not exist", done.stderr)

    def test_a_tree_without_a_code_map_fails(self):
        root = self.tree("")
        (root / "ARCHITECTURE.md").unlink()
        done = check(root)
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("ARCHITECTURE.md not found", done.stderr)

    def test_every_source_folder_is_a_row(self):
        cases = [
            # (a source added to the fixture tree, passes)
            ("app/Power.cpp", True),
            ("motion/linux/drivers/NewDriver.cpp", False),  # a subfolder is a row of its own
            ("motion/Reading.h", False),  # only motion/linux/ is mapped
            ("sound/Mixer.cpp", False),
            ("Stray.cpp", False),
            ("tests/sound/MixerTest.cpp", True),  # the suites and benchmarks are mapped whole
            ("bench/sound/mixer_bench.cpp", True),
            ("sound/README.md", True),  # not a source
            ("build/default/sound/Mixer.cpp", True),  # build output
        ]
        for added, passes in cases:
            with self.subTest(added=added):
                root = self.tree("`app/TickMath.h`")
                (root / added).parent.mkdir(parents=True, exist_ok=True)
                (root / added).write_text("")
                done = check(root)
                output = done.stdout + done.stderr
                self.assertEqual(done.returncode == 0, passes, output)
                if not passes:
                    self.assertIn(added + ": its folder is in no row", output)

    def test_a_map_without_a_folder_table_fails(self):
        done = check(self.tree("`app/TickMath.h`", folder_table=""))
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("no folder table", done.stderr)

    def test_the_repository_map_matches_its_tree(self):
        done = check(SOURCE_DIR)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)

    def test_a_new_folder_in_a_copy_of_the_repository_must_be_mapped(self):
        copy = Path(tempfile.mkdtemp(prefix="lumiwand-code-map-copy-")) / "lumiwand"
        self.addCleanup(shutil.rmtree, copy.parent, ignore_errors=True)
        shutil.copytree(SOURCE_DIR, copy, ignore=shutil.ignore_patterns(".git", "build"))
        self.assertEqual(check(copy).returncode, 0, "the copy fails before the new folder")
        (copy / "platform" / "sound").mkdir()
        (copy / "platform" / "sound" / "Mixer.cpp").write_text("")
        done = check(copy)
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("platform/sound/Mixer.cpp: its folder is in no row", done.stderr)


if __name__ == "__main__":
    unittest.main()
