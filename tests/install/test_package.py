"""The Debian package of the current build: its fields, its dependencies, its contents, and a
program that runs from wherever the package is unpacked."""

import hashlib
import re
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

from installed_layout import (APP_ID, BUILD_DIR, CPACK, EXPECTED_FILES, SOUND_FILES, SOURCE_DIR,
                              VERSION, run_until_ticking, version_line)

CHECK_PACKAGE = SOURCE_DIR / "scripts" / "check-package"
CHECK_DEADLINE_S = 900

# Shared libraries the program links, and parts that Qt and the desktop load at run time.
REQUIRED_DEPENDENCIES = [
    "libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6network6", "libqt6dbus6",
    "libpulse0", "libsndfile1", "libevdev2", "qt6-qpa-plugins", "libqt6svg6", "xdg-utils",
]


def run(*command):
    done = subprocess.run([str(c) for c in command], capture_output=True, text=True)
    if done.returncode != 0:
        raise AssertionError(f"{' '.join(map(str, command))} failed:\n{done.stdout}{done.stderr}")
    return done.stdout


def package_names(depends_field):
    """Every package a Depends field names, alternatives included."""
    names = set()
    for clause in depends_field.split(","):
        for alternative in clause.split("|"):
            names.add(re.split(r"[\s(:]", alternative.strip(), maxsplit=1)[0])
    return names - {""}


def rewrite_md5sums(tree):
    """Lists every file of an unpacked package again, as dpkg-deb -b would not."""
    lines = []
    for path in sorted(p for p in tree.rglob("*") if p.is_file() and "DEBIAN" not in p.parts):
        digest = hashlib.md5(path.read_bytes()).hexdigest()
        lines.append(f"{digest}  {path.relative_to(tree)}\n")
    (tree / "DEBIAN" / "md5sums").write_text("".join(lines))


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = Path(tempfile.mkdtemp(prefix="lumiwand-package-"))
        run(CPACK, "-G", "DEB", "--config", BUILD_DIR / "CPackConfig.cmake", "-B", cls.work)
        debs = sorted(cls.work.glob("lumiwand_*.deb"))
        if len(debs) != 1:
            raise AssertionError(f"expected one lumiwand_*.deb in {cls.work}, found {debs}")
        cls.deb = debs[0]

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def field(self, name):
        return run("dpkg-deb", "-f", self.deb, name).strip()

    def test_control_fields(self):
        architecture = run("dpkg", "--print-architecture").strip()
        self.assertEqual(self.deb.name, f"lumiwand_{VERSION}_{architecture}.deb")
        for name, expected in [("Package", "lumiwand"), ("Version", VERSION),
                               ("Architecture", architecture), ("Section", "sound")]:
            with self.subTest(field=name):
                self.assertEqual(self.field(name), expected)
        self.assertIn("@", self.field("Maintainer"))
        self.assertTrue(self.field("Description"))
        # Debian shows the extended description on an 80-column terminal.
        for line in self.field("Description").splitlines()[1:]:
            with self.subTest(line=line):
                self.assertLessEqual(len(line), 80)

    def test_declares_every_runtime_dependency(self):
        declared = package_names(self.field("Depends"))
        for package in REQUIRED_DEPENDENCIES:
            with self.subTest(package=package):
                self.assertIn(package, declared)

    def test_every_declared_dependency_is_known_to_this_system(self):
        # A misspelt or foreign name would make `apt install` refuse the package.
        for package in sorted(package_names(self.field("Depends"))):
            with self.subTest(package=package):
                known = any(subprocess.run(command + [package], capture_output=True).returncode == 0
                            for command in (["dpkg-query", "-W"], ["apt-cache", "show"]))
                self.assertTrue(known, f"neither dpkg nor apt knows {package}")

    def test_contents_are_the_install_under_usr_owned_by_root(self):
        listing = run("dpkg-deb", "-c", self.deb).splitlines()
        files = {}
        for line in listing:
            mode, owner, _size, _date, _time, path = line.split(maxsplit=5)
            self.assertEqual(owner, "root/root", line)
            if not mode.startswith("d"):
                files[path.removeprefix("./")] = mode
        self.assertEqual(sorted(files), [f"usr/{f}" for f in EXPECTED_FILES])
        for path, mode in files.items():
            with self.subTest(path=path):
                expected = "-rwxr-xr-x" if path == "usr/bin/lumiwand" else "-rw-r--r--"
                self.assertEqual(mode, expected)

    def test_launcher_names_files_the_package_installs(self):
        unpacked = self.work / "launcher"
        run("dpkg-deb", "-x", self.deb, unpacked)
        launcher = (unpacked / f"usr/share/applications/{APP_ID}.desktop").read_text()
        named = re.findall(r'"(/[^"]+)"', launcher)
        self.assertIn("/usr/share/lumiwand/motion/demo.motion", named)
        for path in named:
            with self.subTest(path=path):
                self.assertTrue((unpacked / path.lstrip("/")).is_file())

    def check_package(self, deb):
        return subprocess.run(["bash", str(CHECK_PACKAGE), str(deb)], capture_output=True,
                              text=True, timeout=CHECK_DEADLINE_S)

    def test_debian_checkers_accept_the_package(self):
        done = self.check_package(self.deb)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)

    def test_debian_checkers_reject_a_broken_package(self):
        # The same package with one fault each: the check must fail and name the fault, so a
        # checker that silently passes everything is caught.
        metainfo = f"usr/share/metainfo/{APP_ID}.metainfo.xml"

        def drop_copyright(root):
            (root / "usr/share/doc/lumiwand/copyright").unlink()

        def add_unknown_metainfo_tag(root):
            path = root / metainfo
            path.write_text(path.read_text().replace("</component>", "<frobnicate/></component>"))

        for name, fault, expected in [("no copyright", drop_copyright, "no-copyright-file"),
                                      ("metainfo", add_unknown_metainfo_tag, "unknown-tag")]:
            with self.subTest(fault=name):
                tree = self.work / f"broken-{fault.__name__}"
                run("dpkg-deb", "-R", self.deb, tree)
                fault(tree)
                rewrite_md5sums(tree)
                broken = self.work / f"{fault.__name__}.deb"
                run("dpkg-deb", "--root-owner-group", "-b", tree, broken)
                done = self.check_package(broken)
                self.assertNotEqual(done.returncode, 0, done.stdout + done.stderr)
                self.assertIn(expected, done.stdout + done.stderr)

    def test_unpacked_package_runs_and_finds_its_sounds(self):
        unpacked = self.work / "unpacked"
        run("dpkg-deb", "-x", self.deb, unpacked)
        binary = unpacked / "usr" / "bin" / "lumiwand"
        self.assertEqual(version_line(binary), (0, f"lumiwand {VERSION}"))
        line, code, log = run_until_ticking(binary, self.work / "run.log")
        bank = len(SOUND_FILES)
        self.assertEqual(line, f"sounds {bank}/{bank} {unpacked}/usr/share/lumiwand/sounds", log)
        self.assertRegex(log, r"(?m)^tick ", log)
        self.assertEqual(code, 0, log)


if __name__ == "__main__":
    unittest.main()
