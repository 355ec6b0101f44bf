"""HTTP servers on 127.0.0.1 for the browser benchmark: one folder each, no caching."""

import functools
import http.server
import threading


class _NoStoreHandler(http.server.SimpleHTTPRequestHandler):
    # Keep-alive, as any static host offers.
    protocol_version = "HTTP/1.1"
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm"}

    def end_headers(self):
        # Every visit is a first visit: the browser may keep nothing.
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, format, *args):
        pass


class LocalServer:
    """Serves `folder` at the root of http://127.0.0.1:<free port>/ from a thread."""

    def __init__(self, folder):
        handler = functools.partial(_NoStoreHandler, directory=str(folder))
        self._server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self._server.daemon_threads = True
        self.url = f"http://127.0.0.1:{self._server.server_address[1]}/"
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)
        self._thread.start()

    def close(self):
        self._server.shutdown()
        self._server.server_close()
