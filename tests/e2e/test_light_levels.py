"""Keyboard lights with few levels blink on every flash.

Many laptops have a keyboard backlight with two or three levels. A flash asks for a level well
below full; rounded onto so few steps it was dark, and a one-step fall went dark at once, so
such a light never left 0. The LED is a umockdev device; the motion is a replayed trace with a
hard jolt every second.
"""

import os
import unittest

import lumiwand_e2e as e2e

MODEL = "MacBookPro5,4"
LED_NAME = "smc::kbd_backlight"
LED_BRIGHTNESS_PATH = "%s/leds/%s/brightness" % (e2e.APPLESMC_DEVICE_PATH, LED_NAME)
REST_POSITION = (0, 0, 251)

STILL = (0, 0, 0)
JOLT = (110, 0, 100)
FLASH_EVERY_TICKS = 10
TRACE_TICKS = 600
# Long enough for a few flashes; each holds the light for at least its fall (150 ms and more).
WATCH_SECONDS = 4.0
POLL_SECONDS = 0.005
HIT = r"^play (hit|strike)\d$"


def flashing_trace():
    lines = ["# still, with a jolt every second"]
    for tick in range(TRACE_TICKS):
        lines.append("%d %d %d" % (JOLT if tick % FLASH_EVERY_TICKS == 0 else STILL))
    return "\n".join(lines) + "\n"


class FewLevelLightTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = e2e.Session("light-levels", accessibility=False)
        cls.trace = cls.session.write("flashing.motion", flashing_trace())

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def levels_seen(self, max_brightness):
        device = self.session.write("light-%d.umockdev" % max_brightness, e2e.umockdev_description(
            [e2e.dmi_device(MODEL), e2e.applesmc_device(*REST_POSITION),
             e2e.keyboard_led_device(0, max_brightness, LED_NAME)]))
        app = self.session.app(umockdev_file=device, args=["--replay", self.trace]).start()
        self.addCleanup(app.stop)
        app.wait_for_line(HIT, e2e.START_DEADLINE)
        brightness = os.path.join(app.umockdev_dir(), LED_BRIGHTNESS_PATH)
        seen = set()

        def sample():
            with open(brightness, encoding="ascii") as attribute:
                text = attribute.read().strip()
            if text:
                seen.add(int(text))
            return False

        e2e.wait_until(sample, WATCH_SECONDS, POLL_SECONDS)
        self.assertTrue(app.running(), app.stderr_tail())
        return seen, app

    def test_every_light_leaves_dark_on_a_hit(self):
        for max_brightness in (1, 2, 3, 255):
            with self.subTest(max_brightness=max_brightness):
                seen, app = self.levels_seen(max_brightness)
                self.assertTrue(any(level > 0 for level in seen),
                                "the light never left dark (levels seen %s)\n%s"
                                % (sorted(seen), app.stderr_tail()))
                app.stop()


if __name__ == "__main__":
    unittest.main()
