"""Programs the app calls out to, replaced by scripts that record what they were handed."""

import os


def write_recording_xdg_open(directory, record_file):
    """Puts an executable `xdg-open` into directory that appends its argument to record_file."""
    path = os.path.join(directory, "xdg-open")
    with open(path, "w", encoding="utf-8") as script:
        script.write("#!/bin/sh\nprintf '%%s\\n' \"$1\" >> '%s'\n" % record_file)
    os.chmod(path, 0o755)
    return path


def recorded_lines(record_file):
    """What a recording stand-in has been handed so far, one entry a line (none before its first
    call, when the file does not exist yet)."""
    if not os.path.exists(record_file):
        return []
    with open(record_file, encoding="utf-8") as record:
        return record.read().splitlines()
