"""The update check on the real app: a version service on a loopback http.server that this test
starts, the menu command clicked for real, the "Version Info" alert found on the accessibility
bus, and a stand-in xdg-open first on PATH that records the download address it was handed.

The expected texts and the escaped query are written out here, not taken from the app's code.
"""

import http.server
import os
import subprocess
import unittest

import lumiwand_e2e as e2e

SERVICE_PATH = e2e.VERSION_SERVICE_PATH
DOWNLOAD_PAGE = "https://lumiwand.example/download/?from=e2e&v=2"
MENU = "Lumiwand"
CHECK_COMMAND = "Check for Updates\u2026"
ALERT_TITLE = "Version Info"
DOWNLOAD_BUTTON = "Download"
IGNORE_BUTTON = "Ignore"
DEFAULT_APP_ID = "example.lumiwand.Lumiwand"
LATEST_BUTTON = "Hooray!"
# After the alert is answered, the app is given this long to (wrongly) open anything more.
SETTLE_SECONDS = 1.0


def app_id():
    """The application identifier the build baked in (a packager may have changed it)."""
    cache = os.path.join(e2e.BUILD_DIR, "CMakeCache.txt")
    try:
        with open(cache, encoding="utf-8") as lines:
            for line in lines:
                if line.startswith("LUMIWAND_APP_ID:"):
                    return line.split("=", 1)[1].strip()
    except OSError:
        pass
    return DEFAULT_APP_ID


def update_check_built():
    """False when the build left the update check out (LUMIWAND_UPDATE_CHECK=OFF)."""
    cache = os.path.join(e2e.BUILD_DIR, "CMakeCache.txt")
    try:
        with open(cache, encoding="utf-8") as lines:
            for line in lines:
                if line.startswith("LUMIWAND_UPDATE_CHECK:"):
                    return line.split("=", 1)[1].strip().upper() not in ("OFF", "0", "FALSE", "NO")
    except OSError:
        pass
    return True


def version_list(entries):
    """An XML property list: {application id: {key: text}}."""
    def dictionary(items, indent):
        pad = "  " * indent
        body = []
        for key, value in items.items():
            body.append("%s<key>%s</key>" % (pad, key))
            if isinstance(value, dict):
                body.append("%s<dict>\n%s\n%s</dict>" % (pad, dictionary(value, indent + 1), pad))
            else:
                body.append("%s<string>%s</string>" % (pad, value.replace("&", "&amp;")))
        return "\n".join(body)

    return ('<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">\n<dict>\n%s\n</dict>\n'
            "</plist>\n" % dictionary(entries, 1)).encode("utf-8")


@unittest.skipUnless(update_check_built(), "built with LUMIWAND_UPDATE_CHECK=OFF")
class UpdateCheckTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = e2e.Session("update")
        cls.stand_ins, cls.opened = cls.session.recording_xdg_open()
        cls.own = e2e.app_version()
        cls.service = e2e.VersionService().start()

    @classmethod
    def tearDownClass(cls):
        cls.service.stop()
        cls.session.close()

    def setUp(self):
        self.service.requests.clear()
        if os.path.exists(self.opened):
            os.remove(self.opened)

    def opened_addresses(self):
        return e2e.recorded_lines(self.opened)

    def start_app(self, base):
        app = self.session.app(args=["--version-url", base], path_prefix=self.stand_ins).start()
        self.addCleanup(app.stop)
        return app, self.session.widgets(app)

    def check_for_updates(self, app, widgets):
        """Opens the app's menu and chooses the update command, with real clicks."""
        widgets.click(widgets.find(MENU, "menu item"))
        command = widgets.find(CHECK_COMMAND, "menu item")
        widgets.wait_for(lambda: (widgets.showing(command), widgets.showing(command)),
                         "the %r menu item to show" % CHECK_COMMAND)
        widgets.click(command)

    def expected_query(self):
        return SERVICE_PATH + "?current=" + self.own

    def test_newer_release_offers_the_download_and_hands_it_to_the_desktop(self):
        latest = self.own + ".1"
        self.service.body = version_list({
            "example.other.App": {"version": "99.0", "url": "https://other.example/"},
            app_id(): {"version": latest, "url": DOWNLOAD_PAGE},
        })
        app, widgets = self.start_app(self.service.base())
        self.check_for_updates(app, widgets)

        download = widgets.find(DOWNLOAD_BUTTON, "push button", deadline=e2e.WIDGET_DEADLINE * 2)
        widgets.find(IGNORE_BUTTON, "push button")
        widgets.find(ALERT_TITLE)
        widgets.find("A newer version of this application is available (%s)" % latest)
        self.assertEqual([self.expected_query()], self.service.targets())

        widgets.click(download)
        if not e2e.wait_until(self.opened_addresses, e2e.EVENT_DEADLINE):
            self.fail("expected xdg-open to be run with %r; it was not run\n%s"
                      % (DOWNLOAD_PAGE, app.stderr_tail()))
        # The outcome's three log lines, each a system-log line of its own.
        app.wait_for_line(r"^lumiwand: Yours: %s$" % self.own.replace(".", r"\."))
        self.assertEqual([DOWNLOAD_PAGE], self.opened_addresses())
        self.assertTrue(app.find_lines(r"^lumiwand: ID: %s$" % app_id().replace(".", r"\.")), app.stderr_tail())
        self.assertTrue(app.find_lines(r"^lumiwand: Latest: %s$" % latest.replace(".", r"\.")), app.stderr_tail())

    def test_the_menu_item_is_off_while_a_check_runs(self):
        stalling = e2e.VersionService().start()
        stalling.hold_answers = True
        self.addCleanup(stalling.stop)
        self.addCleanup(stalling.release)
        stalling.body = version_list({app_id(): {"version": self.own}})
        app, widgets = self.start_app(stalling.base())
        self.check_for_updates(app, widgets)
        e2e.wait_until(lambda: stalling.requests, e2e.EVENT_DEADLINE)
        self.assertEqual([self.expected_query()], stalling.targets(), app.stderr_tail())

        # The request is held: the item is off, and choosing it again asks nothing more.
        widgets.click(widgets.find(MENU, "menu item"))
        command = widgets.find(CHECK_COMMAND, "menu item")
        widgets.wait_for(lambda: (not widgets.enabled(command), widgets.enabled(command)),
                         "the %r menu item to be off while the check runs" % CHECK_COMMAND)
        widgets.click(command)
        subprocess.run(["xdotool", "key", "Escape"], check=True, timeout=e2e.EVENT_DEADLINE)
        stalling.release()

        hooray = widgets.find(LATEST_BUTTON, "push button", deadline=e2e.WIDGET_DEADLINE * 2)
        self.assertEqual([self.expected_query()], stalling.targets())
        widgets.click(hooray)
        widgets.click(widgets.find(MENU, "menu item"))
        command = widgets.find(CHECK_COMMAND, "menu item")
        widgets.wait_for(lambda: (widgets.enabled(command), widgets.enabled(command)),
                         "the %r menu item to be on again once the alert is answered"
                         % CHECK_COMMAND)

    def test_service_down_logs_the_query_and_shows_no_alert(self):
        # A port that was free a moment ago: nothing answers there.
        probe = http.server.HTTPServer(("127.0.0.1", 0), http.server.BaseHTTPRequestHandler)
        port = probe.server_address[1]
        probe.server_close()
        base = "http://127.0.0.1:%d%s?current=" % (port, SERVICE_PATH)
        app, widgets = self.start_app(base)
        self.check_for_updates(app, widgets)

        failed = app.wait_for_line(r"Couldn't access version info$", e2e.EVENT_DEADLINE * 3)
        address = app.wait_for_line(r"versionURL: ", after=failed.index)
        self.assertTrue(address.text.endswith("versionURL: " + base + self.own),
                        address.text)
        self.assertIsNone(widgets._search(ALERT_TITLE, None, None), "no alert after a failed check")
        self.assertEqual([], self.opened_addresses())


if __name__ == "__main__":
    unittest.main()
