"""A game controller's motion sensor as the blade, on the real app under umockdev.

The machine is an ordinary PC (a model name no laptop rule knows, so the SMC-class service, and no
laptop sensor at all); its one accelerometer is a DualSense's motion-sensor event node, played by
umockdev from tests/motion/evdev: the device lies flat (1 g on its y axis, which is not read) and
its events come from an evemu file written here. Checked: at rest the blade ticks without gestures;
swung hard it swings and strikes, and --record writes what it read; unplugged it holds still and
plugged back it runs on; switched on after a start without it, it starts a new run that the status
line names, and the status line says when it goes and when it is back; a node the user may not read
is status -3.
"""

import os
import re
import subprocess
import unittest

import diagnostics_ui as ui
import lumiwand_e2e as e2e

MODEL = "To Be Filled By O.E.M."
MACHINE_CLASS = 4
FIXTURES = os.path.join(e2e.SOURCE_DIR, "tests", "motion", "evdev")
NODE = "/dev/input/event2"
SYSFS_DEVICE = "sys/devices/virtual/misc/uhid/0005:054C:0CE6.0001"

CONTROLLER = "Sony Interactive Entertainment DualSense Wireless Controller Motion Sensors"
SENSOR_IN_USE = "Sensor in use"
NO_SENSOR = "No motion sensor found on this computer"
USING = "Using " + CONTROLLER
DISCONNECTED = CONTROLLER + " disconnected: switch it on again, or try the demo"
ANSWERS_AGAIN = CONTROLLER + " answers again"
# How soon a controller switched on after the start must be in use and named.
PICKUP_DEADLINE = 3.0

COUNTS_PER_G = 8192  # the DualSense's resolution
ABS_X, ABS_Z = 0, 2
EVENT_SECONDS = 0.1
EVENTS_FOR_SECONDS = 90.0  # outlasts the slowest start and every check below
REST_JITTER = 40  # counts: well under one count of the record, as a resting sensor wobbles
# Swung hard: z (the record's y, the tilt) 2.2 g from one reading to the next, under the tick's
# 120-count limit; x (the roll) 0.5 g, so that each jolt (the smaller of the two changes of
# change, weighed once on this class) lands between the strike and the hit thresholds.
SWING_Z_G = 1.1
SWING_X_G = 0.5

TICKS = 20
TICKS_DEADLINE = 40.0
GESTURE = re.compile(r"^play (swing|strike|hit)\d$")
STRIKE = re.compile(r"^play strike\d$")
RECORD_LINE = re.compile(r"^(-?\d+) (-?\d+) (-?\d+)$")
# As root the node's permissions would not count; without the power to override them the app
# meets the node the way a user outside the input group does.
WITHOUT_PERMISSION_OVERRIDE = (["setpriv", "--bounding-set", "-dac_override,-dac_read_search",
                                "--inh-caps=-all"] if os.geteuid() == 0 else [])


def evemu(values):
    """An evemu events file: each (x, z) reading with its report, one every EVENT_SECONDS."""
    lines = []
    for index, (x, z) in enumerate(values):
        when = (index + 1) * EVENT_SECONDS
        lines += ["E: %.6f 0003 %04x %d" % (when, ABS_X, x), "E: %.6f 0003 %04x %d" % (when, ABS_Z, z),
                  "E: %.6f 0000 0000 0" % when]
    return "\n".join(lines) + "\n"


def status_line(widgets):
    return ui.status_line_text(widgets)


def readings(count, pattern):
    return [pattern(index) for index in range(count)]


EVENT_COUNT = int(EVENTS_FOR_SECONDS / EVENT_SECONDS)
REST_EVENTS = evemu(readings(EVENT_COUNT, lambda i: (REST_JITTER * (-1) ** i, -REST_JITTER * (-1) ** i)))
SWING_EVENTS = evemu(readings(EVENT_COUNT, lambda i: (int(SWING_X_G * COUNTS_PER_G) * (i % 2),
                                                      int(SWING_Z_G * COUNTS_PER_G) * (-1) ** i)))


class ControllerSensorTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = e2e.Session("controller-sensor")
        cls.machine = cls.session.write("pc.umockdev", e2e.umockdev_description([e2e.dmi_device(MODEL)]))
        cls.rest = cls.session.write("rest.events", REST_EVENTS)
        cls.swing = cls.session.write("swing.events", SWING_EVENTS)

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def start(self, events, args=(), inside=()):
        """The app on the PC with the controller; inside runs between umockdev-run and the app."""
        testbed = ["umockdev-run", "-d", self.machine,
                   "-d", os.path.join(FIXTURES, "dualsense-motion.umockdev"),
                   "-i", "%s=%s" % (NODE, os.path.join(FIXTURES, "dualsense-flat.ioctl")),
                   "-e", "%s=%s" % (NODE, events), "--"]
        app = self.session.app(args=list(args), command_prefix=testbed + list(inside)).start()
        self.addCleanup(app.stop)
        app.wait_for_line(r"Specs: %d, %s$" % (MACHINE_CLASS, re.escape(MODEL)), e2e.START_DEADLINE)
        return app

    def wait_for_ticks(self, app, count, why, after=-1):
        e2e.wait_until(lambda: len(app.find_lines(r"^tick ", after)) >= count or not app.running(),
                       TICKS_DEADLINE, 0.1)
        ticks = app.find_lines(r"^tick ", after)
        if len(ticks) < count:
            self.fail("expected %d ticks %s; saw %d\n%s" % (count, why, len(ticks), app.stderr_tail()))
        return ticks

    def test_controller_at_rest_ticks_without_gestures(self):
        app = self.start(self.rest)
        ticks = self.wait_for_ticks(app, TICKS, "from a controller at rest")
        gestures = [line.text for line in app.find_lines(GESTURE.pattern, ticks[0].index)]
        self.assertEqual([], gestures, "a resting controller played gestures\n" + app.stderr_tail())
        self.assertEqual([], app.find_lines(r"^No motion sensor available$|^Could not open"),
                         app.stderr_tail())

    def test_controller_swung_hard_swings_strikes_and_records(self):
        record = self.session.path("swing.motion")
        app = self.start(self.swing, args=["--record", record])
        ticks = self.wait_for_ticks(app, TICKS, "from a swinging controller")
        played = [line.text for line in app.find_lines(GESTURE.pattern, ticks[0].index)]
        self.assertTrue(any(text.startswith("play swing") for text in played),
                        "no swing from a controller swung hard\n" + app.stderr_tail())
        self.assertTrue(any(STRIKE.match(text) for text in played),
                        "no strike from a controller swung hard\n" + app.stderr_tail())
        app.stop()

        with open(record, encoding="ascii") as recorded:
            lines = [line.strip() for line in recorded if line.strip() and not line.startswith("#")]
        self.assertGreaterEqual(len(lines), TICKS // 2, "too few recorded readings")
        swinging = 0
        for line in lines:
            match = RECORD_LINE.match(line)
            self.assertIsNotNone(match, "not a reading: %r" % line)
            x, sign, y = (int(word) for word in match.groups())
            for value in (x, sign, y):
                self.assertTrue(-128 <= value <= 127, "out of range: %r" % line)
            self.assertEqual(-1 if x < 0 else 0, sign, "x's sign byte: %r" % line)
            swinging += abs(y) > 100
        self.assertGreater(swinging, 0, "the swing never reached the record: %r" % lines[:20])

    def test_controller_unplugged_holds_still_and_runs_on_when_plugged_back(self):
        app = self.start(self.rest)
        self.wait_for_ticks(app, 5, "before the controller is unplugged")
        device = os.path.join(app.umockdev_dir(), SYSFS_DEVICE)
        node = os.path.join(app.umockdev_dir(), NODE.lstrip("/"))
        target = os.readlink(node)

        unplugged = app.stderr_lines()[-1].index
        os.rename(device, device + ".unplugged")
        os.remove(node)
        app.wait_for_line(r"Motion sensor stopped answering \(status -2\)", e2e.EVENT_DEADLINE, unplugged)
        self.assertTrue(app.running(), app.stderr_tail())

        replugged = app.stderr_lines()[-1].index
        os.rename(device + ".unplugged", device)
        os.symlink(target, node)
        back = app.wait_for_line(r"Motion sensor answers again$", e2e.EVENT_DEADLINE, replugged)
        self.wait_for_ticks(app, 5, "after the controller came back", back.index)

    def plug(self, app, present):
        """Switches the controller on or off: its sysfs device and its node come or go together."""
        device = os.path.join(app.umockdev_dir(), SYSFS_DEVICE)
        node = os.path.join(app.umockdev_dir(), NODE.lstrip("/"))
        away = os.path.join(app.umockdev_dir(), "event-node.unplugged")
        if present:
            os.rename(device + ".unplugged", device)
            os.rename(away, node)
        else:
            os.rename(device, device + ".unplugged")
            os.rename(node, away)

    def test_controller_switched_on_after_the_start_is_picked_up_and_named(self):
        # The controller is off when the app starts: the testbed has its device and node put away.
        switched_off = ["sh", "-c", 'mv "$UMOCKDEV_DIR/$1" "$UMOCKDEV_DIR/$1.unplugged" && '
                        'mv "$UMOCKDEV_DIR$2" "$UMOCKDEV_DIR/event-node.unplugged" && shift 2 && exec "$@"',
                        "switched-off", SYSFS_DEVICE, NODE]
        app = self.start(self.rest, inside=switched_off)
        app.wait_for_line(r"^No motion sensor available$", e2e.EVENT_DEADLINE)
        widgets = self.session.widgets(app)
        widgets.wait_for(lambda: (status_line(widgets) == NO_SENSOR, status_line(widgets)),
                         "the status line to read %r" % NO_SENSOR)

        switched_on = app.stderr_lines()[-1].index
        self.plug(app, True)
        widgets.wait_for(lambda: (status_line(widgets) == USING, status_line(widgets)),
                         "the status line to name the controller switched on", PICKUP_DEADLINE)
        app.wait_for_line(r"Motion sensor found: %s; starting a new run on it$" % re.escape(CONTROLLER),
                          e2e.EVENT_DEADLINE, switched_on)
        self.wait_for_ticks(app, 5, "from the controller switched on after the start", switched_on)
        ui.show_debug_panel(app, widgets)
        sensor = widgets.find(SENSOR_IN_USE)
        named = lambda: widgets.refresh(sensor).description
        widgets.wait_for(lambda: (named() == "Sensor: " + CONTROLLER, named()),
                         "the debug panel to name the controller")

        unplugged = app.stderr_lines()[-1].index
        self.plug(app, False)
        app.wait_for_line(r"Motion sensor stopped answering \(status -2\)", e2e.EVENT_DEADLINE, unplugged)
        widgets.wait_for(lambda: (status_line(widgets) == DISCONNECTED, status_line(widgets)),
                         "the status line to say the controller went")

        replugged = app.stderr_lines()[-1].index
        self.plug(app, True)
        app.wait_for_line(r"Motion sensor answers again$", e2e.EVENT_DEADLINE, replugged)
        widgets.wait_for(lambda: (status_line(widgets) == ANSWERS_AGAIN, status_line(widgets)),
                         "the status line to say the controller is back")
        self.assertTrue(app.running(), app.stderr_tail())

    def test_sensor_option_lists_and_chooses(self):
        laptop = self.session.write("laptop.umockdev", e2e.umockdev_description(
            [e2e.dmi_device("MacBookPro5,4"), e2e.applesmc_device(-3, 250, 12)]))
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", SDL_AUDIODRIVER="dummy")
        listed = re.escape('%s: "Sony Interactive Entertainment DualSense Wireless Controller Motion '
                           'Sensors", PlayStation controller, 8192 counts per g, can be opened' % NODE)
        applesmc = re.escape("the laptop's accelerometer (applesmc): /%s/position" % e2e.APPLESMC_DEVICE_PATH)
        cases = [
            # machine, arguments, exit status, standard output, standard error
            (self.machine, ["--sensor", "list"], 0, "^\\* %s\n$" % listed, "^$"),
            # The laptop's own sensor is read before a controller, and both are listed.
            (laptop, ["--sensor", "list"], 0, "^\\* %s\n  %s\n$" % (applesmc, listed), "^$"),
            (self.machine, ["--sensor", "xbox"], 2, "^$",
             '^lumiwand: --sensor: no input-event accelerometer matches "xbox" [^\n]*\n'
             "Try 'lumiwand --help' for more information.\n$"),
        ]
        for machine, arguments, status, out, err in cases:
            with self.subTest(machine=os.path.basename(machine), arguments=arguments):
                testbed = ["umockdev-run", "-d", machine,
                           "-d", os.path.join(FIXTURES, "dualsense-motion.umockdev"),
                           "-i", "%s=%s" % (NODE, os.path.join(FIXTURES, "dualsense-flat.ioctl")), "--"]
                result = subprocess.run(testbed + [e2e.BIN] + arguments, env=env, capture_output=True,
                                        text=True, timeout=e2e.START_DEADLINE, stdin=subprocess.DEVNULL)
                self.assertEqual(status, result.returncode, result.stdout + result.stderr)
                self.assertRegex(result.stdout, out)
                self.assertRegex(result.stderr, err)

    def test_unreadable_controller_node_is_status_minus_3(self):
        # The node is made unreadable inside the testbed, before the app starts.
        lock_node = ["sh", "-c", 'chmod 000 "$(readlink -f "$0")" && exec "$@"', NODE]
        app = self.start(self.rest, inside=lock_node + WITHOUT_PERMISSION_OVERRIDE)
        app.wait_for_line(r"^Could not open motion sensor device$", e2e.EVENT_DEADLINE)
        self.assertEqual([], app.find_lines(r"^tick "), "ticks from a sensor that cannot be opened")


if __name__ == "__main__":
    unittest.main()
