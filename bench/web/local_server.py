"""HTTP servers on 127.0.0.1 for the browser benchmark: one folder each, no caching; each text
file's compressed form sent to a browser that takes it, as the page's own host serves it, or,
not `compressed`, every file as it is."""

import functools
import http.server
import pathlib
import sys
import threading

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tools" / "web"))
from static_host import StaticHostHandler  # noqa: E402


class _NoStoreHandler(StaticHostHandler):
    def __init__(self, *args, compressed, **kwargs):
        self._compressed = compressed
        super().__init__(*args, **kwargs)

    def send_head(self):
        if not self._compressed:
            return http.server.SimpleHTTPRequestHandler.send_head(self)
        return super().send_head()

    def end_headers(self):
        # Every visit is a first visit: the browser may keep nothing.
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, format, *args):
        pass


class LocalServer:
    """Serves `folder` at the root of http://127.0.0.1:<free port>/ from a thread."""

    def __init__(self, folder, compressed=True):
        handler = functools.partial(_NoStoreHandler, directory=str(folder), compressed=compressed)
        self._server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self._server.daemon_threads = True
        self.url = f"http://127.0.0.1:{self._server.server_address[1]}/"
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)
        self._thread.start()

    def close(self):
        self._server.shutdown()
        self._server.server_close()
