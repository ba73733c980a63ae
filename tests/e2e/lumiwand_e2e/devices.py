"""The hardware the app finds under umockdev: descriptions of the sysfs devices a test fakes."""


def umockdev_description(devices):
    """Text of a umockdev device file: devices is a list of (sysfs path, subsystem, {attr: value}).

    Paths are under /sys without the /sys prefix, e.g. /devices/platform/applesmc.768. Each
    attribute ends in a newline, as the kernel writes them.
    """
    blocks = []
    for path, subsystem, attributes in devices:
        lines = ["P: %s" % path]
        if subsystem:
            lines.append("E: SUBSYSTEM=%s" % subsystem)
        for name, value in attributes.items():
            lines.append("A: %s=%s\\n" % (name, value))
        blocks.append("\n".join(lines) + "\n")
    return "\n".join(blocks)


def dmi_device(product_name):
    return ("/devices/virtual/dmi/id", "dmi", {"product_name": product_name})


def applesmc_device(x, y, z):
    return ("/devices/platform/applesmc.768", "platform", {"position": "(%d,%d,%d)" % (x, y, z)})


APPLESMC_DEVICE_PATH = "sys/devices/platform/applesmc.768"


def keyboard_led_device(brightness, max_brightness, name="smc::kbd_backlight"):
    """A keyboard backlight LED under applesmc, as Intel MacBooks have it."""
    return ("/devices/platform/applesmc.768/leds/%s" % name, "leds",
            {"brightness": str(brightness), "max_brightness": str(max_brightness)})
