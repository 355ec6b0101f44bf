"""A static host for the web page on this machine, serving it as a real host would: each file with
its type, and a text file's Brotli or gzip form (written beside it by the build) to a browser that
takes it, with `Content-Encoding` and `Vary: Accept-Encoding`.

Usage: static_host.py FOLDER PORT   (serves FOLDER on http://127.0.0.1:PORT/ until interrupted)
"""

import functools
import http.server
import mimetypes
import os
import sys

# Python's table lacks these before 3.13.
mimetypes.add_type('application/manifest+json', '.webmanifest')
mimetypes.add_type('application/wasm', '.wasm')

# The forms the build writes, best first, by their file name's ending.
ENCODINGS = (('br', '.br'), ('gzip', '.gz'))


def accepted(accept_encoding):
    """The content codings that an Accept-Encoding header allows (q=0 refuses one)."""
    taken = set()
    for item in (accept_encoding or '').split(','):
        coding, _, parameters = item.strip().partition(';')
        quality = parameters.strip()
        if quality.startswith('q=') and float(quality[2:] or 0) == 0:
            continue
        taken.add(coding.strip().lower())
    return taken


def encoded_form(path, accept_encoding):
    """The file to send for `path` and its content coding (None for the file itself)."""
    taken = accepted(accept_encoding)
    for coding, ending in ENCODINGS:
        if (coding in taken or '*' in taken) and os.path.isfile(path + ending):
            return path + ending, coding
    return path, None


def has_encoded_forms(path):
    return any(os.path.isfile(path + ending) for _, ending in ENCODINGS)


class StaticHostHandler(http.server.SimpleHTTPRequestHandler):
    # Keep-alive, as any static host offers.
    protocol_version = 'HTTP/1.1'

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, 'index.html')
        if not os.path.isfile(path) or not has_encoded_forms(path):
            return super().send_head()
        sent, coding = encoded_form(path, self.headers.get('Accept-Encoding'))
        body = open(sent, 'rb')
        self.send_response(200)
        self.send_header('Content-Type', mimetypes.guess_type(path)[0] or 'application/octet-stream')
        self.send_header('Content-Length', str(os.fstat(body.fileno()).st_size))
        # A cache between the host and the browser must keep one form for each coding.
        self.send_header('Vary', 'Accept-Encoding')
        if coding:
            self.send_header('Content-Encoding', coding)
        self.end_headers()
        return body



def main():
    if len(sys.argv) != 3:
        sys.exit('usage: static_host.py FOLDER PORT')
    folder, port = sys.argv[1], int(sys.argv[2])
    handler = functools.partial(StaticHostHandler, directory=folder)
    with http.server.ThreadingHTTPServer(('127.0.0.1', port), handler) as server:
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == '__main__':
    main()
