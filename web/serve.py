#!/usr/bin/env python3
"""Serves the built page: web/serve.py DIR [ADDRESS] [PORT] [--quiet].

Local only unless an address is named; port 0 picks a free one. The first line printed is the
page's address."""
import functools
import http.server
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".data": "application/octet-stream", ".js": "text/javascript"}

    def end_headers(self):
        # Always the files just built, never a stale copy.
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, fmt, *args):
        if "--quiet" not in sys.argv:
            super().log_message(fmt, *args)


def main():
    args = [a for a in sys.argv[1:] if a != "--quiet"]
    directory = args[0] if args else "build-web/dist"
    address = args[1] if len(args) > 1 and args[1] else "127.0.0.1"
    port = int(args[2]) if len(args) > 2 else 8000
    handler = functools.partial(Handler, directory=directory)
    with http.server.ThreadingHTTPServer((address, port), handler) as httpd:
        print(f"serving {directory} on http://{address}:{httpd.server_address[1]}/", flush=True)
        httpd.serve_forever()


if __name__ == "__main__":
    main()
