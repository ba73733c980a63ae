"""The motion tick on the real app, fed by a replayed trace: rest, a swing, a jolt.

The machine is a MacBookPro5,4 under umockdev (class 4, weight 1), so the tick's thresholds are
known. The expected tick lines come from a model of the tick written here from its rules, not
from the app's code. The sounds come from the shipped bank without its start sound and hum, so
that the recording is silent except for the gestures and every sound in it can be placed.
"""

import os
import re
import unittest

import lumiwand_e2e as e2e

MODEL = "MacBookPro5,4"
WEIGHT = 1  # machines whose model holds "MacBook" weigh their motion once
HIT_WEIGHTED_JOLT = 128
STRIKE_JOLT = 90
SWING_WEIGHTED_MAGNITUDE = 20
DEAD_ZONE = 8
ROLL_LIMIT = 120
FLASH_PER_JOLT = 50
FLASH_LIMIT = 4079
FLASH_RISE_MS = 10
FLASH_FALL_DIVISOR = 15
FLASH_FALL_BASE_MS = 150
QUIET_FADE_MS = 500

REST = (5, 0, 10)
SWUNG = (40, 0, 30)
JOLT = (-110, -1, -100)
REST_TICKS = 15  # 1.5 s of stillness before anything happens: the recording's quiet baseline
HOLD_TICKS = 10  # 1 s between the gestures, so their sounds do not overlap in the recording
# The trace: rest, one swing to a new pose, a hold, a one-tick jolt, and back to the pose.
TRACE = [REST] * REST_TICKS + [SWUNG] * HOLD_TICKS + [JOLT] + [SWUNG] * HOLD_TICKS
AUDIO_SLACK = 0.4
SETTLE_TICKS = 5  # ticks after the trace's end that must repeat its last reading


def model_tick(history, sample):
    """One tick by the rules: returns (readouts, impact, swing, jolt, new history)."""
    roll2, tilt2, roll_d2, tilt_d2 = history
    first, second, third = sample
    tilt = 2 * third
    if -DEAD_ZONE <= first <= DEAD_ZONE:
        working_roll = 0
    elif abs(first) >= ROLL_LIMIT:
        working_roll = ROLL_LIMIT
    else:
        working_roll = first
    d_roll, d_tilt = working_roll - roll2, tilt - tilt2
    smaller = d_roll if abs(d_roll) < abs(d_tilt) else d_tilt
    magnitude = min(abs(d_roll), abs(d_tilt))
    jolt = min(abs(d_roll - roll_d2), abs(d_tilt - tilt_d2))
    impact = "hit" if WEIGHT * jolt > HIT_WEIGHTED_JOLT else "strike" if jolt > STRIKE_JOLT else None
    swing = WEIGHT * magnitude > SWING_WEIGHTED_MAGNITUDE
    if second == -1 and first >= 1:
        shown_roll = first - 256
    elif second != -1 and first <= -1:
        shown_roll = first + 256
    else:
        shown_roll = first
    readouts = (shown_roll, tilt, smaller, jolt)
    return readouts, impact, swing, jolt, (shown_roll, tilt, d_roll, d_tilt)


def model_run(samples):
    history, ticks = (0, 0, 0, 0), []
    for sample in samples:
        readouts, impact, swing, jolt, history = model_tick(history, sample)
        ticks.append({"readouts": readouts, "impact": impact, "swing": swing, "jolt": jolt})
    return ticks


def flash(level, jolt):
    """The two light requests after an impact, from the level read just before."""
    target = (level + FLASH_PER_JOLT * (jolt - STRIKE_JOLT)) & 0xFFFFFFFF
    target = min(target, FLASH_LIMIT)
    return [(target, FLASH_RISE_MS), (0, target // FLASH_FALL_DIVISOR + FLASH_FALL_BASE_MS)]


def trace_text(samples):
    return "# rest, a swing, a jolt\n" + "".join("%d %d %d\n" % sample for sample in samples)


class ModelSelfCheck(unittest.TestCase):
    """The model must itself agree with the worked examples before it can judge the app."""

    def test_worked_examples(self):
        cases = [
            # history, sample, readouts, impact, swing
            ((0, 0, 0, 0), (5, 0, 10), (5, 20, 0, 0), None, False),
            ((5, 20, 0, 20), (5, 0, 10), (5, 20, 0, 5), None, False),
            ((0, 1, 0, 0), (15, 0, -7), (15, -14, -15, 15), None, False),
            ((5, 20, -5, 0), (-5, -1, 0), (-5, 0, -5, 0), None, False),
            ((0, 0, 0, 0), (-128, 3, 0), (128, 0, 0, 0), None, False),
        ]
        for history, sample, readouts, impact, swing in cases:
            with self.subTest(sample=sample, history=history):
                got = model_tick(history, sample)
                self.assertEqual((readouts, impact, swing), got[:3])
        self.assertEqual([(50, 10), (0, 153)], flash(0, 91))
        self.assertEqual([(4079, 10), (0, 421)], flash(0, 172))
        self.assertEqual([(4079, 10), (0, 421)], flash(0, 65))  # a negative sum is no small target
        self.assertEqual([(0, 10), (0, 150)], flash(0, 90))

    def test_trace_has_one_swing_then_a_jolt(self):
        ticks = model_run(TRACE)
        events = [(index, tick["impact"], tick["swing"]) for index, tick in enumerate(ticks)
                  if tick["impact"] or tick["swing"]]
        self.assertEqual(REST_TICKS, events[0][0], events)
        self.assertEqual((None, True), events[0][1:], "the first event is a swing alone")
        self.assertEqual("hit", ticks[REST_TICKS + HOLD_TICKS]["impact"], events)


def sound_kind(line):
    for kind in ("hit", "strike", "swing"):
        if line.startswith("play " + kind):
            return kind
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
        expected = model_run(TRACE + [TRACE[-1]] * SETTLE_TICKS)
        recorder = self.session.recorder().start()
        app = self.session.app(args=["--replay", self.trace, "--sounds", self.pack],
                               umockdev_file=self.device).start()
        self.addCleanup(app.stop)
        self.addCleanup(recorder.stop)
        app.wait_for_line(r"^sounds 18/20 ", e2e.START_DEADLINE)
        app.wait_for_line(r"Specs: 4, %s$" % re.escape(MODEL))
        wanted = len(expected)
        e2e.wait_until(lambda: len(app.find_lines(r"^tick ")) >= wanted, len(expected) * 0.1 + 30, 0.1)
        ticks = app.find_lines(r"^tick ")
        self.assertGreaterEqual(len(ticks), wanted, "too few ticks\n" + app.stderr_tail())

        seen = [tuple(int(word) for word in line.text.split()[1:]) for line in ticks[:wanted]]
        for index, (tick, got) in enumerate(zip(expected, seen)):
            if tick["readouts"] != got:
                self.fail("tick %d: expected `tick %s`, saw `tick %s`\n%s" % (
                    index, " ".join(map(str, tick["readouts"])), " ".join(map(str, got)),
                    app.stderr_tail()))

        # What each tick played and asked of the light: the lines after the previous tick line.
        lines = app.stderr_lines()
        # Start-up plays the start sound and then fades the light out once; the first tick's
        # lines come after that.
        start = app.wait_for_line(r"^play start0$")
        previous = app.wait_for_line(r"^light 0 %d -> " % QUIET_FADE_MS, after=start.index).index
        played = []
        for index, tick_line in enumerate(ticks[:wanted]):
            own = [line for line in lines if previous < line.index < tick_line.index]
            previous = tick_line.index
            kinds = [sound_kind(line.text) for line in own if sound_kind(line.text)]
            model = expected[index]
            want = ([model["impact"]] if model["impact"] else []) + (["swing"] if model["swing"] else [])
            self.assertEqual(want, kinds, "tick %d: sounds in the wrong order or missing\n%s"
                             % (index, "\n".join("    " + line.text for line in own)))
            light = [line.text for line in own if line.text.startswith("light")]
            if model["impact"]:
                self.assertRegex(light[0] if light else "", r"^light\? -> -?\d+$", "tick %d: %r" % (index, light))
                level = int(light[0].split()[-1])
                requests = [tuple(int(word) for word in text.split()[1:3]) for text in light[1:]]
                self.assertEqual(flash(level, model["jolt"]), requests,
                                 "tick %d: the flash after the impact\n%s" % (index, "\n".join(light)))
            else:
                self.assertEqual([(0, QUIET_FADE_MS)],
                                 [tuple(int(word) for word in text.split()[1:3]) for text in light],
                                 "tick %d: a quiet tick fades the light out\n%s" % (index, "\n".join(light)))
            played += [line for line in own if sound_kind(line.text)]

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
        final = tuple(str(value) for value in expected[-1]["readouts"])

        def readouts():
            shown = tuple(widgets.text(field) for field in fields)
            latest = app.find_lines(r"^tick ")[-1].text.split()[1:]
            return shown == final and list(shown) == latest, (shown, latest)

        widgets.wait_for(readouts, "the readouts Roll, Tilt, Swing, Jolt to show %s like the last "
                         "tick line" % (final,))


if __name__ == "__main__":
    unittest.main()
