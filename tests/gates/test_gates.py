"""scripts/check-format, scripts/check-tidy and the warnings-as-errors option, each run on a
fixture project made of the repository's own configuration and one small source file."""

import os
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

SOURCE_DIR = Path(os.environ.get("LUMIWAND_SOURCE_DIR", Path(__file__).resolve().parents[2]))
CMAKE = os.environ.get("LUMIWAND_CMAKE", "cmake")
DEADLINE_S = 300

CLEAN = "int main() {\n  int* unused = nullptr;\n  return unused == nullptr ? 0 : 1;\n}\n"
MISFORMATTED = "int main() { int  x=0 ;\n return x; }\n"
# modernize-use-nullptr, one of the project's checks.
TIDY_FINDING = ("#include <cstddef>\n\nint main() {\n  int* unused = NULL;\n"
                "  return unused == nullptr ? 0 : 1;\n}\n")
# -Wshadow, one of the project's warnings.
SHADOWING = ("int main() {\n  int value = 1;\n  {\n    int value = 2;\n    (void)value;\n  }\n"
             "  return value - 1;\n}\n")


def run(command, cwd, env=None):
    return subprocess.run([str(c) for c in command], cwd=cwd, env=env, capture_output=True,
                          text=True, timeout=DEADLINE_S)


class FixtureProject:
    """A throw-away git checkout with the repository's gates and configuration and one source."""

    def __init__(self, source, others=None):
        others = others or {}
        self.root = Path(tempfile.mkdtemp(prefix="lumiwand-gates-"))
        (self.root / "scripts").mkdir()
        (self.root / "cmake").mkdir()
        for relative in ("scripts/check-format", "scripts/check-tidy", ".clang-format",
                         ".clang-tidy", "cmake/Warnings.cmake"):
            shutil.copy(SOURCE_DIR / relative, self.root / relative)
        (self.root / "app").mkdir()
        (self.root / "app" / "Main.cpp").write_text(source)
        for name, text in others.items():
            (self.root / "app" / name).write_text(text)
        compiled = " ".join(["app/Main.cpp"] + [f"app/{name}" for name in others
                                                if name.endswith(".cpp")])
        (self.root / "CMakeLists.txt").write_text(
            "cmake_minimum_required(VERSION 3.25)\n"
            "project(fixture LANGUAGES CXX)\n"
            "set(CMAKE_CXX_STANDARD 20)\n"
            "set(CMAKE_EXPORT_COMPILE_COMMANDS ON)\n"
            "option(LUMIWAND_WARNINGS_AS_ERRORS \"\" OFF)\n"
            "include(cmake/Warnings.cmake)\n"
            f"add_executable(fixture {compiled})\n"
            "target_link_libraries(fixture PRIVATE lumiwand_warnings)\n")
        for command in (["git", "init", "-q"], ["git", "add", "-A"]):
            done = run(command, self.root)
            assert done.returncode == 0, done.stderr

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def configure(self, *options):
        return run([CMAKE, "-S", self.root, "-B", self.root / "build" / "ci", "-G", "Ninja",
                    *options], self.root)

    def build(self):
        return run([CMAKE, "--build", self.root / "build" / "ci"], self.root)

    def commit(self):
        for command in (["git", "add", "-A"],
                        ["git", "-c", "user.name=gate", "-c", "user.email=gate@localhost",
                         "commit", "-q", "-m", "fixture"]):
            done = run(command, self.root)
            assert done.returncode == 0, done.stderr
        return run(["git", "rev-parse", "HEAD"], self.root).stdout.strip()

    def script(self, name, *args):
        return run(["bash", self.root / "scripts" / name, *args], self.root)


class GateCase(unittest.TestCase):
    def fixture(self, source, others=None):
        project = FixtureProject(source, others)
        self.addCleanup(project.remove)
        return project

    def assertOutcome(self, done, passes, named=None):
        output = done.stdout + done.stderr
        self.assertEqual(done.returncode == 0, passes, output)
        if named:
            self.assertIn(named, output)


class FormatGate(GateCase):
    def test_passes_formatted_and_names_misformatted_files(self):
        for name, source, passes in [("formatted", CLEAN, True),
                                     ("misformatted", MISFORMATTED, False)]:
            with self.subTest(source=name):
                done = self.fixture(source).script("check-format")
                self.assertOutcome(done, passes, None if passes else "app/Main.cpp")


class TidyGate(GateCase):
    def test_passes_clean_code_and_fails_on_a_finding(self):
        for name, source, passes in [("clean", CLEAN, True),
                                     ("NULL", TIDY_FINDING, False)]:
            with self.subTest(source=name):
                project = self.fixture(source)
                configured = project.configure()
                self.assertEqual(configured.returncode, 0, configured.stderr)
                done = project.script("check-tidy", "build/ci")
                self.assertOutcome(done, passes, None if passes else "modernize-use-nullptr")

    def test_fails_without_a_configured_build(self):
        done = self.fixture(CLEAN).script("check-tidy", "build/none")
        self.assertOutcome(done, False, "compile_commands.json")


class TidyGateOnAChange(GateCase):
    """What scripts/test runs: the sources changed since the last clean commit, a source counting
    as changed when a header it includes did."""

    def test_checks_what_changed_since_the_baseline(self):
        finding_with_header = '#include "Shared.h"\n' + TIDY_FINDING
        project = self.fixture(finding_with_header, {
            "Shared.h": "#pragma once\n",
            "Other.cpp": "int other() { return 0; }\n"})
        self.assertEqual(project.configure().returncode, 0)
        self.assertEqual(project.build().returncode, 0)
        baseline = project.commit()
        (project.root / "scripts" / "tidy-baseline").write_text(f"# clean\n{baseline}\n")
        for name, edit, passes, said in [
                ("nothing changed", None, True, "no program source changed"),
                ("a source without findings", "Other.cpp", True, "1 sources changed"),
                ("a header the faulty source includes", "Shared.h", False,
                 "modernize-use-nullptr")]:
            with self.subTest(change=name):
                if edit:
                    with open(project.root / "app" / edit, "a") as source:
                        source.write("// changed\n")
                self.assertOutcome(project.script("check-tidy", "build/ci"), passes, said)

    def test_an_unknown_baseline_checks_everything(self):
        project = self.fixture(TIDY_FINDING)
        self.assertEqual(project.configure().returncode, 0)
        (project.root / "scripts" / "tidy-baseline").write_text("0" * 40 + "\n")
        self.assertOutcome(project.script("check-tidy", "build/ci"), False, "checking every source")


class WarningsAsErrors(GateCase):
    def test_a_warning_fails_the_build_only_when_asked(self):
        for name, source, option, passes in [
                ("clean code, errors on", CLEAN, "ON", True),
                ("warning, errors off", SHADOWING, "OFF", True),
                ("warning, errors on", SHADOWING, "ON", False)]:
            with self.subTest(case=name):
                project = self.fixture(source)
                configured = project.configure(f"-DLUMIWAND_WARNINGS_AS_ERRORS={option}")
                self.assertEqual(configured.returncode, 0, configured.stderr)
                self.assertOutcome(project.build(), passes, None if passes else "-Wshadow")


if __name__ == "__main__":
    unittest.main()
