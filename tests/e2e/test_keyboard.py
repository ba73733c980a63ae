"""The window from the keyboard on the real app, on a machine without a motion sensor: "Try the
demo" is the default button and has the keyboard, Tab goes round the controls in the order they
are seen, F10 opens the first menu, Ctrl+? lists every shortcut, F1 hands the installed README to
the desktop, and the report's answer stands beside the line about the blade, never over it.
Keys are real key presses through the X server; what they did is read over AT-SPI."""

import os
import subprocess
import time
import unittest

import diagnostics_ui as ui
import lumiwand_e2e as e2e

TRY_DEMO = "Try the demo"
NO_SENSOR = "No motion sensor found on this computer"
REPLAYING = "Replaying demo.motion"
HANDING_OFF = "Handing the report to your mail program\u2026"
NOT_TAKEN = "No mail program took the report; "
# The order the controls are seen in, Power being off without a sensor; Tab goes round it.
TAB_ROUND = [TRY_DEMO, ui.DEBUG_BUTTON, ui.SEND_REPORT]
SHORTCUTS_WINDOW = "Keyboard Shortcuts"
FIRST_MENU = "Lumiwand"
FIRST_MENU_ITEM = "Open Recording\u2026"
# Keys the shortcut list must name, each with what it does.
LISTED = {"F1": "Lumiwand Help", "F10": "Open the first menu", "Ctrl+?": "Keyboard Shortcuts",
          "Ctrl+O": FIRST_MENU_ITEM, "Ctrl+Q": "Quit", "Alt+T": TRY_DEMO, "Alt+D": "Debug"}
INSTALLED_HELP = os.path.join(e2e.BUILD_DIR, "share", "doc", "lumiwand", "README.md")
# A mail program that is not there: xdg-open finds nothing to hand the address to, slowly.
FAILING_XDG_OPEN = "#!/bin/sh\nsleep 1\nexit 3\n"


def press(window, key):
    """A real key press into the app's window (there is no window manager to give it focus)."""
    subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True, timeout=e2e.EVENT_DEADLINE)
    subprocess.run(["xdotool", "key", key], check=True, timeout=e2e.EVENT_DEADLINE)


def focused(widgets):
    """The name of the control that has the keyboard, as a screen reader is told."""
    application = widgets._application()
    if application is None:
        return None
    for node in widgets._walk(application):
        try:
            if node.getState().contains(widgets.pyatspi.STATE_FOCUSED) and node.getRoleName() != "frame":
                return node.name
        except Exception:  # a node that vanished while we walked
            continue
    return None


def is_default(widgets, node):
    return widgets.refresh(node).getState().contains(widgets.pyatspi.STATE_IS_DEFAULT)


class KeyboardTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = e2e.Session("keyboard")
        cls.no_sensor = cls.session.write("no-sensor.umockdev",
                                          e2e.umockdev_description([e2e.dmi_device("MacBookPro5,4")]))
        cls.stand_ins, cls.opened = cls.session.recording_xdg_open()

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def start(self, path_prefix=None):
        env = {"XDG_CONFIG_HOME": self.session.path("config-%d" % time.monotonic_ns())}
        app = self.session.app(env=env, umockdev_file=self.no_sensor, path_prefix=path_prefix).start()
        self.addCleanup(app.stop)
        app.wait_for_line(r"^No motion sensor available$", e2e.START_DEADLINE)
        widgets = self.session.widgets(app)
        widgets.wait_for(lambda: (ui.status_line_text(widgets) == NO_SENSOR, ui.status_line_text(widgets)),
                         "the status line to read %r" % NO_SENSOR)
        return app, widgets, e2e.window_id(app)

    def test_enter_tries_the_demo_where_no_sensor_answers(self):
        app, widgets, window = self.start()
        demo = widgets.find(TRY_DEMO, "push button")
        report = ui.report_button(widgets)
        widgets.wait_for(lambda: (is_default(widgets, demo), widgets.refresh(demo).getState().getStates()),
                         "Try the demo to be the window's default button")
        self.assertFalse(is_default(widgets, report), "the report is not the default action")
        self.assertTrue(widgets.enabled(report), "the report stays available")

        before = app.stderr_lines()[-1].index
        press(window, "Return")
        app.wait_for_line(r"^tick ", e2e.START_DEADLINE, after=before)
        widgets.wait_for(lambda: (ui.status_line_text(widgets) == REPLAYING, ui.status_line_text(widgets)),
                         "Enter to start the demo")

    def test_tab_goes_round_in_the_order_the_controls_are_seen(self):
        app, widgets, window = self.start()
        subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True, timeout=e2e.EVENT_DEADLINE)
        widgets.wait_for(lambda: (focused(widgets) == TRY_DEMO, focused(widgets)),
                         "the keyboard to start on %r" % TRY_DEMO)
        seen = []
        for _ in TAB_ROUND:
            before = focused(widgets)
            press(window, "Tab")
            e2e.wait_until(lambda: focused(widgets) not in (None, before), e2e.EVENT_DEADLINE, 0.1)
            seen.append(focused(widgets))
        self.assertEqual(TAB_ROUND[1:] + TAB_ROUND[:1], seen, "Tab from %r" % TRY_DEMO)

    def test_f10_opens_the_first_menu_and_ctrl_question_mark_lists_every_shortcut(self):
        app, widgets, window = self.start()
        press(window, "F10")
        item = widgets.find(FIRST_MENU_ITEM, "menu item")
        widgets.wait_for(lambda: (widgets.showing(item), widgets.showing(item)),
                         "F10 to open the %r menu" % FIRST_MENU)
        subprocess.run(["xdotool", "key", "Escape", "Escape"], check=True, timeout=e2e.EVENT_DEADLINE)
        widgets.wait_for(lambda: (not widgets.showing(item), widgets.showing(item)), "Escape to close the menu")

        press(window, "ctrl+question")
        table = widgets.find(role="table", window=SHORTCUTS_WINDOW)
        cells = [widgets.refresh(node).name for node in widgets._walk(table)
                 if node.getRoleName() == "table cell"]
        listed = dict(zip(cells[0::2], cells[1::2]))
        for keys, action in LISTED.items():
            self.assertEqual(action, listed.get(keys), "the list's line for %s; it lists %r" % (keys, listed))

    def test_f1_hands_the_installed_readme_to_the_desktop(self):
        self.assertTrue(os.path.isfile(INSTALLED_HELP), "the build puts the README where the program looks")
        app, widgets, window = self.start(path_prefix=self.stand_ins)
        press(window, "F1")
        expected = "file://" + INSTALLED_HELP
        if not e2e.wait_until(lambda: expected in e2e.recorded_lines(self.opened), e2e.EVENT_DEADLINE):
            self.fail("expected xdg-open to be handed %r; it got %r\n%s" % (
                expected, e2e.recorded_lines(self.opened), app.stderr_tail()))

    def test_the_reports_answer_stands_beside_the_line_about_the_blade(self):
        stand_ins = self.session.path("failing-bin")
        os.mkdir(stand_ins)
        opener = os.path.join(stand_ins, "xdg-open")
        with open(opener, "w", encoding="utf-8") as script:
            script.write(FAILING_XDG_OPEN)
        os.chmod(opener, 0o755)
        app, widgets, window = self.start(path_prefix=stand_ins)

        widgets.click(ui.report_button(widgets))
        widgets.wait_for(lambda: (ui.status_action_text(widgets) == HANDING_OFF, ui.status_action_text(widgets)),
                         "the click to be answered at once")
        self.assertEqual(NO_SENSOR, ui.status_line_text(widgets), "the line about the blade stays")
        widgets.wait_for(lambda: (ui.status_action_text(widgets).startswith(NOT_TAKEN),
                                  ui.status_action_text(widgets)), "the report's outcome")
        self.assertEqual(NO_SENSOR, ui.status_line_text(widgets), "the line about the blade stays")


if __name__ == "__main__":
    unittest.main()
