"""The tests' and the browser benchmark's own static host for the page: its folder on 127.0.0.1,
served as any host would serve it, or as a test makes it misbehave: a file changed or missing,
extra headers, a sub-path, a file held back after its first bytes, or no answer at all."""

import http.server
import mimetypes
import os
import sys
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools',
                                'web'))
# Importing it also adds the page's file types that Python's table lacks.
from static_host import encoded_form  # noqa: E402


# The watch's file, which index.html runs first: a way to add a script that every engine has,
# and that a strict Content-Security-Policy allows.
WATCH_PATH = 'test-watch.js'
WATCH_ELEMENT = f'<script src="{WATCH_PATH}"></script>'.encode()


class PageServer:
    """Serves `page_dir` at `url` (which ends in `prefix`), with `watch_script`, if any, run ahead
    of the page's own scripts; with `keep_alive`, over connections kept open between requests, as
    any host offers (each request has a connection of its own otherwise). A test may set, between
    page loads: rewrite(name, body) -> body, or None for a file the host does not have; headers,
    added to every answer; extra, files of the test's own by name; hold, (name prefix, byte count):
    that many bytes of the file are sent at once and the rest once `release()` is called; refuse, to
    close every connection unanswered, as when the network is gone (but for the watch's, which
    stands for an instrument inside the browser); compressed, to send each file's
    compressed form that the build wrote beside it, as the page's own host does, to a browser that
    takes it (index.html, when it carries the watch, excepted). It notes the name of every file
    asked for, in `asked`, until reset."""

    def __init__(self, page_dir, watch_script=None, prefix='/', keep_alive=False):
        self.page_dir = page_dir
        self.watch_script = None if watch_script is None else watch_script.encode()
        self.prefix = prefix
        self._released = threading.Event()
        self.reset()
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = 'HTTP/1.1' if keep_alive else 'HTTP/1.0'

            def log_message(self, *args):
                pass

            def handle(self):
                try:
                    super().handle()
                except ConnectionResetError:
                    pass  # the browser dropped a connection kept open for its next request

            def do_GET(self):
                server._answer(self)

        self._server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
        self._server.daemon_threads = True
        self.origin = f'http://127.0.0.1:{self._server.server_port}'
        threading.Thread(target=self._server.serve_forever, daemon=True).start()

    @property
    def url(self):
        return self.origin + self.prefix

    def reset(self):
        self.rewrite = None
        self.headers = {}
        self.extra = {}
        self.hold = None
        self.refuse = False
        self.compressed = False
        self.asked = []
        self.release()
        self._released.clear()

    def release(self):
        self._released.set()

    def close(self):
        self.release()
        self._server.shutdown()
        self._server.server_close()

    def _body(self, name):
        if name in self.extra:
            return self.extra[name]
        if name == WATCH_PATH and self.watch_script is not None:
            return self.watch_script
        path = os.path.join(self.page_dir, name)
        if not os.path.isfile(path):
            return None
        with open(path, 'rb') as file:
            body = file.read()
        if name == 'index.html' and self.watch_script is not None:
            assert body.count(b'<head>') == 1, 'index.html has no <head> to watch from'
            body = body.replace(b'<head>', b'<head>' + WATCH_ELEMENT)
        return self.rewrite(name, body) if self.rewrite else body

    def _answer(self, request):
        path = request.path.split('?')[0]
        name = path[len(self.prefix):] if path.startswith(self.prefix) else None
        if self.refuse and name != WATCH_PATH:
            request.close_connection = True
            return
        file = None if name is None else name or 'index.html'
        if file is not None:
            self.asked.append(file)
        body = None if file is None else self._body(file)
        carries_watch = file == 'index.html' and self.watch_script is not None
        coding = None
        if body is not None and self.compressed and file not in self.extra and \
                not self.rewrite and not carries_watch:
            sent, coding = encoded_form(os.path.join(self.page_dir, file),
                                        request.headers.get('Accept-Encoding'))
            if coding:
                with open(sent, 'rb') as encoded:
                    body = encoded.read()
        if body is None:
            # Not kept either: the next load may find the file there.
            request.send_response(404)
            request.send_header('Cache-Control', 'no-store')
            request.send_header('Content-Length', '0')
            request.end_headers()
            return
        request.send_response(200)
        request.send_header('Content-Type',
                            mimetypes.guess_type(file)[0] or 'application/octet-stream')
        request.send_header('Content-Length', str(len(body)))
        request.send_header('Cache-Control', 'no-store')
        if coding:
            request.send_header('Content-Encoding', coding)
            request.send_header('Vary', 'Accept-Encoding')
        for header, value in self.headers.items():
            request.send_header(header, value)
        request.end_headers()
        held = self.hold is not None and (name or '').startswith(self.hold[0])
        first = self.hold[1] if held else len(body)
        try:
            request.wfile.write(body[:first])
            request.wfile.flush()
            if held:
                self._released.wait(60)
                request.wfile.write(body[first:])
        except (BrokenPipeError, ConnectionResetError):
            pass  # the browser went away: a page closed or reloaded meanwhile
