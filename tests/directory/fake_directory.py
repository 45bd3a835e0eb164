#!/usr/bin/env python3
"""A small station directory on loopback for the tests.

    fake_directory.py [--stream URL]

Listens on 127.0.0.1 on a free port and prints "PORT <n>" once it serves.
Endpoints, as the public directory has them:
  /json/servers                 the server list: a dead server and this one
  /json/stations/search?...     name/tag filters (substring, case ignored),
                                order, reverse, limit, offset
  /json/url/<uuid>              the click counter
and for the tests:
  /_log                         every request so far: path and user agent

Searches with these names misbehave on purpose: "slow" (answers after
3 seconds), "error500" (HTTP 500), "badjson" (a cut-off answer), "huge"
(a 20 MB answer), "hostile" (stream addresses and names that must never
reach a list file or the player).

The stations: "Kestrova Jazz Local" (the most voted; its address is the one
given with --stream, the tests' local station), 229 more jazz stations whose
addresses lead nowhere, and 20 rock stations.
"""
import argparse
import json
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

LOG = []
LOG_LOCK = threading.Lock()


def stations(stream):
    out = [{"stationuuid": "local-jazz", "name": "Kestrova Jazz Local", "url": stream, "url_resolved": stream,
            "country": "Testland", "countrycode": "TL", "language": "english", "tags": "jazz,local",
            "codec": "MP3", "bitrate": 128, "votes": 100000, "clickcount": 5000, "hls": 0, "lastcheckok": 1}]
    for i in range(1, 230):
        out.append({"stationuuid": "jazz-%03d" % i, "name": "Jazz Radio %03d" % i,
                    "url": "http://127.0.0.1:9/jazz-%03d.mp3" % i, "url_resolved": "",
                    "country": "Testland", "countrycode": "TL", "language": "english", "tags": "jazz,smooth jazz",
                    "codec": "AAC" if i % 2 else "MP3", "bitrate": str(64 + i % 4 * 32), "votes": 1000 - i,
                    "clickcount": i, "hls": 0, "lastcheckok": 1})
    for i in range(1, 21):
        out.append({"stationuuid": "rock-%02d" % i, "name": "Rock Radio %02d" % i,
                    "url": "http://127.0.0.1:9/rock-%02d.mp3" % i, "country": "Testland", "countrycode": "TL",
                    "tags": "rock", "codec": "MP3", "bitrate": 192, "votes": 500 - i, "clickcount": i})
    return out


def hostile(stream):
    return [
        {"stationuuid": "h1", "name": "Script", "url": "javascript:alert(1)", "url_resolved": "javascript:alert(1)"},
        {"stationuuid": "h2", "name": "Local file", "url": "file:///etc/passwd"},
        {"stationuuid": "h3", "name": "Bad resolved", "url": "ftp://127.0.0.1/x", "url_resolved": "file:///etc/shadow"},
        {"stationuuid": "h4", "name": "Semi;colon\r\nLine break\u0007 Station", "url": stream},
        {"stationuuid": "h5", "name": "Split", "url": "http://127.0.0.1:9/a;b.mp3"},
    ]


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_json(self, body, status=200):
        data = body if isinstance(body, bytes) else json.dumps(body).encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        parsed = urllib.parse.urlsplit(self.path)
        query = {k: v[-1] for k, v in urllib.parse.parse_qs(parsed.query, keep_blank_values=True).items()}
        if parsed.path != "/_log":
            with LOG_LOCK:
                LOG.append({"path": self.path, "agent": self.headers.get("User-Agent", "")})
        srv = self.server
        if parsed.path == "/_log":
            with LOG_LOCK:
                return self.send_json(list(LOG))
        if parsed.path == "/json/servers":
            return self.send_json([{"name": "127.0.0.1:9"}, {"name": "127.0.0.1:%d" % srv.server_port}])
        if parsed.path.startswith("/json/url/"):
            return self.send_json({"ok": True, "message": "retrieved station url"})
        if parsed.path != "/json/stations/search":
            return self.send_json({"error": "not found"}, 404)

        name = query.get("name", "").lower()
        if name == "slow":
            time.sleep(3)
            return self.send_json([])
        if name == "error500":
            return self.send_json(b"Internal Server Error", 500)
        if name == "badjson":
            return self.send_json(b'[{"name": "Cut off", "url": "http://127.0.0.1:9/x"')
        if name == "huge":
            record = json.dumps({"name": "Huge", "url": "http://127.0.0.1:9/h", "tags": "x" * 1000}).encode()
            count = 20 * 1024 * 1024 // (len(record) + 1) + 1
            body = b"[" + b",".join([record] * count) + b"]"
            return self.send_json(body)
        if name == "hostile":
            return self.send_json(hostile(srv.stream))

        tag = query.get("tag", "").lower()
        found = [s for s in srv.stations
                 if name in s["name"].lower() and tag in s.get("tags", "").lower()]
        order = query.get("order", "votes")
        key = {"votes": lambda s: s["votes"], "clickcount": lambda s: s["clickcount"],
               "name": lambda s: s["name"].lower(), "bitrate": lambda s: int(s["bitrate"])}.get(order)
        if key:
            found.sort(key=key, reverse=query.get("reverse") == "true")
        offset = int(query.get("offset", "0") or 0)
        limit = int(query.get("limit", "100000") or 100000)
        return self.send_json(found[offset:offset + limit])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--stream", default="http://127.0.0.1:9/local.mp3")
    args = ap.parse_args()
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.stream = args.stream
    server.stations = stations(args.stream)
    print("PORT %d" % server.server_port, flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
