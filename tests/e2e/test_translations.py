"""The window and the command line in the user's language, on the real app under Xvfb through
the accessibility tree: German menus, status line and Preferences with LANGUAGE=de, French
--help with LANGUAGE=fr, English for a language without a catalogue, and the same English
--verbose event lines whatever the language.

The expected words are read from the catalogues themselves (translations/*.ts), so a translator's
better wording never breaks a test; an entry not yet translated fails the test, as the gate does."""

import os
import re
import subprocess
import time
import unittest

import diagnostics_ui as ui
import lumiwand_e2e as e2e

# Qt reads the language from these itself; C.UTF-8 is always there, a de_DE locale may not be.
LANG = {"LANG": "C.UTF-8", "LC_ALL": "", "LC_MESSAGES": ""}
READINGS = [(11, 1, 1), (40, 1, 1), (80, 90, 1), (11, 1, 1), (60, 20, 5), (11, 1, 1)] * 4
HELP_DEADLINE = 30


def environment(language):
    return dict(LANG, LANGUAGE=language)


class TranslationsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = e2e.Session("translations")
        cls.replay = cls.session.write(
            "swings.motion", "".join("%d %d %d\n" % reading for reading in READINGS))

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def german(self, context, source):
        text = e2e.translation("de", context, source)
        if text is None:
            self.fail("lumiwand_de.ts has no finished translation of %r (%s)" % (source, context))
        return text

    def start(self, language, args=(), verbose=True):
        env = dict(environment(language),
                   XDG_CONFIG_HOME=self.session.path("config-%d" % time.monotonic_ns()))
        app = self.session.app(args=list(args), env=env, verbose=verbose).start()
        self.addCleanup(app.stop)
        return app, self.session.widgets(app)

    def help_text(self, language):
        run = subprocess.run([e2e.BIN, "--help"], capture_output=True, text=True,
                             timeout=HELP_DEADLINE,
                             env=dict(os.environ, QT_QPA_PLATFORM="offscreen",
                                      **environment(language)))
        self.assertEqual(run.returncode, 0, run.stderr)
        return run.stdout

    def test_german_window_menu_status_line_and_preferences(self):
        app, widgets = self.start("de", ["--replay", self.replay])
        app.wait_for_line(r"^tick ", e2e.START_DEADLINE)
        replaying = self.german("Notice", "Replaying %1").replace("%1", "swings.motion")
        widgets.wait_for(lambda: (ui.status_line_text(widgets) == replaying,
                                  ui.status_line_text(widgets)),
                         "the status line to read %r" % replaying)
        widgets.find(self.german("MainWindow", "Power"))

        menu = e2e.plain(self.german("MainWindow", "&Lumiwand"))
        e2e.choose_from_menu(widgets, menu, e2e.plain(self.german("MainWindow", "&Preferences…")))
        title = self.german("lumiwand::qt::PreferencesDialog", "Preferences")
        for source in ("Flash the keyboard light", "Sound volume"):
            widgets.find(self.german("lumiwand::qt::PreferencesDialog", source), window=title)

    def test_event_lines_stay_english_whatever_the_language(self):
        # The ticks follow the replay exactly; the hum's and the light's lines follow timers, so
        # of those only their shapes (numbers aside) are compared.
        ticks, shapes = {}, {}
        for language in ("C", "de"):
            app, _ = self.start(language, ["--replay", self.replay])
            app.wait_for_line(r"^tick ", e2e.START_DEADLINE)
            e2e.wait_until(lambda: len(app.find_lines(r"^tick ")) >= len(READINGS),
                           e2e.EVENT_DEADLINE * 3)
            app.stop()
            events = [line.text for line in app.find_lines(r"^(tick|play|stop|light) ")]
            ticks[language] = [line for line in events if line.startswith("tick ")][:len(READINGS)]
            shapes[language] = {re.sub(r"-?\d+", "N", line) for line in events}
        self.assertEqual(len(ticks["C"]), len(READINGS), "too few ticks under LANGUAGE=C")
        self.assertEqual(ticks["de"], ticks["C"])
        self.assertLessEqual(shapes["de"], shapes["C"] | {"play idleN", "stop idleN"})

    def test_help_in_french_and_english_without_a_catalogue(self):
        english = self.help_text("C")
        self.assertIn("Show this help and exit.", english)
        french = e2e.translation("fr", "CommandLine", "Show this help and exit.")
        if french is None:
            self.fail("lumiwand_fr.ts has no finished translation of the --help line")
        self.assertIn(french, self.help_text("fr"))
        # Swedish has no catalogue, ours or Qt's; Japanese has only Qt's, which words Qt's own
        # parts of the help ("Usage:"), while ours stay English.
        self.assertEqual(self.help_text("sv"), english)
        self.assertIn("Show this help and exit.", self.help_text("ja"))

    def test_a_language_without_a_catalogue_falls_back_to_english(self):
        app, widgets = self.start("sv", ["--replay", self.replay])
        app.wait_for_line(r"^tick ", e2e.START_DEADLINE)
        widgets.wait_for(lambda: (ui.status_line_text(widgets) == "Replaying swings.motion",
                                  ui.status_line_text(widgets)),
                         "the status line to stay English")
        widgets.find("Power")


if __name__ == "__main__":
    unittest.main()
