"""The keyboard light over the app's whole run: a light service that stops answering holds up
neither the tick nor the keyboard, quitting during fades never hangs, and the level the light had
at start is back once the app has quit, however it quits, and with two instances whichever quits
first.

UPower is a python3-dbusmock service on a private bus that the app takes for its system bus;
the LED is a umockdev device. The motion is a replayed trace with a jolt every second, so the
light is mostly in the middle of a flash.
"""

import json
import os
import re
import signal
import statistics
import subprocess
import tempfile
import time
import unittest

import lumiwand_e2e as e2e

PYTHON = "/usr/bin/python3"
UPOWER = "org.freedesktop.UPower"
KBD_PATH = "/org/freedesktop/UPower/KbdBacklight"
UPOWER_MOCK = os.path.join(e2e.SOURCE_DIR, "tests", "support", "upower_keyboard_light.py")
CONTROL_INTERFACE = "test.Control"
# Each call of a slow service waits this long; the app gives up on a call after 0.5 s.
SLOW_ANSWER_SECONDS = 2.0
# A reply may queue behind the slow answers the service still owes the app.
CONTROL_TIMEOUT_SECONDS = 60
MAX_BRIGHTNESS = 255
START_LEVEL = 93

# A jolt every second between still readings: an impact and a flash, again and again.
STILL = (0, 0, 0)
JOLT = (110, 0, 100)
FLASH_EVERY_TICKS = 10
TRACE_SECONDS = 120
TICK_SECONDS = 0.1

# Time for the first slow calls to pile up before the ticks are counted.
SETTLE_SECONDS = 1.0
MEASURE_SECONDS = 4.0
# The tick runs ten times a second; a light call that held the window's thread for its 0.5 s
# timeout left about one. Measured against the same app with a prompt service, so that the
# machine's load counts the same on both sides.
MIN_TICK_SHARE = 0.6
KEY_PRESSES = 4
# Waiting behind a light call added 0.8 s and more to a key press.
MAX_EXTRA_KEY_SECONDS = 0.4
POWER_KEY = "alt+p"
QUIT_KEY = "ctrl+q"

SIGINT_RUNS = 5
SIGINT_REPEATS = 3
SIGINT_GAP_SECONDS = 0.05
# However the app is asked to quit, it is gone within this; a hang never ends.
QUIT_DEADLINE = 10.0

STOPPED_ANSWERING = r"Keyboard light \(upower KbdBacklight\) stopped answering"
ANSWERS_AGAIN = r"Keyboard light \(upower KbdBacklight\) answers again$"
FLASH_RISE = r"^light \d+ 10 -> 1$"

MODEL = "MacBookPro5,4"
LED_NAME = "smc::kbd_backlight"
LED_BRIGHTNESS = "%s/leds/%s/brightness" % (e2e.APPLESMC_DEVICE_PATH, LED_NAME)


def flashing_trace():
    lines = ["# still, with a jolt every second"]
    for tick in range(int(TRACE_SECONDS / TICK_SECONDS)):
        lines.append("%d %d %d" % (JOLT if tick % FLASH_EVERY_TICKS == 0 else STILL))
    return "\n".join(lines) + "\n"


class MockUPower:
    """UPower's keyboard light on a bus of its own (the mock the light's suites share), answering
    as slowly as it is told to."""

    def __init__(self):
        import dbus  # only /usr/bin/python3 has it; imported here so the module still loads
        self.dbus = dbus
        self.daemon, self.address = e2e.start_session_bus()
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.address)
        self.mock = subprocess.Popen(
            [PYTHON, "-m", "dbusmock", "--session", "--template", UPOWER_MOCK,
             "-p", json.dumps({"max_brightness": MAX_BRIGHTNESS})],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        self.bus = dbus.bus.BusConnection(self.address)
        if not e2e.wait_until(lambda: self.bus.name_has_owner(UPOWER), e2e.START_DEADLINE, 0.1):
            raise e2e.HarnessError("the UPower mock did not take its name")
        self.object = self.bus.get_object(UPOWER, KBD_PATH)

    def _control(self, method, *args):
        return getattr(self.object, method)(*args, dbus_interface=CONTROL_INTERFACE,
                                            timeout=CONTROL_TIMEOUT_SECONDS)

    def set_delay(self, seconds):
        self._control("SetDelay", self.dbus.Double(seconds))

    def set_level(self, level):
        self._control("SetLevel", self.dbus.Int32(level))

    def level(self):
        return int(self._control("Level"))

    def environment(self):
        return {"DBUS_SYSTEM_BUS_ADDRESS": self.address}

    def stop(self):
        self.bus.close()
        e2e.stop_process_group(self.mock)
        e2e.stop_process_group(self.daemon)
        self.daemon.stdout.close()


def press_key(window, key):
    """A real key press through the X server into the app's window."""
    subprocess.run(["xdotool", "windowfocus", window], check=True, timeout=e2e.EVENT_DEADLINE)
    subprocess.run(["xdotool", "key", key], check=True, timeout=e2e.EVENT_DEADLINE)


def wait_for_exit(app, deadline=QUIT_DEADLINE):
    try:
        return app.process.wait(timeout=deadline)
    except subprocess.TimeoutExpired:
        return None


class LightLifecycleTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = e2e.Session("light-lifecycle")
        cls.trace = cls.session.write("flashing.motion", flashing_trace())

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def upower(self):
        upower = MockUPower()
        self.addCleanup(upower.stop)
        upower.set_level(START_LEVEL)
        return upower

    def start_app(self, upower=None, **kwargs):
        env = upower.environment() if upower else {}
        app = self.session.app(args=["--replay", self.trace], env=env, **kwargs).start()
        self.addCleanup(app.stop)
        app.wait_for_line(r"Specs: ", e2e.START_DEADLINE)
        return app

    def wait_for_flash(self, app, after=-1):
        return app.wait_for_line(FLASH_RISE, e2e.EVENT_DEADLINE, after)

    def tick_rate_and_key_delays(self, app, window):
        """Ticks per second over a spell, then the delays of a few real key presses (each
        toggles the power; an even number leaves the blade on)."""
        after = app.stderr_lines()[-1].index
        begin = time.monotonic()
        time.sleep(MEASURE_SECONDS)
        ticks = [line for line in app.find_lines(r"^tick ", after)
                 if begin <= line.time <= begin + MEASURE_SECONDS]
        delays = []
        for _ in range(KEY_PRESSES):
            before = app.stderr_lines()[-1].index
            pressed = time.monotonic()
            press_key(window, POWER_KEY)
            handled = app.wait_for_line(r"^play (on|off)0$", e2e.EVENT_DEADLINE, before)
            delays.append(handled.time - pressed)
        return len(ticks) / MEASURE_SECONDS, statistics.median(delays)

    def test_a_silent_light_service_holds_up_neither_ticks_nor_keys(self):
        upower = self.upower()
        app = self.start_app(upower)
        self.wait_for_flash(app)
        window = e2e.window_id(app)
        # The same app with a prompt service first: the machine's own pace, whatever its load.
        prompt_rate, prompt_delay = self.tick_rate_and_key_delays(app, window)

        upower.set_delay(SLOW_ANSWER_SECONDS)
        silent = app.stderr_lines()[-1].index
        time.sleep(SETTLE_SECONDS)
        silent_rate, silent_delay = self.tick_rate_and_key_delays(app, window)
        measured = "ticks per second %.1f, then %.1f with the service silent; median key delay " \
            "%.3f s, then %.3f s\n%s" % (prompt_rate, silent_rate, prompt_delay, silent_delay, app.stderr_tail())
        self.assertGreaterEqual(silent_rate, MIN_TICK_SHARE * prompt_rate, measured)
        self.assertLess(silent_delay, prompt_delay + MAX_EXTRA_KEY_SECONDS, measured)
        stopped = [line for line in app.system_log_lines(silent) if re.match(STOPPED_ANSWERING, line.text)]
        self.assertEqual(1, len(stopped), "the silence is one line in the system log\n" + app.stderr_tail())

        upower.set_delay(0)
        app.wait_for_line(e2e.SYSTEM_LOG_PREFIX + ANSWERS_AGAIN, e2e.EVENT_DEADLINE * 2, silent)
        self.wait_for_flash(app, app.stderr_lines()[-1].index)

    def test_b_repeated_sigint_during_fades_ends_the_app_with_the_level_back(self):
        upower = self.upower()
        for run in range(SIGINT_RUNS):
            upower.set_level(START_LEVEL)
            app = self.start_app(upower)
            self.wait_for_flash(app)
            # Land the signals at different points of a flash on each run.
            time.sleep(run * TICK_SECONDS / 2)
            pid = app.app_pid()
            for _ in range(SIGINT_REPEATS):
                try:
                    os.kill(pid, signal.SIGINT)
                except ProcessLookupError:
                    break
                time.sleep(SIGINT_GAP_SECONDS)
            code = wait_for_exit(app)
            self.assertIsNotNone(code, "run %d: the app hung after SIGINT\n%s" % (run, app.stderr_tail()))
            self.assertIn(code, (0, -signal.SIGINT), "run %d\n%s" % (run, app.stderr_tail()))
            self.assertEqual(START_LEVEL, upower.level(),
                             "run %d: the light's level after quitting\n%s" % (run, app.stderr_tail()))

    def test_c_the_led_gets_its_start_level_back_however_the_app_quits(self):
        device = self.session.write("macbook-led.umockdev", e2e.umockdev_description(
            [e2e.dmi_device(MODEL), e2e.keyboard_led_device(START_LEVEL, MAX_BRIGHTNESS, LED_NAME)]))
        for how in ("SIGTERM", "SIGINT", "Ctrl+Q"):
            with self.subTest(how=how):
                level_file = self.session.path("level-after-%s" % how)
                app = LedApp(self.session, level_file, args=["--replay", self.trace], umockdev_file=device,
                             bus=self.session.bus).start()
                self.addCleanup(app.stop)
                self.wait_for_flash(app)
                if how == "Ctrl+Q":
                    press_key(e2e.window_id(app), QUIT_KEY)
                else:
                    os.kill(app.app_pid(), getattr(signal, how))
                code = wait_for_exit(app)
                self.assertEqual(0, code, "%s did not end the app cleanly\n%s" % (how, app.stderr_tail()))
                with open(level_file, encoding="ascii") as level:
                    self.assertEqual(str(START_LEVEL), level.read().strip(),
                                     "the LED's level after %s\n%s" % (how, app.stderr_tail()))

    def test_d_two_instances_end_at_the_users_level_whichever_quits_first(self):
        # The second starts on a keyboard the first keeps dark and flashing: the level it finds
        # is not the user's.
        upower = self.upower()
        for first_quits_first in (True, False):
            with self.subTest(first_quits_first=first_quits_first):
                upower.set_level(START_LEVEL)
                first = self.start_app(upower)
                self.wait_for_flash(first)
                second = self.start_app(upower)
                self.wait_for_flash(second)
                for app in (first, second) if first_quits_first else (second, first):
                    os.kill(app.app_pid(), signal.SIGTERM)
                    self.assertEqual(0, wait_for_exit(app), app.stderr_tail())
                self.assertEqual(START_LEVEL, upower.level(),
                                 "the light's level after both quit\n%s\n%s"
                                 % (first.stderr_tail(), second.stderr_tail()))


class LedApp(e2e.App):
    """The app under umockdev-run, followed inside the same testbed by a look at the LED: the
    testbed goes when umockdev-run ends. The LED file is written without truncation (umockdev's
    attributes are plain files), so its first line is the level last written."""

    def __init__(self, session, level_file, **kwargs):
        super().__init__(tempfile.mkdtemp(dir=session.workdir, prefix="run-"), **kwargs)
        session._to_stop.append(self)
        self.level_file = level_file

    def command(self):
        command = super().command()
        split = command.index("--") + 1
        look = ('"$@"; status=$?; head -n 1 "$UMOCKDEV_DIR/%s" > "%s"; exit $status'
                % (LED_BRIGHTNESS, self.level_file))
        return command[:split] + ["sh", "-c", look, "sh"] + command[split:]


if __name__ == "__main__":
    unittest.main()
