"""The version service the update check asks, stood in for on the loopback address: it records
every request and answers with the version list a suite gave it, or misbehaves as told."""

import threading
import time
import urllib.parse

from .loopback import LoopbackHttpService, QuietRequestHandler

VERSION_SERVICE_PATH = "/apps/version.php"
# How long a held answer waits for release() at most, so that no run can hang on it.
HOLD_LIMIT_SECONDS = 60.0


class VersionService(LoopbackHttpService):
    """Answers `body` at VERSION_SERVICE_PATH (404 elsewhere).

    requests holds (monotonic time, target) for every request. With hold_answers set, each answer
    waits until release(); a `misbehave(service, handler)` function answers instead of the body.
    Held, stalled and streaming answers never hold up stop().
    """

    def __init__(self):
        self.body = b""
        self.requests = []
        self.hold_answers = False
        self.misbehave = None
        self.released = threading.Event()
        service = self

        class Handler(QuietRequestHandler):
            def do_GET(self):  # noqa: N802 (the name http.server calls)
                service.requests.append((time.monotonic(), self.path))
                if service.hold_answers:
                    service.released.wait(HOLD_LIMIT_SECONDS)
                try:
                    if service.misbehave:
                        service.misbehave(service, self)
                    else:
                        service.answer_body(self)
                except (BrokenPipeError, ConnectionResetError):
                    pass  # the app gave up on the answer, as it should

        super().__init__(Handler, daemon_threads=True)

    def answer_body(self, handler):
        if urllib.parse.urlsplit(handler.path).path != VERSION_SERVICE_PATH:
            handler.send_error(404)
            return
        handler.send_response(200)
        handler.send_header("Content-Type", "application/xml")
        handler.send_header("Content-Length", str(len(self.body)))
        handler.end_headers()
        handler.wfile.write(self.body)

    def targets(self):
        """The targets asked for, in order."""
        return [target for _, target in self.requests]

    def base(self):
        """The base address the app is given: the service's, ending in its current= query."""
        return self.url(VERSION_SERVICE_PATH + "?current=")

    def release(self):
        self.released.set()

    def stop(self):
        self.release()
        super().stop()
