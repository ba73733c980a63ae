"""The live view on the real app under Xvfb: the plot moves with a replay and rests without
motion, the status line speaks in plain words and is read by them, "Try the demo" starts ticks
and lights the blade without a restart, Escape closes the debug panel and an assistive tool's
toggle opens it, and every new control is found through AT-SPI."""

import os
import subprocess
import time
import unittest

import diagnostics_ui as ui
import lumiwand_e2e as e2e

DEMO = os.path.join(e2e.SOURCE_DIR, "resources", "motion", "demo.motion")
PLOT = "Motion plot"
BLADE = "Blade picture"
TRY_DEMO = "Try the demo"
NO_SENSOR = "No motion sensor found on this computer"
REPLAYING = "Replaying demo.motion"
# Two looks at the plot this far apart: five ticks in between while it moves.
LOOK_APART = 0.5
# Ticks a replay must have shown before the plot is compared.
SETTLE_TICKS = 15


def plot_pixels(widgets, plot):
    """The plot's pixels as the X server shows them, grabbed from the screen."""
    extents = widgets.refresh(plot).queryComponent().getExtents(widgets.pyatspi.DESKTOP_COORDS)
    if extents.width <= 0 or extents.height <= 0:
        raise AssertionError("the plot has no area on screen: %r" % (extents,))
    geometry = "%dx%d+%d+%d" % (extents.width, extents.height, extents.x, extents.y)
    return subprocess.run(["import", "-window", "root", "-crop", geometry, "rgb:-"],
                          check=True, capture_output=True, timeout=e2e.EVENT_DEADLINE).stdout


def status_line(widgets):
    return ui.status_line_text(widgets)


def blade_says(widgets, blade):
    return widgets.refresh(blade).description


class LiveViewTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = e2e.Session("live-view")
        cls.no_sensor = cls.session.write("no-sensor.umockdev",
                                          e2e.umockdev_description([e2e.dmi_device("MacBookPro5,4")]))

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def start(self, **kwargs):
        # A config folder of its own, so no remembered window place or preference leaks in.
        env = {"XDG_CONFIG_HOME": self.session.path("config-%d" % time.monotonic_ns())}
        app = self.session.app(env=env, **kwargs).start()
        self.addCleanup(app.stop)
        return app, self.session.widgets(app)

    def wait_for_ticks(self, app, count, after=-1):
        deadline = time.monotonic() + e2e.START_DEADLINE
        while time.monotonic() < deadline:
            if len(app.find_lines(r"^tick ", after=after)) >= count:
                return
            time.sleep(0.1)
        self.fail("expected %d ticks\n%s" % (count, app.stderr_tail()))

    def test_replay_moves_the_plot_and_says_what_plays(self):
        app, widgets = self.start(args=["--replay", DEMO])
        plot = widgets.find(PLOT)
        self.wait_for_ticks(app, SETTLE_TICKS)
        first = plot_pixels(widgets, plot)
        time.sleep(LOOK_APART)
        second = plot_pixels(widgets, plot)
        self.assertNotEqual(first, second, "the plot must move with the ticks")
        widgets.wait_for(lambda: (status_line(widgets) == REPLAYING, status_line(widgets)),
                         "the status line to read %r" % REPLAYING)
        # The plot tells a screen reader the latest values.
        widgets.wait_for(lambda: (widgets.refresh(plot).description.startswith("Roll "),
                                  widgets.refresh(plot).description),
                         "the plot's description to carry the latest values")
        blade = widgets.find(BLADE)
        widgets.wait_for(lambda: (blade_says(widgets, blade).startswith("On"), blade_says(widgets, blade)),
                         "the blade to say it is on")

        # The debug panel opens from its button and Escape closes it.
        ui.show_debug_panel(app, widgets)
        debug = widgets.find(ui.DEBUG_BUTTON, ui.DEBUG_BUTTON_ROLE)
        widgets.wait_for(lambda: (widgets.checked(debug), widgets.checked(debug)),
                         "the Debug button to show the panel is open")
        subprocess.run(["xdotool", "key", "Escape"], check=True, timeout=e2e.EVENT_DEADLINE)
        widgets.wait_for(lambda: (not widgets.checked(debug), widgets.checked(debug)),
                         "Escape to close the debug panel")

    def test_without_a_sensor_the_window_rests_and_the_demo_is_one_click_away(self):
        app, widgets = self.start(umockdev_file=self.no_sensor)
        app.wait_for_line(r"^No motion sensor available$", e2e.START_DEADLINE)
        widgets.wait_for(lambda: (status_line(widgets) == NO_SENSOR, status_line(widgets)),
                         "the status line to read %r" % NO_SENSOR)
        for name in (PLOT, BLADE):
            widgets.find(name)
        ui.status_bar(widgets)
        plot = widgets.find(PLOT)
        first = plot_pixels(widgets, plot)
        time.sleep(LOOK_APART)
        self.assertEqual(first, plot_pixels(widgets, plot), "without motion the plot rests")

        before = app.stderr_lines()[-1].index
        widgets.click(widgets.find(TRY_DEMO, "push button"))
        self.wait_for_ticks(app, 3, after=before)
        widgets.wait_for(lambda: (status_line(widgets) == REPLAYING, status_line(widgets)),
                         "the status line to read %r" % REPLAYING)
        report = ui.report_button(widgets)
        widgets.wait_for(lambda: (widgets.name(report) == ui.NOTHING_TO_REPORT, widgets.name(report)),
                         "the demo's good first reading to settle the report button")
        # Power is on, so the blade is lit, as when the demo is given at start-up.
        blade = widgets.find(BLADE)
        widgets.wait_for(lambda: (blade_says(widgets, blade).startswith("On"), blade_says(widgets, blade)),
                         "the blade to say it is on after Try the demo")

    def test_assistive_tools_read_the_status_and_toggle_the_debug_panel(self):
        app, widgets = self.start(args=["--replay", DEMO])
        self.wait_for_ticks(app, 1)
        # The status line is read by the words it shows, not by a label of its own.
        widgets.wait_for(lambda: (status_line(widgets) == REPLAYING, status_line(widgets)),
                         "the status line to be read as %r" % REPLAYING)

        # A screen reader's toggle checks the button without clicking it: the panel follows.
        debug = widgets.find(ui.DEBUG_BUTTON, ui.DEBUG_BUTTON_ROLE)
        for wanted, line in ((True, r"Debug on$"), (False, r"Debug off$")):
            before = app.stderr_lines()[-1].index
            ui.do_action(widgets, debug, "Toggle")
            app.wait_for_line(line, after=before)
            widgets.wait_for(lambda: (widgets.checked(debug) == wanted, widgets.checked(debug)),
                             "the Debug button to be %s" % ("checked" if wanted else "unchecked"))
            widgets.wait_for(lambda: (ui.debug_panel_showing(widgets) == wanted,
                                      ui.debug_panel_showing(widgets)),
                             "the debug panel to be %s" % ("shown" if wanted else "hidden"))


if __name__ == "__main__":
    unittest.main()
