"""The build option LUMIWAND_UPDATE_CHECK=OFF, checked where it is cheap: a configure step of this
source tree (no compiling) must leave the download and Qt's network module out of the program,
and tell the code (BuildInfo.h) so that the window leaves its menu item out. The build this test
belongs to is the default, with the check in, and is read as the control.
"""

import os
import pathlib
import re
import subprocess
import tempfile
import unittest

SOURCE_DIR = pathlib.Path(os.environ["LUMIWAND_SOURCE_DIR"])
BUILD_DIR = pathlib.Path(os.environ["LUMIWAND_BUILD_DIR"])
CMAKE = os.environ.get("LUMIWAND_CMAKE", "cmake")
CONFIGURE_DEADLINE = 300

DOWNLOAD_SOURCES = ("PropertyListDownload.cpp", "HttpGet.cpp", "HttpRoute.cpp",
                    "HttpResponseParser.cpp")
NETWORK_LIBRARY = re.compile(r"Qt6Network|Qt6::Network")


def program_link_line(ninja_text):
    """The link step of bin/lumiwand in a build.ninja, with its libraries."""
    for block in ninja_text.split("\n\n"):
        if re.search(r"^build bin/lumiwand:", block, re.MULTILINE):
            return block
    raise AssertionError("no link step for bin/lumiwand in build.ninja")


def update_check_flag(build_dir):
    text = (build_dir / "generated" / "BuildInfo.h").read_text(encoding="utf-8")
    found = re.search(r"kUpdateCheck = (\w+);", text)
    if not found:
        raise AssertionError("BuildInfo.h states no kUpdateCheck:\n" + text)
    return found.group(1)


class UpdateCheckOptionTest(unittest.TestCase):
    def assert_built_in(self, build_dir, built):
        ninja = (build_dir / "build.ninja").read_text(encoding="utf-8")
        for source in DOWNLOAD_SOURCES:
            self.assertEqual(source in ninja, built, "the download's source " + source)
        self.assertEqual(bool(NETWORK_LIBRARY.search(program_link_line(ninja))), built,
                         "Qt's network module on the program's link line")
        self.assertEqual(update_check_flag(build_dir), "true" if built else "false")

    def test_the_default_build_has_the_check(self):
        self.assert_built_in(BUILD_DIR, True)

    def test_off_leaves_the_download_and_the_network_out(self):
        with tempfile.TemporaryDirectory(prefix="lumiwand-no-update-") as scratch:
            build_dir = pathlib.Path(scratch)
            done = subprocess.run(
                [CMAKE, "-S", str(SOURCE_DIR), "-B", str(build_dir), "-G", "Ninja",
                 "-DLUMIWAND_UPDATE_CHECK=OFF", "-DLUMIWAND_BUILD_TESTS=OFF",
                 "-DLUMIWAND_BUILD_BENCH=OFF"],
                capture_output=True, text=True, timeout=CONFIGURE_DEADLINE)
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
            self.assert_built_in(build_dir, False)


if __name__ == "__main__":
    unittest.main()
