"""The error report on the real app: a machine without a sensor, a real click on the report
button, and a stand-in xdg-open first on PATH that records the address it was handed.

The expected status text and address are written out here; only the version is the build's.
"""

import time
import unittest

import diagnostics_ui as ui
import lumiwand_e2e as e2e

# A model name a user may well see in the DMI table: blanks, brackets and a percent sign all
# have to survive the trip through the address.
MODEL = "MacBook Pro (15-inch, 100% mid)"
# The default mailbox and the fixed subject; the body follows, escaped.
REPORT_ADDRESS_START = "mailto:reports@lumiwand.example?subject=Lumiwand%20Error%20Report&body="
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
        version = e2e.app_version()
        status = ui.status_text(app, widgets)
        self.assertEqual("Version: %s\nSMS Error: -2\n%s\nClass: 4" % (version, MODEL), status)
        expected = (REPORT_ADDRESS_START + "Version%3A%20" + version + "%0ASMS%20Error%3A%20-2%0A"
                    "MacBook%20Pro%20%2815-inch%2C%20100%25%20mid%29%0AClass%3A%204")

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
