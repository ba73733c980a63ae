"""The blade's start-up sound, its hum and the power control, on the real app.

The app runs under Xvfb with its sound going to the PulseAudio null sink, whose monitor is
recorded. A replay of a laptop lying still keeps the first reading good (so the blade stays on)
without ever sounding a gesture. The power control is found over AT-SPI and clicked with a real
mouse click; the effects are checked twice: in the --verbose event lines and in what the sink
actually mixed.
"""

import time
import unittest

import lumiwand_e2e as e2e

# A replay of the hum joins it on its own stream before it ends, so on a healthy run the sink
# never falls silent: at most one quiet 10 ms window, however busy the machine.
MAX_HUM_GAP = 0.01
# The sound server and the recorder each buffer a little; events in the log and in the
# recording are matched within this much slack.
AUDIO_SLACK = 0.4
# How long the hum is observed after the start sound has ended.
HUM_OBSERVATION = 2.0
# How long the blade is left off, after the off sound has ended, to prove the hum stays gone.
OFF_OBSERVATION = 1.5
REST_TRACE = "# a laptop lying still on a desk\n0 0 0\n"


class ControllerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = e2e.Session("controller")
        cls.rest = cls.session.write("rest.motion", REST_TRACE)

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def start_blade(self):
        recorder = self.session.recorder().start()
        app = self.session.app(args=["--replay", self.rest]).start()
        self.addCleanup(app.stop)
        self.addCleanup(recorder.stop)
        size = len(e2e.bank_files())
        bank = app.wait_for_line(r"^sounds \d+/%d " % size, e2e.START_DEADLINE)
        self.assertRegex(bank.text, r"^sounds %d/%d " % (size, size),
                         "the shipped bank is incomplete\n" + app.stderr_tail())
        start = app.wait_for_line(r"^play start0$")
        hum = app.wait_for_line(r"^play idle0$")
        return app, recorder, start, hum

    def fail_with(self, message, app, recording=None, span=None, origin=None):
        details = [message, app.stderr_tail()]
        if recording is not None and span is not None:
            details.append(recording.describe(span[0], span[1], origin))
        self.fail("\n".join(details))

    def test_start_sound_then_continuous_hum(self):
        app, recorder, start, hum = self.start_blade()
        start_length = e2e.sound_seconds("start0")
        time.sleep(max(0.0, start.time + start_length + HUM_OBSERVATION - time.monotonic()))
        recording = recorder.stop()
        end = time.monotonic() - AUDIO_SLACK
        span = (start.time - 0.5, end)

        onset = recording.first_sound(after=app.started_at)
        if onset is None or onset > start.time + AUDIO_SLACK + 1.0:
            self.fail_with("expected sound right after `play start0`; first sound at %s" % (
                None if onset is None else "%+.2f s" % (onset - start.time)), app, recording, span,
                start.time)
        gap = recording.longest_gap(onset, end)
        if gap > MAX_HUM_GAP:
            self.fail_with("expected the start sound and then the hum without a break; the sink was "
                           "silent for %.2f s" % gap, app, recording, span, start.time)
        # With the start sound and the hum mixed, the sink is louder than with the hum alone.
        together = recording.mean_rms(onset + 0.1, start.time + start_length * 0.6)
        hum_alone = recording.mean_rms(start.time + start_length + AUDIO_SLACK, end)
        if not together > hum_alone > 0:
            self.fail_with("expected the start sound on top of the hum (mean RMS %.4f) to be louder "
                           "than the hum alone (%.4f)" % (together, hum_alone), app, recording, span,
                           start.time)
        self.assertEqual([], app.find_lines(r"^stop idle0$"),
                         "the hum was stopped while the blade was on\n" + app.stderr_tail())

    def test_power_click_stops_hum_and_click_again_brings_it_back(self):
        app, recorder, start, _ = self.start_blade()
        widgets = self.session.widgets(app)
        power = widgets.find("Power")
        widgets.wait_for(lambda: (widgets.checked(power), "checked=%s" % widgets.checked(power)),
                         "the power control to show the blade on")
        # Let the start sound end first, so the off path stops only the hum.
        time.sleep(max(0.0, start.time + e2e.sound_seconds("start0") + 0.3 - time.monotonic()))

        before_off = app.stderr_lines()[-1].index
        widgets.click(power)
        stop_hum = app.wait_for_line(r"^stop idle0$", after=before_off)
        off = app.wait_for_line(r"^play off0$", after=before_off)
        self.assertLess(stop_hum.index, off.index, "the hum must stop before the off sound plays\n"
                        + app.stderr_tail())
        self.assertEqual([], app.find_lines(r"^stop start0$", after=before_off),
                         "the start sound had ended; only the hum should have been stopped\n"
                         + app.stderr_tail())
        widgets.wait_for(lambda: (not widgets.checked(power), "checked=%s" % widgets.checked(power)),
                         "the power control to show the blade off")

        off_length = e2e.sound_seconds("off0")
        quiet_from = off.time + off_length + AUDIO_SLACK
        time.sleep(max(0.0, quiet_from + OFF_OBSERVATION - time.monotonic()))
        self.assertEqual([], app.find_lines(r"^play (idle0|on0|start0)$", after=off.index),
                         "nothing may play while the blade is off\n" + app.stderr_tail())

        before_on = app.stderr_lines()[-1].index
        widgets.click(power)
        on = app.wait_for_line(r"^play on0$", after=before_on)
        hum_again = app.wait_for_line(r"^play idle0$", after=on.index)
        widgets.wait_for(lambda: (widgets.checked(power), "checked=%s" % widgets.checked(power)),
                         "the power control to show the blade on again")
        time.sleep(max(0.0, hum_again.time + HUM_OBSERVATION - time.monotonic()))
        recording = recorder.stop()
        end = time.monotonic() - AUDIO_SLACK
        span = (off.time - 0.5, end)

        if not recording.sound_present(off.time, off.time + min(off_length, 0.5) + AUDIO_SLACK):
            self.fail_with("expected the off sound right after `play off0`", app, recording, span, off.time)
        if not recording.quiet(quiet_from, on.time - 0.05):
            self.fail_with("expected silence from the end of the off sound (%+.2f s) until the second "
                           "click (%+.2f s)" % (quiet_from - off.time, on.time - off.time),
                           app, recording, span, off.time)
        onset = recording.first_sound(after=on.time - 0.05)
        if onset is None or onset > on.time + AUDIO_SLACK + 0.5:
            self.fail_with("expected sound again after `play on0`", app, recording, span, off.time)
        gap = recording.longest_gap(onset, end)
        if gap > MAX_HUM_GAP:
            self.fail_with("expected a continuous hum after power-on; the sink was silent for %.2f s" % gap,
                           app, recording, span, off.time)
        starts = app.find_lines(r"^play start0$")
        self.assertEqual(1, len(starts), "expected one `play start0` per run (never on power-on); saw "
                         "%d: %r\n%s" % (len(starts), starts, app.stderr_tail()))


if __name__ == "__main__":
    unittest.main()
