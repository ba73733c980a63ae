"""The window on the real X server at 1x and 2x: at the minimum size it asks the window manager
for, every readout and its label show side by side, none over another, and that minimum fits the
screen (at 2x the readouts take two rows), in English and in French, the widest of the window's
languages; the debug panel is a dialog to screen readers and opens beside the main window."""

import os
import re
import subprocess
import time
import unittest

import diagnostics_ui as ui
import lumiwand_e2e as e2e

DEMO = os.path.join(e2e.SOURCE_DIR, "resources", "motion", "demo.motion")
WINDOW_TITLE = "^Lumiwand$"
READOUTS = ("Roll", "Tilt", "Swing", "Jolt")
MINIMUM_HINT = re.compile(r"program specified minimum size: (\d+) by (\d+)")
# The screen scripts/test-env.sh gives Xvfb.
SCREEN = (1280, 800)
# English, and French, whose readout labels are the widest; Qt reads LANGUAGE itself.
SCALES_AND_LANGUAGES = (("1", "C"), ("2", "C"), ("1", "fr"), ("2", "fr"))


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True,
                          timeout=e2e.EVENT_DEADLINE).stdout


def search_windows():
    # xdotool answers 1 while it finds none.
    return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", WINDOW_TITLE],
                          capture_output=True, text=True, timeout=e2e.EVENT_DEADLINE).stdout.split()


def main_window_id():
    found = e2e.wait_until(lambda: search_windows() or None, e2e.WIDGET_DEADLINE, 0.2)
    if not found:
        raise AssertionError("no X window named Lumiwand")
    return found[0]


def minimum_hint(window):
    """The minimum size the window asks the window manager for, in device pixels."""
    hints = run("xprop", "-id", window, "WM_NORMAL_HINTS")
    match = MINIMUM_HINT.search(hints)
    if match is None:
        raise AssertionError("the window states no minimum size: %r" % hints)
    return int(match.group(1)), int(match.group(2))


def overlap(a, b):
    ax, ay, aw, ah = a
    bx, by, bw, bh = b
    return ax < bx + bw and bx < ax + aw and ay < by + bh and by < ay + ah


def inside(inner, outer):
    ix, iy, iw, ih = inner
    ox, oy, ow, oh = outer
    return ox <= ix and oy <= iy and ix + iw <= ox + ow and iy + ih <= oy + oh


class WindowFitTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = e2e.Session("window-fit")

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def start(self, scale, language="C"):
        # A config folder of its own, so no remembered window place leaks in.
        env = {"XDG_CONFIG_HOME": self.session.path("config-%d" % time.monotonic_ns()),
               "QT_SCALE_FACTOR": scale, "LANGUAGE": language, "LANG": "C.UTF-8"}
        app = self.session.app(args=["--replay", DEMO], env=env).start()
        self.addCleanup(app.stop)
        return app, self.session.widgets(app)

    def extents(self, widgets, node):
        box = widgets.refresh(node).queryComponent().getExtents(widgets.pyatspi.DESKTOP_COORDS)
        return box.x, box.y, box.width, box.height

    def shown(self, language, text):
        """`text` as the window shows it in `language`."""
        if language == "C":
            return text
        shown = e2e.translation(language, "MainWindow", text)
        if shown is None:
            self.fail("lumiwand_%s.ts has no finished translation of %r" % (language, text))
        return shown

    def readout_boxes(self, widgets, language):
        """Each readout field and its label, by name, with their extents on the screen."""
        boxes = {}
        for name in READOUTS:
            label = self.shown(language, name + ":")
            boxes[name] = self.extents(widgets, widgets.find(self.shown(language, name)))
            boxes[label] = self.extents(widgets, widgets.find(label, "label"))
        return boxes

    def test_at_its_minimum_the_readouts_show_side_by_side(self):
        for scale, language in SCALES_AND_LANGUAGES:
            with self.subTest(scale=scale, language=language):
                app, widgets = self.start(scale, language)
                window = main_window_id()
                width, height = minimum_hint(window)
                self.assertLessEqual((width, height), SCREEN, "the minimum fits the screen")
                self.assertLessEqual(height, SCREEN[1], "the minimum fits the screen")
                run("xdotool", "windowsize", window, str(width), str(height))
                # Screen readers may be told logical or device pixels; either way, this size.
                sizes = ((width, height), (width // int(scale), height // int(scale)))
                main = widgets.find("Lumiwand", "frame")
                widgets.wait_for(lambda: (self.extents(widgets, main)[2:] in sizes,
                                          self.extents(widgets, main)),
                                 "the window to take its minimum size %r" % (sizes,))
                frame = self.extents(widgets, main)
                boxes = self.readout_boxes(widgets, language)
                names = sorted(boxes)
                for index, name in enumerate(names):
                    self.assertTrue(inside(boxes[name], frame), "%s %r lies outside the window %r"
                                    % (name, boxes[name], frame))
                    for other in names[index + 1:]:
                        self.assertFalse(overlap(boxes[name], boxes[other]), "%s %r overlaps %s %r"
                                         % (name, boxes[name], other, boxes[other]))
                app.stop()

    def test_the_debug_panel_is_a_dialog_beside_the_window(self):
        app, widgets = self.start("1")
        ui.show_debug_panel(app, widgets)
        application = widgets._application()
        panels = [application.getChildAtIndex(index) for index in range(application.childCount)]
        panel = next(node for node in panels if node is not None and node.name == ui.DEBUG_WINDOW)
        self.assertEqual(panel.getRoleName(), "dialog")
        main = self.extents(widgets, widgets.find("Lumiwand", "frame"))
        beside = self.extents(widgets, panel)
        # Right of the window, which leaves room for it on this screen, its top level with the
        # window's.
        self.assertGreaterEqual(beside[0], main[0] + main[2], "panel %r, window %r" % (beside, main))
        self.assertLessEqual(beside[0] + beside[2], SCREEN[0])
        self.assertEqual(beside[1], main[1])


if __name__ == "__main__":
    unittest.main()
