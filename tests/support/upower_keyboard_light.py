"""UPower's keyboard light, a python3-dbusmock template shared by the light's suites.

Start it with `python3 -m dbusmock --session --template <this file> -p '{"max_brightness": 3}'`.
GetBrightness and SetBrightness answer after the delay set through test.Control, so a suite can
make the service slow; test.Control also sets and reads the level and lists every level written.
"""

BUS_NAME = "org.freedesktop.UPower"
MAIN_OBJ = "/org/freedesktop/UPower/KbdBacklight"
MAIN_IFACE = "org.freedesktop.UPower.KbdBacklight"
SYSTEM_BUS = True
CONTROL_IFACE = "test.Control"
DEFAULT_MAX_BRIGHTNESS = 255


def load(mock, parameters):
    mock.level = 0
    mock.delay = 0.0
    mock.writes = []
    wait = "__import__('time').sleep(self.delay); "
    max_brightness = int(parameters.get("max_brightness", DEFAULT_MAX_BRIGHTNESS))
    mock.AddMethods(MAIN_IFACE, [
        ("GetMaxBrightness", "", "i", "ret = %d" % max_brightness),
        ("GetBrightness", "", "i", wait + "ret = self.level"),
        ("SetBrightness", "i", "", wait + "self.level = args[0]; self.writes.append(str(args[0]))"),
    ])
    mock.AddMethods(CONTROL_IFACE, [
        ("SetDelay", "d", "", "self.delay = args[0]"),
        ("SetLevel", "i", "", "self.level = args[0]"),
        ("Level", "", "i", "ret = self.level"),
        ("Writes", "", "as", "ret = dbus.Array(self.writes, signature='s')"),
    ])
