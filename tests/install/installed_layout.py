"""What an installed Lumiwand consists of, and how to run one copy of it."""

import os
import signal
import subprocess
import time
from pathlib import Path

APP_ID = os.environ.get("LUMIWAND_APP_ID", "example.lumiwand.Lumiwand")
VERSION = os.environ.get("LUMIWAND_VERSION", "")
BUILD_DIR = Path(os.environ.get("LUMIWAND_BUILD_DIR", "."))
SOURCE_DIR = Path(os.environ.get("LUMIWAND_SOURCE_DIR", "."))
CMAKE = os.environ.get("LUMIWAND_CMAKE", "cmake")
CPACK = os.environ.get("LUMIWAND_CPACK", "cpack")
SOUNDGEN = os.environ.get("LUMIWAND_SOUNDGEN", "")
LIST_DEADLINE_S = 30


def bank_files():
    """The sound bank's file names, as the built generator lists them from the one table."""
    if not SOUNDGEN or not os.access(SOUNDGEN, os.X_OK):
        raise RuntimeError(f"LUMIWAND_SOUNDGEN={SOUNDGEN!r} is not the built generator; build the "
                           "lumiwand_soundgen_tool target and run this through ctest")
    done = subprocess.run([SOUNDGEN, "--list"], capture_output=True, text=True,
                          timeout=LIST_DEADLINE_S)
    if done.returncode != 0 or not done.stdout.strip():
        raise RuntimeError(f"{SOUNDGEN} --list failed ({done.returncode}): {done.stderr}")
    return done.stdout.split()


SOUND_FILES = bank_files()
MOTION_FILES = ["demo.motion", "rest.motion", "LICENSE", "README.md"]
# One compiled catalogue per catalogue kept in translations/.
TRANSLATION_FILES = sorted(ts.with_suffix(".qm").name
                           for ts in (SOURCE_DIR / "translations").glob("lumiwand_*.ts"))

SMALL_ICON_SIZES = [16, 22, 24]
ICON_SIZES = SMALL_ICON_SIZES + [32, 48, 64, 128, 256]
ICON_THEME = "share/icons/hicolor"
DOC_DIR = "share/doc/lumiwand"
MAN_PAGE = "share/man/man1/lumiwand.1.gz"

# Every file an install holds, relative to its prefix; nothing more may appear.
EXPECTED_FILES = sorted(
    ["bin/lumiwand",
     f"share/applications/{APP_ID}.desktop",
     f"share/metainfo/{APP_ID}.metainfo.xml",
     f"{ICON_THEME}/scalable/apps/{APP_ID}.svg",
     f"{ICON_THEME}/symbolic/apps/{APP_ID}-symbolic.svg",
     MAN_PAGE,
     "lib/udev/rules.d/70-lumiwand-accelerometers.rules",
     "lib/udev/rules.d/70-lumiwand-controller-lights.rules",
     f"{DOC_DIR}/copyright",
     f"{DOC_DIR}/changelog.gz",
     f"{DOC_DIR}/README.md"] +
    [f"{ICON_THEME}/{size}x{size}/apps/{APP_ID}.png" for size in ICON_SIZES] +
    [f"share/lumiwand/sounds/{name}" for name in SOUND_FILES] +
    [f"share/lumiwand/motion/{name}" for name in MOTION_FILES] +
    [f"share/lumiwand/translations/{name}" for name in TRANSLATION_FILES])

# Generous bounds: the machine is small and shared; none of these is a speed target.
START_DEADLINE_S = 60
EXIT_DEADLINE_S = 30
POLL_INTERVAL_S = 0.1


def files_under(root):
    return sorted(str(p.relative_to(root)) for p in Path(root).rglob("*")
                  if p.is_file() or p.is_symlink())


def offscreen_environment():
    env = dict(os.environ)
    env["QT_QPA_PLATFORM"] = "offscreen"
    return env


def version_line(binary):
    done = subprocess.run([str(binary), "--version"], env=offscreen_environment(),
                          capture_output=True, text=True, timeout=EXIT_DEADLINE_S)
    return done.returncode, done.stdout.strip()


def first_line(text, prefix):
    return next((line for line in text.splitlines() if line.startswith(prefix)), None)


def run_until_started(argv, log_path, marker):
    """Starts argv (which should hold --verbose) and waits until a line starts with marker; then
    ends it with SIGTERM. Returns (whether it got there while running, exit code, the whole
    log)."""
    with open(log_path, "w") as log:
        process = subprocess.Popen(argv, env=offscreen_environment(), stdin=subprocess.DEVNULL,
                                   stdout=log, stderr=log)
    try:
        deadline = time.monotonic() + START_DEADLINE_S
        while (time.monotonic() < deadline and process.poll() is None and
               first_line(Path(log_path).read_text(), marker) is None):
            time.sleep(POLL_INTERVAL_S)
        started = (process.poll() is None and
                   first_line(Path(log_path).read_text(), marker) is not None)
        if process.poll() is None:
            process.send_signal(signal.SIGTERM)
        code = process.wait(timeout=EXIT_DEADLINE_S)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    return started, code, Path(log_path).read_text()


def run_until_ticking(binary, log_path):
    """Starts the program with --verbose on a replayed recording and waits until it ticks; then
    ends it with SIGTERM. Returns (its "sounds ..." line or None, exit code, the whole log)."""
    _, code, text = run_until_started(
        [str(binary), "--verbose", "--replay",
         str(SOURCE_DIR / "resources" / "motion" / "rest.motion")], log_path, "tick ")
    return first_line(text, "sounds "), code, text
