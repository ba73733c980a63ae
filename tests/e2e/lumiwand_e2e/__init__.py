"""Drives the real Lumiwand binary against real desktop parts.

The display (Xvfb) and the sound server (PulseAudio with a null sink) are started by
scripts/test-env.sh before the suites run; this package adds what each suite needs on top, one
job a module:

- environment: the build's paths, the deadlines, and the check that the real parts are there;
- processes: bounded waits, stopping what was started, output kept line by line;
- app: one run of the app itself (optionally inside umockdev-run) and what it writes;
- buses: a private session bus, and the accessibility bus on top of it;
- devices: the sysfs devices a test fakes for umockdev;
- stand_ins: programs the app calls out to, replaced by recording scripts;
- loopback: web services the app talks to, served on the loopback address;
- version_service: the version service of the update check, answering or misbehaving as told;
- sound, sound_server: the recorded null sink, the sound bank, and the server taken down and back;
- accessibility: controls found over AT-SPI and clicked for real at their screen position;
- window: the app's main window on the X display, for keys sent to it;
- sessions: a suite's work directory and the cleanup of everything it started.

Suites import the package as a whole (`import lumiwand_e2e as e2e`); every name below stays
available there, whichever module owns it.
"""

from .accessibility import Widgets
from .app import STDERR_TAIL_LINES, SYSTEM_LOG_PREFIX, App, app_version
from .catalogues import plain, translation
from .buses import AccessibilityBus, shared_accessibility_bus, start_session_bus
from .devices import (APPLESMC_DEVICE_PATH, applesmc_device, dmi_device, keyboard_led_device,
                      umockdev_description)
from .environment import (BIN, BUILD_DIR, BUS_DEADLINE, EVENT_DEADLINE, SOURCE_DIR, START_DEADLINE,
                          STOP_DEADLINE, WIDGET_DEADLINE, HarnessError, require_environment)
from .loopback import LOOPBACK_HOST, LoopbackHttpService, QuietRequestHandler
from .processes import Line, StreamCapture, stop_process_group, wait_until
from .sessions import Session
from .sound import (BYTES_PER_SAMPLE, BYTES_PER_SECOND, CHANNELS, FULL_SCALE, RATE, SOUND_THRESHOLD,
                    WINDOW_FRAMES, WINDOW_SECONDS, Recorder, Recording, bank_files, sound_seconds,
                    sounds_dir)
from .sound_server import (SOUND_SERVER_DEADLINE, kill_sound_server, sound_server_running,
                           start_sound_server)
from .stand_ins import recorded_lines, write_recording_xdg_open
from .version_service import VERSION_SERVICE_PATH, VersionService
from .window import choose_from_menu, window_id

__all__ = [
    "APPLESMC_DEVICE_PATH", "BIN", "BUILD_DIR", "BUS_DEADLINE", "BYTES_PER_SAMPLE", "BYTES_PER_SECOND",
    "CHANNELS", "EVENT_DEADLINE", "FULL_SCALE", "LOOPBACK_HOST", "RATE", "SOUND_SERVER_DEADLINE",
    "SOUND_THRESHOLD", "SOURCE_DIR", "START_DEADLINE", "STDERR_TAIL_LINES", "STOP_DEADLINE",
    "SYSTEM_LOG_PREFIX", "VERSION_SERVICE_PATH", "WIDGET_DEADLINE", "WINDOW_FRAMES", "WINDOW_SECONDS",
    "AccessibilityBus", "App", "HarnessError", "Line", "LoopbackHttpService", "QuietRequestHandler", "Recorder", "Recording", "Session",
    "StreamCapture", "VersionService", "Widgets",
    "app_version", "applesmc_device", "choose_from_menu", "bank_files", "dmi_device", "keyboard_led_device", "kill_sound_server", "plain",
    "recorded_lines", "require_environment",
    "shared_accessibility_bus", "sound_seconds", "sound_server_running", "sounds_dir",
    "start_session_bus", "start_sound_server", "stop_process_group", "translation", "umockdev_description",
    "wait_until", "window_id", "write_recording_xdg_open",
]
