"""A game controller's power button as the Power box, on the real app under umockdev.

The machine is an ordinary PC whose one motion sensor is a DualSense's (tests/motion/evdev), and
the same controller's gamepad node (the buttons, force feedback) and LEDs sit under the same HID
device. The gamepad node plays a recorded press of the south button (Cross), and later another:
the first switches the blade off as a click on the Power box does, the second on again, with the
power sounds and the box following. umockdev records no force-feedback call, so the controller
refuses rumble here: told once in the log, and the button still works.
"""

import os
import re
import unittest

import lumiwand_e2e as e2e

MODEL = "To Be Filled By O.E.M."
FIXTURES = os.path.join(e2e.SOURCE_DIR, "tests", "motion", "evdev")
MOTION_NODE = "/dev/input/event2"
GAMEPAD_NODE = "/dev/input/event1"

EV_SYN, EV_KEY, EV_ABS = 0, 1, 3
BTN_SOUTH, BTN_EAST = 0x130, 0x131
ABS_X, ABS_Z = 0, 2
REST_JITTER = 40
EVENT_SECONDS = 0.1
EVENTS_FOR_SECONDS = 90.0
# Late enough for the slowest start to have opened the gamepad node, far enough apart for the
# window to be seen between them.
FIRST_PRESS_SECONDS = 4.0
SECOND_PRESS_SECONDS = 9.0


def event(when, kind, code, value):
    return "E: %.6f %04x %04x %d" % (when, kind, code, value)


def rest_events():
    lines = []
    for index in range(int(EVENTS_FOR_SECONDS / EVENT_SECONDS)):
        when = (index + 1) * EVENT_SECONDS
        jitter = REST_JITTER * (-1) ** index
        lines += [event(when, EV_ABS, ABS_X, jitter), event(when, EV_ABS, ABS_Z, -jitter),
                  event(when, EV_SYN, 0, 0)]
    return "\n".join(lines) + "\n"


def press(when, code):
    return [event(when, EV_KEY, code, 1), event(when, EV_SYN, 0, 0),
            event(when + 0.1, EV_KEY, code, 0), event(when + 0.1, EV_SYN, 0, 0)]


def gamepad_events():
    # Another button first: only the chosen one counts.
    lines = (press(FIRST_PRESS_SECONDS - 1.0, BTN_EAST) + press(FIRST_PRESS_SECONDS, BTN_SOUTH)
             + press(SECOND_PRESS_SECONDS, BTN_SOUTH))
    return "\n".join(lines) + "\n"


class ControllerButtonTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = e2e.Session("controller-button")
        cls.machine = cls.session.write("pc.umockdev", e2e.umockdev_description([e2e.dmi_device(MODEL)]))
        cls.rest = cls.session.write("rest.events", rest_events())
        cls.presses = cls.session.write("presses.events", gamepad_events())

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def test_the_power_button_switches_the_blade_off_and_on_and_the_box_follows(self):
        testbed = ["umockdev-run", "-d", self.machine,
                   "-d", os.path.join(FIXTURES, "dualsense-motion.umockdev"),
                   "-d", os.path.join(FIXTURES, "dualsense-gamepad.umockdev"),
                   "-i", "%s=%s" % (MOTION_NODE, os.path.join(FIXTURES, "dualsense-flat.ioctl")),
                   "-e", "%s=%s" % (MOTION_NODE, self.rest),
                   "-e", "%s=%s" % (GAMEPAD_NODE, self.presses), "--"]
        app = self.session.app(command_prefix=testbed).start()
        self.addCleanup(app.stop)
        app.wait_for_line(r"Controller found: %s \(buttons, rumble\)$" % re.escape(GAMEPAD_NODE),
                          e2e.START_DEADLINE)
        widgets = self.session.widgets(app)
        power = widgets.find("Power")
        widgets.wait_for(lambda: (widgets.checked(power), "checked=%s" % widgets.checked(power)),
                         "the power control to show the blade on")

        off = app.wait_for_line(r"^play off0$", e2e.START_DEADLINE)
        widgets.wait_for(lambda: (not widgets.checked(power), "checked=%s" % widgets.checked(power)),
                         "the power control to follow the button: off")
        on = app.wait_for_line(r"^play on0$", e2e.START_DEADLINE, off.index)
        widgets.wait_for(lambda: (widgets.checked(power), "checked=%s" % widgets.checked(power)),
                         "the power control to follow the button: on")
        self.assertEqual([], app.find_lines(r"^play (on|off)\d$", on.index), app.stderr_tail())
        self.assertEqual(1, len(app.find_lines(r"^play off\d$")), "the east button worked the power\n"
                         + app.stderr_tail())


if __name__ == "__main__":
    unittest.main()
