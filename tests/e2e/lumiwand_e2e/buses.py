"""Session buses of our own: a bare one for services the tests stand in for, and one with the
accessibility bus on top, through which Qt exposes the app's widgets."""

import atexit
import os
import subprocess

from .environment import BUS_DEADLINE, HarnessError
from .processes import stop_process_group, wait_until


def start_session_bus():
    """A private dbus-daemon on a session bus of its own: (process, address).

    The process keeps its stdout pipe open, so whoever stops it closes process.stdout.
    """
    daemon = subprocess.Popen(
        ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, start_new_session=True, text=True)
    address = daemon.stdout.readline().strip()
    if not address:
        stop_process_group(daemon)
        daemon.stdout.close()
        raise HarnessError("dbus-daemon --session printed no address")
    return daemon, address


class AccessibilityBus:
    """A session bus of our own plus the AT-SPI bus launcher, so Qt exposes its widgets.

    The test process itself talks to the same accessibility bus, so start this before the
    first use of pyatspi (its address is fixed when pyatspi first connects).
    """

    def __init__(self):
        self.session = None
        self.launcher = None
        self.session_address = ""
        self.a11y_address = ""

    def start(self):
        self.session, self.session_address = start_session_bus()
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.session_address)
        env.pop("AT_SPI_BUS_ADDRESS", None)
        self.launcher = subprocess.Popen(
            ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env=env,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        self.a11y_address = wait_until(lambda: self._query_address(env), BUS_DEADLINE, 0.1)
        if not self.a11y_address:
            raise HarnessError("the accessibility bus launcher did not answer org.a11y.Bus.GetAddress")
        # pyatspi in this process and Qt in the app must meet on this bus, not on one that a
        # previous suite left in the X root window's AT_SPI_BUS property.
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = self.session_address
        os.environ["AT_SPI_BUS_ADDRESS"] = self.a11y_address
        return self

    @staticmethod
    def _query_address(env):
        result = subprocess.run(
            ["dbus-send", "--session", "--print-reply=literal", "--dest=org.a11y.Bus",
             "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
            env=env, capture_output=True, text=True, timeout=BUS_DEADLINE)
        return result.stdout.strip() if result.returncode == 0 else ""

    def environment(self):
        # Qt finds the accessibility bus through org.a11y.Bus on the session bus.
        return {
            "DBUS_SESSION_BUS_ADDRESS": self.session_address,
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        }

    def stop(self):
        stop_process_group(self.launcher)
        stop_process_group(self.session)
        if self.session is not None:
            self.session.stdout.close()


_shared_bus = None


def shared_accessibility_bus():
    """The one accessibility bus of this test process, started on first use.

    pyatspi connects once per process and cannot move to another bus, so every suite loaded
    into one interpreter shares the bus; it is stopped when the interpreter exits.
    """
    global _shared_bus
    if _shared_bus is None:
        _shared_bus = AccessibilityBus().start()
        atexit.register(_shared_bus.stop)
    return _shared_bus
