"""The sound server of scripts/test-env.sh, taken down and brought back as that script starts it."""

import os
import subprocess

from .environment import HarnessError
from .processes import wait_until


SOUND_SERVER_DEADLINE = 10.0


def sound_server_running():
    return subprocess.run(["pactl", "info"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                          timeout=SOUND_SERVER_DEADLINE).returncode == 0


def _own_sound_server():
    """Fails unless the server the tests reach is the private one of scripts/test-env.sh: without
    PULSE_RUNTIME_PATH, `pulseaudio --kill` would reach for the user's own."""
    runtime = os.environ.get("PULSE_RUNTIME_PATH", "")
    if not runtime or not runtime.startswith(os.environ.get("XDG_RUNTIME_DIR", "\0")):
        raise HarnessError("PULSE_RUNTIME_PATH=%r is not the test sound server's; run through "
                           "scripts/test or after `lumiwand_env_start`" % runtime)


def kill_sound_server():
    """Stops the test sound server the way a crash would leave its clients: all at once."""
    _own_sound_server()
    subprocess.run(["pulseaudio", "--kill"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=SOUND_SERVER_DEADLINE)
    if not wait_until(lambda: not sound_server_running(), SOUND_SERVER_DEADLINE, 0.1):
        raise HarnessError("the sound server still answers after `pulseaudio --kill`")


def start_sound_server():
    """Starts the sound server exactly as scripts/test-env.sh does: the same null sink as default,
    its log beside the script's, and a reader on the sink's monitor (without one the null sink's
    clock runs erratically). The reader ends by itself when the server is stopped."""
    _own_sound_server()
    if sound_server_running():
        return
    sink = os.environ["LUMIWAND_TEST_SINK"]
    log = os.path.join(os.path.dirname(os.environ["XDG_RUNTIME_DIR"]), "pulse.log")
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    subprocess.run(
        ["pulseaudio", "--daemonize=yes", "--exit-idle-time=-1", "--disallow-exit", "-n",
         "--load=module-native-protocol-unix",
         "--load=module-null-sink sink_name=%s rate=48000 channels=2" % sink,
         "--log-target=file:" + log],
        env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=SOUND_SERVER_DEADLINE)
    if not wait_until(sound_server_running, SOUND_SERVER_DEADLINE, 0.1):
        raise HarnessError("the sound server did not come back; see " + log)
    subprocess.run(["pactl", "set-default-sink", sink], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=SOUND_SERVER_DEADLINE)
    # Left behind like the script's own reader, so nothing here waits for it.
    subprocess.run(["sh", "-c", 'parec -d "$1.monitor" --latency-msec=10 >/dev/null 2>&1 &', "sh", sink],
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   start_new_session=True, timeout=SOUND_SERVER_DEADLINE)
