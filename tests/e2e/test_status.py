"""The first reading's verdict in the debug panel, on the real app over a umockdev /sys.

Each case builds a machine for umockdev-run: a model name in the DMI table and, where the case
has one, an applesmc accelerometer. The app reads the real (mocked) sysfs files; the test opens
the debug panel with a real click and reads the status text and the report button over AT-SPI.
"""

import re
import time
import unittest

import diagnostics_ui as ui
import lumiwand_e2e as e2e

# How long a blade that failed its first reading is watched for any sign of life.
AFTERLIFE = 1.0

CASES = [
    # name, model, devices beside the DMI table, code (1: good), class, message and its stream
    ("applesmc reads", "MacBookPro5,4", [e2e.applesmc_device(-3, 250, 12)], 1, 4, None, None),
    ("no sensor", "MacBookPro5,4", [], -2, 4, "No motion sensor available", "stderr"),
    ("applesmc answers nonsense", "MacBookPro5,4",
     [("/devices/platform/applesmc.768", "platform", {"position": "not a position"})], -4, 4,
     "no coords", "stdout"),
    ("PowerBook without its sensor", "PowerBook5,8", [], -2, 3, "No motion sensor available", "stderr"),
]


def expected_status(code, version, model, machine_class):
    if code == 1:
        return "SYSTEM OK\nVersion: %s\n%s\nClass: %d" % (version, model, machine_class)
    return "Version: %s\nSMS Error: %d\n%s\nClass: %d" % (version, code, model, machine_class)


class StatusTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = e2e.Session("status")
        cls.version = e2e.app_version()

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def test_first_reading_verdict(self):
        for name, model, devices, code, machine_class, message, stream in CASES:
            with self.subTest(name):
                self.check_case(name, model, devices, code, machine_class, message, stream)

    def check_case(self, name, model, devices, code, machine_class, message, stream):
        device = self.session.write(name.replace(" ", "-") + ".umockdev",
                                    e2e.umockdev_description([e2e.dmi_device(model)] + devices))
        app = self.session.app(umockdev_file=device).start()
        try:
            app.wait_for_line(r"Specs: %d, %s$" % (machine_class, re.escape(model)), e2e.START_DEADLINE)
            widgets = self.session.widgets(app)
            text = ui.status_text(app, widgets)
            self.assertEqual(expected_status(code, self.version, model, machine_class), text,
                             "status text of case %r\n%s" % (name, app.stderr_tail()))
            report = ui.report_button(widgets)
            if code == 1:
                widgets.wait_for(lambda: (widgets.name(report) == ui.NOTHING_TO_REPORT
                                          and not widgets.enabled(report),
                                          (widgets.name(report), widgets.enabled(report))),
                                 "the report button to read %r, disabled" % ui.NOTHING_TO_REPORT)
                app.wait_for_line(r"^tick ")
                return
            self.assertTrue(widgets.enabled(report), "after a failed first reading the report button "
                            "stays available; it reads %r, disabled\n%s" % (widgets.name(report), app.stderr_tail()))
            self.assertNotEqual(ui.NOTHING_TO_REPORT, widgets.name(report))
            lines = app.stdout_lines if stream == "stdout" else app.stderr_lines
            e2e.wait_until(lambda: any(line.text == message for line in lines()), e2e.EVENT_DEADLINE)
            self.assertIn(message, [line.text for line in lines()],
                          "expected %r on %s\n%s" % (message, stream, app.stderr_tail()))
            # The blade is dead for the run: the power control starts nothing.
            before = app.stderr_lines()[-1].index
            widgets.click(widgets.find("Power"))
            time.sleep(AFTERLIFE)
            self.assertEqual([], app.find_lines(r"^(play|stop|tick) ", after=before),
                             "the power control must do nothing after a failed first reading\n"
                             + app.stderr_tail())
        finally:
            app.stop()


if __name__ == "__main__":
    unittest.main()
