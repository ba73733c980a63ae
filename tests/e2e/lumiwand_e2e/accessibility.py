"""The app's controls, found over AT-SPI by name and role and clicked for real with xdotool."""

import subprocess
import warnings

from .environment import EVENT_DEADLINE, WIDGET_DEADLINE
from .processes import wait_until


class Widgets:
    """Finds the controls of one running app in the accessibility tree by name and role."""

    def __init__(self, app):
        # The test runner resets warning filters per test; pyatspi's own calls into deprecated
        # libatspi interfaces would bury the real output.
        warnings.filterwarnings("ignore", category=DeprecationWarning)
        warnings.filterwarnings("ignore", category=ImportWarning)
        import pyatspi  # imported late: AccessibilityBus.start() must have chosen the bus
        self.pyatspi = pyatspi
        self.app = app

    def _application(self):
        desktop = self.pyatspi.Registry.getDesktop(0)
        pids = self.app.pids()
        for index in range(desktop.childCount):
            child = desktop.getChildAtIndex(index)
            try:
                if child is not None and child.get_process_id() in pids:
                    child.clearCache()
                    return child
            except Exception:  # an app that has just gone away
                continue
        return None

    def _walk(self, node, depth=0):
        if node is None or depth > 30:
            return
        yield node
        for index in range(node.childCount):
            yield from self._walk(node.getChildAtIndex(index), depth + 1)

    def _search(self, name, role, window):
        application = self._application()
        if application is None:
            return None
        roots = [application]
        if window is not None:
            roots = [application.getChildAtIndex(index) for index in range(application.childCount)]
            roots = [root for root in roots if root is not None and root.name == window]
        for root in roots:
            for node in self._walk(root):
                try:
                    if (name is None or node.name == name) and (role is None or node.getRoleName() == role):
                        return node
                except Exception:  # a node that vanished while we walked
                    continue
        return None

    def find(self, name=None, role=None, window=None, deadline=WIDGET_DEADLINE):
        """The first control with that accessible name (and role, inside that window)."""
        found = wait_until(lambda: self._search(name, role, window), deadline, 0.2)
        if found is None:
            raise AssertionError("no accessible %s named %r%s in the app within %.0f s; tree:\n%s" % (
                role or "control", name, " in window %r" % window if window else "", deadline,
                self.dump()))
        return found

    def dump(self, limit=80):
        application = self._application()
        if application is None:
            return "    (the app is not on the accessibility bus)"
        rows = []
        for node in self._walk(application):
            rows.append("    %s %r" % (node.getRoleName(), node.name))
            if len(rows) >= limit:
                break
        return "\n".join(rows)

    def refresh(self, node):
        node.clearCache()
        return node

    def text(self, node):
        """The text a field shows (or the name, for controls without a text interface)."""
        self.refresh(node)
        try:
            text = node.queryText()
            return text.getText(0, text.characterCount)
        except NotImplementedError:
            return node.name

    def name(self, node):
        return self.refresh(node).name

    def _state(self, node, state):
        return self.refresh(node).getState().contains(state)

    def enabled(self, node):
        return self._state(node, self.pyatspi.STATE_ENABLED)

    def checked(self, node):
        return (self._state(node, self.pyatspi.STATE_CHECKED)
                or self._state(node, self.pyatspi.STATE_PRESSED))

    def showing(self, node):
        return self._state(node, self.pyatspi.STATE_SHOWING)

    def center(self, node):
        extents = self.refresh(node).queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
        if extents.width <= 0 or extents.height <= 0:
            raise AssertionError("control %r has no area on screen: %r" % (node.name, extents))
        return extents.x + extents.width // 2, extents.y + extents.height // 2

    def click(self, node):
        """A real mouse click in the middle of the control, through the X server."""
        x, y = self.center(node)
        # `mousemove --sync` waits forever when the pointer is already there, so move, confirm
        # the position ourselves, then click.
        subprocess.run(["xdotool", "mousemove", str(x), str(y)], check=True, timeout=EVENT_DEADLINE)
        where = "x:%d y:%d " % (x, y)
        if not wait_until(lambda: subprocess.run(
                ["xdotool", "getmouselocation"], capture_output=True, text=True,
                timeout=EVENT_DEADLINE).stdout.startswith(where), EVENT_DEADLINE, 0.05):
            raise AssertionError("the pointer did not reach %d,%d" % (x, y))
        subprocess.run(["xdotool", "click", "1"], check=True, timeout=EVENT_DEADLINE)
        return x, y

    def wait_for(self, predicate, description, deadline=WIDGET_DEADLINE):
        """Polls predicate() over the tree; fails saying what was expected and what was seen."""
        seen = []

        def probe():
            ok, observed = predicate()
            seen[:] = [observed]
            return ok

        if not wait_until(probe, deadline, 0.2):
            raise AssertionError("expected %s within %.0f s; saw %r" % (
                description, deadline, seen[0] if seen else None))
