#!/usr/bin/env python3
"""Serves the page folder on 127.0.0.1 and prints its address: serve.py FOLDER [PORT]

A plain static server with the types a browser insists on (application/wasm for the module, the
manifest's own type); the page needs no special headers, as on any static host. PORT 0 (or none
given, with 8080 taken) takes a free one."""
import functools
import http.server
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".data": "application/octet-stream",
        ".webmanifest": "application/manifest+json",
        ".svg": "image/svg+xml",
        ".png": "image/png",
        ".html": "text/html; charset=utf-8",
    }

    def end_headers(self):
        # The offline worker keeps the files; the server's answers are always the newest.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, format, *args):
        pass


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    ports = [int(sys.argv[2])] if len(sys.argv) > 2 else [8080, 0]
    handler = functools.partial(Handler, directory=folder)
    for port in ports:
        try:
            server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
            break
        except OSError:
            if port == ports[-1]:
                raise
    print(f"Chilly Pops is served at http://127.0.0.1:{server.server_address[1]}/ (Ctrl+C stops it)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
