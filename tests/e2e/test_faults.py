"""Faults on the real app while it runs: the sound server killed and restarted under the hum,
the motion sensor removed and garbled under the tick (umockdev), the keyboard light refusing
writes (umockdev), and the version service stalling, answering hugely or with garbage.

For every fault the app must keep running, keep ticking, still take a real click (the debug
button toggles the panel and logs it), and put the fault into the system log as one line, not
one line per tick. System-log lines are the ones standard error carries with the log's prefix;
the sensor reader's and the light client's own messages are quieted while they repeat (once when
they first occur, then at most once a minute); they prove that the fault really reached the app.
"""

import collections
import os
import random
import re
import sys
import time
import unittest

import diagnostics_ui as ui
import lumiwand_e2e as e2e
import test_update_check as update_check

MODEL = "MacBookPro5,4"
MACHINE_CLASS = 4
REST_POSITION = (0, 0, 251)  # applesmc counts of a laptop lying flat
REST_TRACE = "# a laptop lying still on a desk\n0 0 0\n"
TICK_SECONDS = 0.1
# Each fault lasts this many ticks: a line per tick could not hide among so many.
FAULT_TICKS = 15
# Ticks that must follow a fault's end before the app is judged to have recovered.
RECOVERY_TICKS = 5
TICKS_DEADLINE = 30.0
# A fault is worth a line when it begins and at most one more when it is over.
MAX_FAULT_LINES = 2
HUM_CHECK_SECONDS = 1.0
SOUND_OUTAGE_SECONDS = 1.5
SOUND_BACK_SECONDS = 2.0

# The light: a three-level keyboard backlight that a key press has lit fully.
LED_NAME = "smc::kbd_backlight"
LED_MAX = 3
LED_LIT = 3
LED_BRIGHTNESS_PATH = "%s/leds/%s/brightness" % (e2e.APPLESMC_DEVICE_PATH, LED_NAME)
LED_WRITABLE = 0o644
LED_READ_ONLY = 0o444
# As root a read-only file is still writable; without the power to override file permissions the
# app meets a read-only brightness file the way any other user does.
WITHOUT_PERMISSION_OVERRIDE = (["setpriv", "--bounding-set", "-dac_override,-dac_read_search",
                                "--inh-caps=-all"] if os.geteuid() == 0 else [])
QUIET_LIGHT = r"^light 0 500 -> "

# The version service: a stall outlasts the app's 10 s transfer timeout; the big bodies are far
# over its 64 KiB cap.
STALL_SECONDS = 25.0
UPDATE_FAILURE_DEADLINE = 40.0
HUGE_BYTES = 8 * 1024 * 1024
HUGE_CHUNK = 16 * 1024
GARBAGE_BYTES = 4096
# An endless head: far past what a client that stops at its caps lets through, so that one that
# reads on shows.
ENDLESS_BYTES = 512 * 1024 * 1024
# The caps, the kernel's socket buffers on both ends and the app's read slice.
ENDLESS_TAKEN_AT_MOST = 32 * 1024 * 1024
GARBAGE_SEED = 9
# While the app waits for the stalled service its timers must keep running: at least this many
# ticks between the request and the give-up.
TICKS_WHILE_WAITING = 20
NO_VERSION_INFO = "Couldn't access version info"


class FaultChecks(unittest.TestCase):
    """What every fault must leave intact, checked the same way for each."""

    def wait_for_ticks(self, app, after, count, why, pattern=r"^tick "):
        """Waits for `count` ticks; a tick without a reading shows only as its quiet fade."""
        found = e2e.wait_until(lambda: len(app.find_lines(pattern, after)) >= count or not app.running(),
                               TICKS_DEADLINE + count * TICK_SECONDS, 0.05)
        ticks = app.find_lines(pattern, after)
        if not found or len(ticks) < count or not app.running():
            self.fail("expected %d more ticks %s; saw %d\n%s" % (count, why, len(ticks), app.stderr_tail()))
        return ticks

    def assert_responsive(self, app, widgets, why):
        self.assertTrue(app.running(), "the app ended %s\n%s" % (why, app.stderr_tail()))
        shown = [ui.toggle_debug_panel(app, widgets).text.split()[-1] for _ in range(2)]
        self.assertEqual({"on", "off"}, set(shown),
                         "two clicks on Debug %s should show and hide the panel\n%s" % (why, app.stderr_tail()))

    def assert_logged_as_one_line(self, app, fault, start, end):
        """The system log between two stderr indexes tells of the fault, with no line per tick."""
        logged = app.system_log_lines(start, end)
        ticks = len(app.find_lines(r"^tick ", start)) - len(app.find_lines(r"^tick ", end - 1))
        listing = "\n".join("    " + line.text for line in logged) or "    (nothing)"
        repeated = {text: number for text, number in collections.Counter(line.text for line in logged).items()
                    if number > 1}
        self.assertFalse(repeated, "%s: the system log repeats lines over %d ticks: %r\n%s"
                         % (fault, ticks, repeated, app.stderr_tail()))
        self.assertTrue(1 <= len(logged) <= MAX_FAULT_LINES,
                        "%s: expected the fault in the system log as one line (and at most one more "
                        "when it is over) over %d ticks; the system log had:\n%s\n%s"
                        % (fault, ticks, listing, app.stderr_tail()))
        return [line.text for line in logged]


class SoundServerFaultTest(FaultChecks):
    @classmethod
    def setUpClass(cls):
        cls.session = e2e.Session("faults-sound")
        cls.rest = cls.session.write("rest.motion", REST_TRACE)

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def test_sound_server_killed_and_restarted_while_humming(self):
        recorder = self.session.recorder().start()
        app = self.session.app(args=["--replay", self.rest]).start()
        self.addCleanup(app.stop)
        hum = app.wait_for_line(r"^play idle0$", e2e.START_DEADLINE)
        time.sleep(max(0.0, hum.time + HUM_CHECK_SECONDS - time.monotonic()))
        recording = recorder.stop()
        self.assertTrue(recording.sound_present(hum.time, hum.time + HUM_CHECK_SECONDS),
                        "the hum never reached the sink, so its loss would prove nothing\n"
                        + recording.describe(hum.time - 0.5, hum.time + HUM_CHECK_SECONDS, hum.time))
        widgets = self.session.widgets(app)
        widgets.find(ui.DEBUG_BUTTON, ui.DEBUG_BUTTON_ROLE)

        # Whatever happens below, later suites get their sound server back.
        self.addCleanup(e2e.start_sound_server)
        killed = app.stderr_lines()[-1].index
        e2e.kill_sound_server()
        self.wait_for_ticks(app, killed, int(SOUND_OUTAGE_SECONDS / TICK_SECONDS), "with the sound server gone")
        self.assertTrue(app.running(), "the app ended with the sound server\n" + app.stderr_tail())
        e2e.start_sound_server()
        restarted = app.stderr_lines()[-1].index

        recorder = self.session.recorder().start()
        self.wait_for_ticks(app, restarted, int(SOUND_BACK_SECONDS / TICK_SECONDS),
                            "after the sound server came back")
        recording = recorder.stop()
        settled = app.stderr_lines()[-1].index
        self.assertTrue(app.find_lines(r"^play idle0$", killed),
                        "the hum's keep-alive stopped with the sound server\n" + app.stderr_tail())
        back = recording.sound_present(recording.start_time, recording.end_time)
        # Whether the app reconnects is noted, not required: the server it opened is gone.
        sys.stderr.write("\nnote: sound after the sound server restarted: %s\n" % (
            "back" if back else "silent (the app does not reconnect)"))

        self.assert_responsive(app, widgets, "after the sound server restarted")
        self.assert_logged_as_one_line(app, "the sound server went away", killed, settled)


def said(stream, message):
    """The lines of a stream that carry the message, as written or with its repeat count."""
    return [line for line in stream()
            if line.text == message or line.text.startswith(message + " (repeated ")]


class SensorFaultTest(FaultChecks):
    """The applesmc accelerometer of a MacBook taken away and garbled while the tick runs."""

    @classmethod
    def setUpClass(cls):
        cls.session = e2e.Session("faults-sensor")
        cls.device = cls.session.write("macbook.umockdev", e2e.umockdev_description(
            [e2e.dmi_device(MODEL), e2e.applesmc_device(*REST_POSITION)]))

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def test_sensor_removed_or_garbled_then_restored(self):
        app = self.session.app(umockdev_file=self.device).start()
        self.addCleanup(app.stop)
        app.wait_for_line(r"Specs: %d, %s$" % (MACHINE_CLASS, re.escape(MODEL)), e2e.START_DEADLINE)
        self.wait_for_ticks(app, -1, RECOVERY_TICKS, "from a sensor that reads")
        device = os.path.join(app.umockdev_dir(), e2e.APPLESMC_DEVICE_PATH)
        position = os.path.join(device, "position")
        widgets = self.session.widgets(app)

        def remove():
            os.rename(device, device + ".removed")

        def put_back():
            os.rename(device + ".removed", device)

        def garble():
            with open(position, "w", encoding="ascii") as attribute:
                attribute.write("not a position\n")

        def repair():
            with open(position, "w", encoding="ascii") as attribute:
                attribute.write("(%d,%d,%d)\n" % REST_POSITION)

        cases = [
            # name, break, mend, status, the reader's own message and where it goes
            ("device removed", remove, put_back, -2, "No motion sensor available", app.stderr_lines),
            ("device answers nonsense", garble, repair, -4, "no coords", app.stdout_lines),
        ]
        for name, fault, mend, status, message, stream in cases:
            with self.subTest(name):
                start = app.stderr_lines()[-1].index
                messages_before = len(said(stream, message))
                fault()
                try:
                    self.wait_for_ticks(app, start, FAULT_TICKS, "while the sensor fails", QUIET_LIGHT)
                finally:
                    mend()
                mended = app.stderr_lines()[-1].index
                # A tick without a reading is quiet: from the outage line to the mend, nothing
                # reaches the readouts or plays.
                outage = app.find_lines(r"Motion sensor stopped answering", start)
                self.assertTrue(outage and outage[0].index < mended, "no outage line\n" + app.stderr_tail())
                moved = [line.text for line in app.find_lines(r"^(tick |play (hit|strike|swing))", outage[0].index)
                         if line.index <= mended]
                self.assertEqual([], moved, "ticks without a reading moved the blade\n" + app.stderr_tail())
                failures = len(said(stream, message)) - messages_before
                self.assertGreaterEqual(failures, 1,
                                        "the fault never reached the reader (%r)\n%s" % (message, app.stderr_tail()))
                # A fault shorter than a minute is said when it begins, not once per tick.
                self.assertLessEqual(failures, MAX_FAULT_LINES,
                                     "the reader's message was not quieted over %d ticks (%r)\n%s"
                                     % (FAULT_TICKS, message, app.stderr_tail()))
                back = app.wait_for_line(r"Motion sensor answers again$", e2e.EVENT_DEADLINE, start)
                self.wait_for_ticks(app, back.index, RECOVERY_TICKS, "after the sensor came back")
                end = app.stderr_lines()[-1].index
                self.assertEqual(
                    ["Motion sensor stopped answering (status %d); the blade holds still until it is back"
                     % status, "Motion sensor answers again"],
                    self.assert_logged_as_one_line(app, name, start, end + 1),
                    "the system log while the sensor was %s\n%s" % (name, app.stderr_tail()))
                self.assert_responsive(app, widgets, "after the sensor was %s" % name)


class LightFaultTest(FaultChecks):
    """A lit keyboard light whose brightness file turns read-only while the tick fades it out."""

    @classmethod
    def setUpClass(cls):
        cls.session = e2e.Session("faults-light")
        cls.device = cls.session.write("macbook-light.umockdev", e2e.umockdev_description(
            [e2e.dmi_device(MODEL), e2e.applesmc_device(*REST_POSITION),
             e2e.keyboard_led_device(0, LED_MAX, LED_NAME)]))

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def read_level(self, path):
        with open(path, encoding="ascii") as attribute:
            return attribute.read().strip()

    def test_light_refusing_writes_then_taking_them_again(self):
        app = self.session.app(umockdev_file=self.device, command_prefix=WITHOUT_PERMISSION_OVERRIDE).start()
        self.addCleanup(app.stop)
        app.wait_for_line(r"Specs: %d, %s$" % (MACHINE_CLASS, re.escape(MODEL)), e2e.START_DEADLINE)
        self.wait_for_ticks(app, -1, RECOVERY_TICKS, "with a working light")
        self.assertTrue(app.find_lines(QUIET_LIGHT + "1$"),
                        "the light was not taken at start-up\n" + app.stderr_tail())
        brightness = os.path.join(app.umockdev_dir(), LED_BRIGHTNESS_PATH)
        widgets = self.session.widgets(app)

        start = app.stderr_lines()[-1].index
        # The keyboard's own key lit it; from now on the device takes no writes from the app.
        with open(brightness, "w", encoding="ascii") as attribute:
            attribute.write("%d\n" % LED_LIT)
        os.chmod(brightness, LED_READ_ONLY)
        try:
            self.wait_for_ticks(app, start, FAULT_TICKS, "while the light refuses writes")
        finally:
            os.chmod(brightness, LED_WRITABLE)
        refused = app.find_lines(QUIET_LIGHT + "-1$", start)
        self.assertGreaterEqual(len(refused), FAULT_TICKS // 2,
                                "the refusal never reached the app\n" + app.stderr_tail())
        self.assertEqual(str(LED_LIT), self.read_level(brightness), "a refused write changed the light")

        taken = app.wait_for_line(QUIET_LIGHT + "1$", e2e.EVENT_DEADLINE, refused[-1].index)
        self.wait_for_ticks(app, taken.index, RECOVERY_TICKS, "after the light took writes again")
        end = app.stderr_lines()[-1].index
        self.assertTrue(e2e.wait_until(lambda: self.read_level(brightness) == "0", e2e.EVENT_DEADLINE),
                        "the light never faded out once it took writes again (level %s)\n%s"
                        % (self.read_level(brightness), app.stderr_tail()))
        self.assert_responsive(app, widgets, "after the light refused writes")
        self.assert_logged_as_one_line(app, "the light refused writes", start, end + 1)


# The version service's misbehaviours, each answering in place of the version list.

def answer_stall(service, handler):
    # Takes the request and says nothing, far longer than the app waits.
    service.released.wait(STALL_SECONDS)


def answer_huge_announced(service, handler):
    handler.send_response(200)
    handler.send_header("Content-Type", "application/xml")
    handler.send_header("Content-Length", str(HUGE_BYTES))
    handler.end_headers()
    stream_padding(service, handler)


def answer_huge_unannounced(service, handler):
    # No length: the body ends only when the connection does.
    handler.send_response(200)
    handler.send_header("Content-Type", "application/xml")
    handler.end_headers()
    stream_padding(service, handler)


def answer_garbage(service, handler):
    body = random.Random(GARBAGE_SEED).randbytes(GARBAGE_BYTES)
    handler.send_response(200)
    handler.send_header("Content-Type", "application/xml")
    handler.send_header("Content-Length", str(len(body)))
    handler.end_headers()
    handler.wfile.write(body)


def stream_padding(service, handler):
    handler.wfile.write(b'<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">\n<dict>\n')
    padding = b"<!-- " + b"x" * (HUGE_CHUNK - 9) + b" -->\n"
    for _ in range(HUGE_BYTES // len(padding)):
        if service.released.is_set():
            return
        handler.wfile.write(padding)


class EndlessSender:
    """Sends a head, then one unit over and over, noting whether the app closed while it was
    sending: a client that stops at its caps closes long before ENDLESS_BYTES."""

    def __init__(self, head, unit):
        self.head = head
        self.unit = unit
        self.sent = 0
        self.closed_while_sending = False

    def __call__(self, service, handler):
        self.sent = 0
        self.closed_while_sending = False
        try:
            handler.wfile.write(self.head)
            while self.sent < ENDLESS_BYTES and not service.released.is_set():
                handler.wfile.write(self.unit)
                self.sent += len(self.unit)
        except (BrokenPipeError, ConnectionResetError):
            self.closed_while_sending = True


MISBEHAVIOURS = {"stall": answer_stall, "huge_announced": answer_huge_announced,
                 "huge_unannounced": answer_huge_unannounced, "garbage": answer_garbage,
                 "endless_header_line": EndlessSender(b"HTTP/1.1 200 OK\r\nX-Endless: ",
                                                      b"a" * HUGE_CHUNK),
                 "endless_headers": EndlessSender(b"HTTP/1.1 200 OK\r\n", b"X-Endless: a\r\n" * 1024)}


class VersionServiceFaultTest(FaultChecks):
    @classmethod
    def setUpClass(cls):
        cls.session = e2e.Session("faults-update")
        cls.rest = cls.session.write("rest.motion", REST_TRACE)
        cls.own = e2e.app_version()
        cls.service = e2e.VersionService().start()

    @classmethod
    def tearDownClass(cls):
        cls.service.stop()
        cls.session.close()

    def check_for_updates(self, widgets):
        """Opens the app's menu and chooses the update command, with real clicks."""
        widgets.click(widgets.find(update_check.MENU, "menu item"))
        command = widgets.find(update_check.CHECK_COMMAND, "menu item")
        widgets.wait_for(lambda: (widgets.showing(command), widgets.showing(command)),
                         "the %r menu item to show" % update_check.CHECK_COMMAND)
        widgets.click(command)

    def test_stalled_huge_or_garbled_answers_are_given_up(self):
        app = self.session.app(args=["--replay", self.rest, "--version-url", self.service.base()]).start()
        self.addCleanup(app.stop)
        self.wait_for_ticks(app, -1, RECOVERY_TICKS, "before any update check")
        widgets = self.session.widgets(app)
        query = self.service.base() + self.own

        for mode, misbehave in MISBEHAVIOURS.items():
            with self.subTest(mode):
                self.service.misbehave = misbehave
                self.service.requests.clear()
                start = app.stderr_lines()[-1].index
                self.check_for_updates(widgets)
                given_up = app.wait_for_line(r"%s$" % re.escape(NO_VERSION_INFO), UPDATE_FAILURE_DEADLINE, start)
                self.assertEqual([e2e.VERSION_SERVICE_PATH + "?current=" + self.own],
                                 self.service.targets(),
                                 "one query per check\n" + app.stderr_tail())
                if mode == "stall":
                    asked = self.service.requests[0][0]
                    waiting = [line for line in app.find_lines(r"^tick ", start)
                               if asked < line.time < given_up.time]
                    self.assertGreaterEqual(len(waiting), TICKS_WHILE_WAITING,
                                            "the tick stopped while the app waited for the service\n"
                                            + app.stderr_tail())
                if isinstance(misbehave, EndlessSender):
                    self.assert_closed_at_the_cap(app, misbehave)
                self.wait_for_ticks(app, given_up.index, RECOVERY_TICKS, "after the update check")
                end = app.stderr_lines()[-1].index
                self.assertEqual([NO_VERSION_INFO, "versionURL: " + query],
                                 self.assert_logged_as_one_line(app, mode, start, end + 1),
                                 "the system log of one failed check\n" + app.stderr_tail())
                self.assertIsNone(widgets._search(update_check.ALERT_TITLE, None, None),
                                  "no alert after a failed check")
                self.assert_responsive(app, widgets, "after a %s answer" % mode)

    def assert_closed_at_the_cap(self, app, sender):
        # The server learns of the close on its next write; the wait is a safety net.
        deadline = time.monotonic() + UPDATE_FAILURE_DEADLINE
        while not sender.closed_while_sending and time.monotonic() < deadline:
            time.sleep(TICK_SECONDS)
        self.assertTrue(sender.closed_while_sending,
                        "the app left the connection open\n" + app.stderr_tail())
        self.assertLess(sender.sent, ENDLESS_TAKEN_AT_MOST,
                        "the app read on past the cap")


if __name__ == "__main__":
    unittest.main()
