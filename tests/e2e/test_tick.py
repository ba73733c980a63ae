"""The motion tick on the real app, fed by a replayed trace: rest, a swing, a jolt.

The machine is a MacBookPro5,4 under umockdev (class 4, whose motion counts once) without a
keyboard light. Every tick's line and the events before it are written out below; the arithmetic
behind them is proved case by case by the tick's unit tables. The sounds come from the shipped bank
without its start sound and hum, so that the recording is silent except for the gestures and every
sound in it can be placed.
"""

import os
import re
import unittest

import lumiwand_e2e as e2e

MODEL = "MacBookPro5,4"
QUIET_FADE = r"^light 0 500 -> "

REST = (5, 0, 10)
SWUNG = (40, 0, 30)
JOLT = (-110, -1, -100)
REST_TICKS = 15  # 1.5 s of stillness before anything happens: the recording's quiet baseline
HOLD_TICKS = 10  # 1 s between the gestures, so their sounds do not overlap in the recording
# The trace: rest, one swing to a new pose, a hold, a one-tick jolt, and back to the pose.
TRACE = [REST] * REST_TICKS + [SWUNG] * HOLD_TICKS + [JOLT] + [SWUNG] * HOLD_TICKS
AUDIO_SLACK = 0.4
SETTLE_TICKS = 5  # ticks after the trace's end that must repeat its last reading

# Each tick: its line, and the events the app wrote before it, in order: the impact's sound, the
# level read before its flash and the flash's rise and fall (a quiet tick fades the light out over
# 500 ms instead), then the swing's sound. The numbered variant of a sound is drawn at random and
# the light's answers say only that there is no light here, so both are left out.
QUIET = ["light 0 500"]
EXPECTED_TICKS = (
    # At rest: the roll of 5 is inside the dead zone, so the first tick differs from the second
    # only by the shown roll the history starts from.
    [("tick 5 20 0 0", QUIET), ("tick 5 20 0 5", QUIET)]
    + [("tick 5 20 0 0", QUIET)] * (REST_TICKS - 2)
    # The swing: roll 5 -> 40 and tilt 20 -> 60 move 35 and 40; the smaller is over 20.
    + [("tick 40 60 35 40", QUIET + ["play swing"]), ("tick 40 60 0 35", QUIET)]
    + [("tick 40 60 0 0", QUIET)] * (HOLD_TICKS - 2)
    # The jolt hits (jolt 150 over 128) and swings; the way back hits harder (300, a flash at the
    # limit), and the tick after it still sees the jolt's change of speed (150).
    + [("tick -110 -200 -150 150",
        ["play hit", "light? -> 0", "light 3000 10", "light 0 350", "play swing"]),
       ("tick 40 60 150 300",
        ["play hit", "light? -> 0", "light 4079 10", "light 0 421", "play swing"]),
       ("tick 40 60 0 150", ["play hit", "light? -> 0", "light 3000 10", "light 0 350"])]
    + [("tick 40 60 0 0", QUIET)] * (HOLD_TICKS - 2 + SETTLE_TICKS)
)
FINAL_READOUTS = ("40", "60", "0", "0")


def trace_text(samples):
    return "# rest, a swing, a jolt\n" + "".join("%d %d %d\n" % sample for sample in samples)


def event(text):
    """A line as the expectations write it, or None for a line they leave out."""
    if re.match(r"^play (hit|strike|swing)\d+$", text):
        return text.rstrip("0123456789")
    if text.startswith("light? -> "):
        return text
    if text.startswith("light "):
        return text.split(" -> ")[0]
    return None


class TickTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = e2e.Session("tick")
        # The shipped bank without the start sound and the hum: gestures are all that sounds.
        cls.pack = cls.session.path("gesture-pack")
        os.mkdir(cls.pack)
        for name in os.listdir(e2e.sounds_dir()):
            if not name.startswith(("start0.", "idle0.")):
                os.symlink(os.path.join(e2e.sounds_dir(), name), os.path.join(cls.pack, name))
        cls.trace = cls.session.write("gestures.motion", trace_text(TRACE))
        cls.device = cls.session.write("macbook.umockdev", e2e.umockdev_description([e2e.dmi_device(MODEL)]))

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def test_replayed_gestures_sound_flash_and_show(self):
        recorder = self.session.recorder().start()
        app = self.session.app(args=["--replay", self.trace, "--sounds", self.pack],
                               umockdev_file=self.device).start()
        self.addCleanup(app.stop)
        self.addCleanup(recorder.stop)
        app.wait_for_line(r"^sounds 18/20 ", e2e.START_DEADLINE)
        app.wait_for_line(r"Specs: 4, %s$" % re.escape(MODEL))
        wanted = len(EXPECTED_TICKS)
        e2e.wait_until(lambda: len(app.find_lines(r"^tick ")) >= wanted, wanted * 0.1 + 30, 0.1)
        ticks = app.find_lines(r"^tick ")
        self.assertGreaterEqual(len(ticks), wanted, "too few ticks\n" + app.stderr_tail())

        # Each tick's line, and what it played and asked of the light: the lines after the
        # previous tick line. Start-up plays the start sound and then fades the light out once;
        # the first tick's lines come after that.
        lines = app.stderr_lines()
        start = app.wait_for_line(r"^play start0$")
        previous = app.wait_for_line(QUIET_FADE, after=start.index).index
        played = []
        for index, (tick_line, (want_tick, want_events)) in enumerate(zip(ticks, EXPECTED_TICKS)):
            own = [line for line in lines if previous < line.index < tick_line.index]
            previous = tick_line.index
            events = [event(line.text) for line in own if event(line.text)]
            self.assertEqual((want_tick, want_events), (tick_line.text, events),
                             "tick %d: its line and the events before it\n%s\n%s" % (
                                 index, "\n".join("    " + line.text for line in own),
                                 app.stderr_tail()))
            played += [line for line in own if event(line.text) and line.text.startswith("play ")]

        # The recording: quiet while resting, sound at each gesture.
        recording = recorder.stop()
        first_gesture = played[0]
        span = (ticks[0].time, played[-1].time + 1.0)
        origin = ticks[0].time
        if not recording.quiet(ticks[1].time + AUDIO_SLACK, first_gesture.time - 0.05):
            self.fail("expected silence while the laptop rests (before `%s`)\n%s\n%s" % (
                first_gesture.text, app.stderr_tail(), recording.describe(span[0], span[1], origin)))
        for line in played:
            if not recording.sound_present(line.time - 0.05, line.time + AUDIO_SLACK):
                self.fail("expected sound right after `%s` (%+.2f s)\n%s\n%s" % (
                    line.text, line.time - origin, app.stderr_tail(),
                    recording.describe(span[0], span[1], origin)))

        # The window shows the last tick; once the trace has ended the last reading repeats.
        widgets = self.session.widgets(app)
        fields = [widgets.find(name) for name in ("Roll", "Tilt", "Swing", "Jolt")]

        def readouts():
            shown = tuple(widgets.text(field) for field in fields)
            latest = app.find_lines(r"^tick ")[-1].text.split()[1:]
            return shown == FINAL_READOUTS and list(shown) == latest, (shown, latest)

        widgets.wait_for(readouts, "the readouts Roll, Tilt, Swing, Jolt to show %s like the last "
                         "tick line" % (FINAL_READOUTS,))


if __name__ == "__main__":
    unittest.main()
