"""Replaying and recording from the window on the real app under Xvfb, through the
accessibility tree: a replay that ends says so and plays again from its start at one click,
and "Record Motion…" records the readings to a file picked in the save dialog until the same
menu item stops it; the file replays. A recording that stops by itself (the file can take no
more) is said, and the menu offers to record again."""

import time
import unittest

import diagnostics_ui as ui
import lumiwand_e2e as e2e

MENU = "Lumiwand"
RECORD_COMMAND = "Record Motion\u2026"
STOP_COMMAND = "Stop Recording"
SAVE_DIALOG = "Record Motion"
REFUSED_TITLE = "Can't record motion"
PLAY_AGAIN = "Play again"
FINISHED = "Replay finished"
# Readings that tell their own place: the first tick of a run reads roll 11, the last one 55.
SHORT_READINGS = [(11, 1, 1), (22, 1, 1), (33, 1, 1), (44, 1, 1), (55, 1, 1)]
FIRST_TICK = r"^tick 11 "
RECORDED_AT_LEAST = 10
# Five ticks: a recording that went on after its stop would have written by then.
AFTER_STOP_SECONDS = 0.5
# A replay that lasts while the test records from it: two minutes at 10 Hz.
LONG_READINGS = 1200
# A file that can take no more after a few dozen readings, as on a full disk: the process's
# file-size limit (the program ignores the signal, so the write fails with EFBIG).
FULL_AT_BYTES = 200


def status_line(widgets):
    return ui.status_line_text(widgets)


class ReplayAndRecordTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = e2e.Session("replay-record")
        cls.short = cls.session.write(
            "short.motion", "".join("%d %d %d\n" % reading for reading in SHORT_READINGS))
        cls.long = cls.session.write(
            "long.motion", "".join("%d 2 3\n" % (i % 100) for i in range(LONG_READINGS)))

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def start(self, args, command_prefix=()):
        # A config folder of its own, so no remembered window place or preference leaks in.
        env = {"XDG_CONFIG_HOME": self.session.path("config-%d" % time.monotonic_ns())}
        app = self.session.app(args=args, env=env, command_prefix=command_prefix).start()
        self.addCleanup(app.stop)
        return app, self.session.widgets(app)

    def wait_for_status(self, widgets, predicate, description):
        widgets.wait_for(lambda: (predicate(status_line(widgets)), status_line(widgets)),
                         "the status line to %s" % description)

    def recorded_lines(self, path):
        try:
            with open(path, encoding="utf-8") as kept:
                return kept.read().splitlines()
        except FileNotFoundError:
            return []

    def test_a_finished_replay_plays_again_from_its_start(self):
        app, widgets = self.start(["--replay", self.short])
        app.wait_for_line(FIRST_TICK, e2e.START_DEADLINE)
        self.wait_for_status(widgets, lambda text: text == FINISHED, "read %r" % FINISHED)
        again = widgets.find(PLAY_AGAIN, "push button")
        widgets.wait_for(lambda: (widgets.showing(again), widgets.showing(again)),
                         "the %r button to show" % PLAY_AGAIN)

        before = app.stderr_lines()[-1].index
        widgets.click(again)
        app.wait_for_line(r"Replaying .*short\.motion$", after=before)
        # The same recording from its first reading, to its end again.
        app.wait_for_line(FIRST_TICK, after=before)
        self.wait_for_status(widgets, lambda text: text == FINISHED, "read %r again" % FINISHED)
        again = widgets.find(PLAY_AGAIN, "push button")
        widgets.wait_for(lambda: (widgets.showing(again), widgets.showing(again)),
                         "the %r button to be offered again" % PLAY_AGAIN)
        self.assertEqual(app.find_lines(r"Can't play", after=before), [])

    def test_record_motion_writes_readings_that_replay_and_stop_keeps_them(self):
        app, widgets = self.start(["--replay", self.long])
        app.wait_for_line(r"^tick ", e2e.START_DEADLINE)
        take = self.session.path("my-take")  # the suffix is added

        e2e.choose_from_menu(widgets, MENU, RECORD_COMMAND)
        dialog_name = widgets.find(None, "text", window=SAVE_DIALOG)
        widgets.refresh(dialog_name).queryEditableText().setTextContents(take)
        ui.do_action(widgets, widgets.find("Save", "push button", window=SAVE_DIALOG), "Press")
        recorded = take + ".motion"
        app.wait_for_line(r"Recording motion to .*my-take\.motion$")
        self.wait_for_status(widgets, lambda text: text.endswith("; recording to " + recorded),
                             "say where it records")
        widgets.wait_for(lambda: (len(self.recorded_lines(recorded)) >= RECORDED_AT_LEAST,
                                  len(self.recorded_lines(recorded))),
                         "%d readings to reach %s" % (RECORDED_AT_LEAST, recorded))

        e2e.choose_from_menu(widgets, MENU, STOP_COMMAND)
        app.wait_for_line(r"Stopped recording motion; it is kept in .*my-take\.motion$")
        self.wait_for_status(
            widgets, lambda text: text.endswith("; recording stopped, kept in " + recorded),
            "say where the recording is kept")
        lines = self.recorded_lines(recorded)
        time.sleep(AFTER_STOP_SECONDS)
        self.assertEqual(self.recorded_lines(recorded), lines, "nothing is written once stopped")
        self.assertGreaterEqual(len(lines), RECORDED_AT_LEAST)
        for line in lines:
            self.assertRegex(line, r"^\d+ 2 3$")

        # What was kept plays back, from the menu's own file.
        replay, replay_widgets = self.start(["--replay", recorded])
        replay.wait_for_line(r"^tick ", e2e.START_DEADLINE)
        self.wait_for_status(replay_widgets, lambda text: text in ("Replaying my-take.motion", FINISHED),
                             "replay the recording")

    def test_a_file_that_cannot_be_written_is_said_and_nothing_is_lost(self):
        app, widgets = self.start(["--replay", self.long])
        app.wait_for_line(r"^tick ", e2e.START_DEADLINE)
        e2e.choose_from_menu(widgets, MENU, RECORD_COMMAND)
        dialog_name = widgets.find(None, "text", window=SAVE_DIALOG)
        # The replayed file itself: recording onto it would empty what plays.
        widgets.refresh(dialog_name).queryEditableText().setTextContents(self.long)
        ui.do_action(widgets, widgets.find("Save", "push button", window=SAVE_DIALOG), "Press")
        # The save dialog asks before replacing a file; the user agrees.
        ui.do_action(widgets, widgets.find("Yes", "push button"), "Press")
        alert = widgets.find(REFUSED_TITLE, "alert")
        said = [widgets.name(node) for node in widgets._walk(alert) if node.getRoleName() == "label"]
        self.assertIn("cannot record motion to '%s': it is the file being replayed" % self.long, said)
        app.wait_for_line(r"cannot record motion to .*: it is the file being replayed$")
        with open(self.long, encoding="utf-8") as kept:
            self.assertEqual(len(kept.read().splitlines()), LONG_READINGS)
        # The replay plays on, and nothing is recorded.
        ui.do_action(widgets, widgets.find("OK", "push button", window=REFUSED_TITLE), "Press")
        self.wait_for_status(widgets, lambda text: text == "Replaying long.motion",
                             "still read 'Replaying long.motion'")

    def test_a_recording_that_stops_by_itself_is_said_and_the_menu_records_again(self):
        take = self.session.path("full-disk.motion")
        app, widgets = self.start(["--replay", self.long, "--record", take],
                                  ["prlimit", "--fsize=%d" % FULL_AT_BYTES, "--"])
        app.wait_for_line(r"stopped recording motion to '.*full-disk\.motion': File too large$")
        self.wait_for_status(
            widgets, lambda text: text == "Replaying long.motion; recording stopped, kept in " + take,
            "say the recording stopped and where it is kept")
        lines = self.recorded_lines(take)
        self.assertGreater(len(lines), 0)
        for line in lines:
            self.assertRegex(line, r"^\d+ 2 3$", "only whole readings are kept")
        # The menu offers a new recording, not to stop one that no longer runs.
        e2e.choose_from_menu(widgets, MENU, RECORD_COMMAND)
        widgets.find(None, "text", window=SAVE_DIALOG)


if __name__ == "__main__":
    unittest.main()
