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
