#!/usr/bin/env python3
"""Serves a folder (the browser's build) on the loopback interface and
records what the page reports under /report/: each event a line of the
events file (kind, time since the server started, what came with it), each
frame a PNG in the frames folder. For the tests of the page in headless
Chromium; any static host serves the build for viewers.

Usage: server.py FOLDER EVENTS_FILE FRAMES_FOLDER PORT_FILE
(the port the server took is written to PORT_FILE once it listens)."""

import base64
import functools
import http.server
import os
import sys
import threading
import time
import urllib.parse


def make_handler(folder, events, frames, lock, started):
    class Handler(http.server.SimpleHTTPRequestHandler):
        def __init__(self, *args, **kwargs):
            super().__init__(*args, directory=folder, **kwargs)

        # WebAssembly is compiled as it streams in only with its own type.
        extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map, **{".wasm": "application/wasm"})

        def log_message(self, *args):
            pass

        def do_POST(self):
            url = urllib.parse.urlparse(self.path)
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length) if length else b""
            if not url.path.startswith("/report/"):
                self.send_error(404)
                return
            kind = url.path[len("/report/"):]
            query = urllib.parse.parse_qs(url.query)
            detail = body.decode("utf-8", "replace")
            if kind == "frame":
                index = int(query["index"][0])
                prefix = "data:image/png;base64,"
                if detail.startswith(prefix):
                    with open(os.path.join(frames, "frame_%06d.png" % index), "wb") as out:
                        out.write(base64.b64decode(detail[len(prefix):]))
                detail = "time=" + query["time"][0]
            elif query:
                detail = " ".join("%s=%s" % (k, v[0]) for k, v in sorted(query.items())) + (" " + detail if detail else "")
            with lock:
                with open(events, "a") as out:
                    out.write("%s %.3f %s\n" % (kind, time.monotonic() - started, detail.replace("\n", " ")))
            self.send_response(204)
            self.end_headers()

    return Handler


def main():
    folder, events, frames, port_file = sys.argv[1:5]
    os.makedirs(frames, exist_ok=True)
    open(events, "w").close()
    handler = make_handler(os.path.abspath(folder), events, frames, threading.Lock(), time.monotonic())
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    with open(port_file + ".partial", "w") as out:
        out.write(str(server.server_address[1]))
    os.rename(port_file + ".partial", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
