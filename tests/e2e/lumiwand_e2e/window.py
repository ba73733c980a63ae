"""The app's main window on the X display, found with xdotool by the app's own process."""

import subprocess

from .environment import EVENT_DEADLINE, WIDGET_DEADLINE
from .processes import wait_until


def window_id(app):
    """The X window of the app's main window."""
    def search():
        result = subprocess.run(["xdotool", "search", "--pid", str(app.app_pid() or 0), "--name", "^Lumiwand$"],
                                capture_output=True, text=True, timeout=EVENT_DEADLINE)
        ids = result.stdout.split()
        return ids[0] if ids else None

    found = wait_until(search, WIDGET_DEADLINE, 0.2)
    if found is None:
        raise AssertionError("no Lumiwand window on the display\n" + app.stderr_tail())
    return found


# A click that lands while the window takes its focus back from a closing dialog opens nothing:
# the menu is opened again until the item shows, this many times at most.
MENU_ATTEMPTS = 3
MENU_SHOW_SECONDS = 3.0


def choose_from_menu(widgets, menu, command):
    """Opens the menu named `menu` and clicks its item `command`."""
    for _ in range(MENU_ATTEMPTS):
        widgets.click(widgets.find(menu, "menu item"))
        item = widgets.find(command, "menu item")
        if wait_until(lambda: widgets.showing(item), MENU_SHOW_SECONDS, 0.1):
            widgets.click(item)
            return
    raise AssertionError("the %r menu item never showed" % command)
