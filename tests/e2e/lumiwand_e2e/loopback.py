"""Web services the tests stand in for: an http.server on 127.0.0.1 and a free port, serving on
a thread of its own until stopped."""

import http.server
import threading

from .environment import STOP_DEADLINE

LOOPBACK_HOST = "127.0.0.1"


class QuietRequestHandler(http.server.BaseHTTPRequestHandler):
    """A request handler that keeps the server's access log out of the test output."""

    def log_message(self, *args):
        pass


class LoopbackHttpService:
    """Serves handler_class on the loopback address; start() returns self, stop() is bounded.

    daemon_threads lets stop() return without waiting for handlers still answering, for
    services that stall or stream on purpose.
    """

    def __init__(self, handler_class, daemon_threads=False):
        self.server = http.server.ThreadingHTTPServer((LOOPBACK_HOST, 0), handler_class)
        self.server.daemon_threads = daemon_threads
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)

    def start(self):
        self.thread.start()
        return self

    def url(self, target):
        """The address of target (a path, with its query if any) on this service."""
        return "http://%s:%d%s" % (LOOPBACK_HOST, self.server.server_address[1], target)

    def stop(self):
        self.server.shutdown()
        self.server.server_close()
        self.thread.join(timeout=STOP_DEADLINE)
