"""What every part of the harness shares: where the build is, how long a wait may last, and how
a missing precondition is reported.

The deadlines are generous on purpose: the suites run on small, busy machines, so the checks
look for what happened, never for how fast.
"""

import os

BIN = os.environ.get("LUMIWAND_BIN", "")
BUILD_DIR = os.environ.get("LUMIWAND_BUILD_DIR", "")
SOURCE_DIR = os.environ.get("LUMIWAND_SOURCE_DIR", "")
SOUNDGEN = os.environ.get("LUMIWAND_SOUNDGEN", "")

# Deadlines, in seconds. Generous on purpose: a loaded 2-core box can stall for a while.
START_DEADLINE = 30.0
EVENT_DEADLINE = 15.0
STOP_DEADLINE = 5.0
BUS_DEADLINE = 10.0
WIDGET_DEADLINE = 20.0


class HarnessError(AssertionError):
    """A precondition of the harness failed; the message says what and how to fix it."""


def require_environment():
    """Fails with a clear message when the real parts of scripts/test-env.sh are missing."""
    missing = [name for name in ("DISPLAY", "LUMIWAND_TEST_SINK", "XDG_RUNTIME_DIR")
               if not os.environ.get(name)]
    if missing:
        raise HarnessError(
            "missing %s: run the end-to-end suites through scripts/test, or first "
            "`source scripts/test-env.sh; lumiwand_env_start` in the same shell" % ", ".join(missing))
    if not BIN or not os.access(BIN, os.X_OK):
        raise HarnessError("LUMIWAND_BIN=%r is not an executable app; build the `lumiwand` target" % BIN)
