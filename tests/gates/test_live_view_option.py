"""The build option LUMIWAND_LIVE_VIEW=OFF, the peer the bench measures the window's live view
against: a configure step of this source tree must build the program's window from the source
that leaves the view out, and refuse the suites, which expect the view. The window built that way
(lumiwand-without-live-view, linked in the test build from the same libraries) must start on the
test display and run without the plot, the blade and the status line. The build this test belongs
to is the default, with the view, and is read as the control.
"""

import os
import pathlib
import re
import subprocess
import sys
import tempfile
import time
import unittest

SOURCE_DIR = pathlib.Path(os.environ["LUMIWAND_SOURCE_DIR"])
BUILD_DIR = pathlib.Path(os.environ["LUMIWAND_BUILD_DIR"])
CMAKE = os.environ.get("LUMIWAND_CMAKE", "cmake")
CONFIGURE_DEADLINE = 300
sys.path.insert(0, str(SOURCE_DIR / "tests" / "e2e"))

import diagnostics_ui as ui  # noqa: E402  (found through the path above)
import lumiwand_e2e as e2e  # noqa: E402

SHOWN_SOURCE = "WindowLiveView.cpp"
LEFT_OUT_SOURCE = "WindowLiveViewLeftOut.cpp"
# The test build's own window without the view, below, is no part of the program.
PEER_OBJECTS = "lumiwand_without_live_view.dir/"
# A replay whose first reading finds no sensor: the controller words the failure, offers the
# demo and rests.
NO_SENSOR_REPLAY = "error -2\n"
REST_MOTION = SOURCE_DIR / "resources" / "motion" / "rest.motion"
# The live view's parts as the accessibility tree's dump shows them.
VIEW_PARTS = ("'Motion plot'", "'Blade picture'", "status bar ")
TICKS = 20
# How long the app must keep running once the window is up.
STAYS_UP = 2.0


def live_view_source(build_dir):
    """Which WindowLiveView source the program's window is built from."""
    ninja = (build_dir / "build.ninja").read_text(encoding="utf-8")
    objects = re.findall(r"^build (\S+/(?:%s|%s)\.o):" % (
        re.escape(SHOWN_SOURCE), re.escape(LEFT_OUT_SOURCE)), ninja, re.MULTILINE)
    built = {pathlib.PurePosixPath(path).stem for path in objects if PEER_OBJECTS not in path}
    if len(built) != 1:
        raise AssertionError("the program is built from %s of the two WindowLiveView sources"
                             % (sorted(built) or "neither"))
    return built.pop()


def configure(build_dir, *options):
    return subprocess.run(
        [CMAKE, "-S", str(SOURCE_DIR), "-B", str(build_dir), "-G", "Ninja",
         "-DLUMIWAND_LIVE_VIEW=OFF", "-DLUMIWAND_BUILD_BENCH=OFF", *options],
        capture_output=True, text=True, timeout=CONFIGURE_DEADLINE)


class LiveViewOptionTest(unittest.TestCase):
    def test_the_default_build_shows_the_view(self):
        self.assertEqual(live_view_source(BUILD_DIR), SHOWN_SOURCE)

    def test_off_builds_the_window_without_the_view(self):
        with tempfile.TemporaryDirectory(prefix="lumiwand-no-view-") as scratch:
            done = configure(pathlib.Path(scratch), "-DLUMIWAND_BUILD_TESTS=OFF")
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
            self.assertEqual(live_view_source(pathlib.Path(scratch)), LEFT_OUT_SOURCE)

    def test_off_with_the_suites_is_refused(self):
        with tempfile.TemporaryDirectory(prefix="lumiwand-no-view-") as scratch:
            done = configure(pathlib.Path(scratch), "-DLUMIWAND_BUILD_TESTS=ON")
            self.assertNotEqual(done.returncode, 0, done.stdout)
            self.assertIn("-DLUMIWAND_BUILD_TESTS=OFF", done.stderr)


class WindowWithoutViewTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = e2e.Session("no-live-view")
        cls.no_sensor = cls.session.write("no-sensor.motion", NO_SENSOR_REPLAY)

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def test_starts_and_runs_without_the_view(self):
        cases = [
            # (replay, the report button's title after the first reading, ticks shown)
            (REST_MOTION, ui.NOTHING_TO_REPORT, TICKS),
            (self.no_sensor, ui.SEND_REPORT, 0),
        ]
        for replay, verdict, ticks in cases:
            with self.subTest(replay=os.path.basename(replay)):
                env = {"XDG_CONFIG_HOME": self.session.path("config-%d" % time.monotonic_ns())}
                app = self.session.app(args=["--replay", str(replay)], env=env).start()
                self.addCleanup(app.stop)
                widgets = self.session.widgets(app)
                widgets.find(verdict)
                e2e.wait_until(lambda: len(app.find_lines(r"^tick ")) >= ticks,
                               e2e.START_DEADLINE, 0.1)
                self.assertGreaterEqual(len(app.find_lines(r"^tick ")), ticks, app.stderr_tail())
                tree = widgets.dump(limit=1000)
                for part in VIEW_PARTS:
                    self.assertNotIn(part, tree, "the window still has its live view")
                time.sleep(STAYS_UP)
                self.assertTrue(app.running(), "the app ended:\n" + app.stderr_tail())


if __name__ == "__main__":
    unittest.main()
