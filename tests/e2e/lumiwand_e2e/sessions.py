"""A base for suites: a work directory, the shared bus, and cleanup of everything started."""

import os
import shutil
import tempfile

from .accessibility import Widgets
from .app import App
from .buses import shared_accessibility_bus
from .environment import require_environment
from .sound import Recorder
from .stand_ins import write_recording_xdg_open


class Session:
    """Everything one suite starts, stopped in reverse order by close()."""

    def __init__(self, name, accessibility=True):
        require_environment()
        self.workdir = tempfile.mkdtemp(prefix="lumiwand-e2e-%s-" % name)
        self.bus = shared_accessibility_bus() if accessibility else None
        self._to_stop = []

    def widgets(self, app):
        return Widgets(app)

    def path(self, name):
        return os.path.join(self.workdir, name)

    def write(self, name, text):
        path = self.path(name)
        with open(path, "w", encoding="utf-8") as target:
            target.write(text)
        return path

    def recording_xdg_open(self):
        """A folder holding a stand-in xdg-open, to put first on PATH, and the file it appends
        every address it is handed to."""
        stand_ins = self.path("bin")
        os.mkdir(stand_ins)
        opened = self.path("xdg-open.log")
        write_recording_xdg_open(stand_ins, opened)
        return stand_ins, opened

    def app(self, **kwargs):
        kwargs.setdefault("bus", self.bus)
        app = App(tempfile.mkdtemp(dir=self.workdir, prefix="run-"), **kwargs)
        self._to_stop.append(app)
        return app

    def recorder(self):
        recorder = Recorder(tempfile.mktemp(dir=self.workdir, prefix="sink-", suffix=".raw"))
        self._to_stop.append(recorder)
        return recorder

    def close(self):
        for item in reversed(self._to_stop):
            item.stop()
        if os.environ.get("LUMIWAND_E2E_KEEP"):
            print("kept e2e work directory", self.workdir)
        else:
            shutil.rmtree(self.workdir, ignore_errors=True)
