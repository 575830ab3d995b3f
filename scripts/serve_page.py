"""Serves the built page on 127.0.0.1 for trying it: each file with its media type, gzip-
compressed when the browser takes it (compressed once, again only when the file changed),
and marked to be checked again on each visit, so that a new build and its service worker
are seen at once. Usage: python3 serve_page.py SITE PORT"""

import gzip
import http.server
import os
import sys

TYPES = {".html": "text/html; charset=utf-8", ".js": "text/javascript", ".css": "text/css",
         ".wasm": "application/wasm", ".webmanifest": "application/manifest+json", ".svg": "image/svg+xml",
         ".png": "image/png", ".json": "application/json"}
# Already compressed: gzip would only cost time.
STORED = {".png"}


class PageHandler(http.server.BaseHTTPRequestHandler):
    site = "."
    compressed = {}  # path -> (modified, size, bytes)

    def do_GET(self):
        self.answer(with_body=True)

    def do_HEAD(self):
        self.answer(with_body=False)

    def answer(self, with_body):
        name = self.path.split("?", 1)[0].split("#", 1)[0].lstrip("/") or "index.html"
        path = os.path.realpath(os.path.join(self.site, name))
        if os.path.dirname(path) != self.site or not os.path.isfile(path):
            self.send_error(404)
            return
        extension = os.path.splitext(path)[1]
        with open(path, "rb") as f:
            body = f.read()
        encoding = None
        if extension not in STORED and "gzip" in self.headers.get("Accept-Encoding", ""):
            status = os.stat(path)
            known = self.compressed.get(path)
            if not known or known[:2] != (status.st_mtime_ns, status.st_size):
                known = (status.st_mtime_ns, status.st_size, gzip.compress(body, 9))
                self.compressed[path] = known
            body, encoding = known[2], "gzip"
        self.send_response(200)
        self.send_header("Content-Type", TYPES.get(extension, "application/octet-stream"))
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-cache")
        self.send_header("Vary", "Accept-Encoding")
        if encoding:
            self.send_header("Content-Encoding", encoding)
        self.end_headers()
        if with_body:
            self.wfile.write(body)


def main(site, port):
    PageHandler.site = os.path.realpath(site)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), PageHandler)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: serve_page.py SITE PORT")
    main(sys.argv[1], int(sys.argv[2]))
