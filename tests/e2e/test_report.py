"""The error report on the real app: a machine without a sensor, a real click on the report
button, and a stand-in xdg-open first on PATH that records the address it was handed.

The expected address is computed here from the status text the debug panel shows, by the
escaping rules, so the check does not lean on the app's own escaping code.
"""

import time
import unittest

import diagnostics_ui as ui
import lumiwand_e2e as e2e

# A model name a user may well see in the DMI table: blanks, brackets and a percent sign all
# have to survive the trip through the address.
MODEL = "MacBook Pro (15-inch, 100% mid)"
# After the one report, a second click is given this long to (wrongly) open anything.
SECOND_CLICK_GRACE = 1.0


class ReportTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = e2e.Session("report")
        cls.stand_ins, cls.opened = cls.session.recording_xdg_open()
        cls.device = cls.session.write("no-sensor.umockdev",
                                       e2e.umockdev_description([e2e.dmi_device(MODEL)]))

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def opened_addresses(self):
        return e2e.recorded_lines(self.opened)

    def test_click_on_report_hands_the_mail_address_to_the_desktop(self):
        app = self.session.app(umockdev_file=self.device, path_prefix=self.stand_ins).start()
        self.addCleanup(app.stop)
        app.wait_for_line(r"^No motion sensor available$", e2e.START_DEADLINE)
        widgets = self.session.widgets(app)
        status = ui.status_text(app, widgets)
        self.assertIn("\nSMS Error: -2\n%s\n" % MODEL, status)
        expected = e2e.report_address(status)

        report = ui.report_button(widgets)
        self.assertTrue(widgets.enabled(report), "the report button must be available\n" + app.stderr_tail())
        widgets.click(report)
        if not e2e.wait_until(self.opened_addresses, e2e.EVENT_DEADLINE):
            self.fail("expected xdg-open to be run with %r; it was not run\n%s" % (expected, app.stderr_tail()))
        self.assertEqual([expected], self.opened_addresses(), "the address handed to xdg-open\n"
                         + app.stderr_tail())
        logged = app.wait_for_line(r"mailto:")
        self.assertTrue(logged.text.endswith(expected), "the log shows the address as it was opened; "
                        "expected it to end with %r, saw %r" % (expected, logged.text))
        widgets.wait_for(lambda: (widgets.name(report) == ui.THANK_YOU and not widgets.enabled(report),
                                  (widgets.name(report), widgets.enabled(report))),
                         "the report button to read %r, disabled" % ui.THANK_YOU)

        # One report per run: clicking the disabled button again opens nothing more.
        widgets.click(report)
        time.sleep(SECOND_CLICK_GRACE)
        self.assertEqual([expected], self.opened_addresses(), "only one report per run")


if __name__ == "__main__":
    unittest.main()
