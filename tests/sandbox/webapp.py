#!/usr/bin/env python3
"""Recording web application for the tests (standard library only).

Listens on 127.0.0.1 with ports the kernel picks:
  http     plain HTTP
  https    HTTPS, TLS 1.0 to 1.3 as far as OpenSSL allows         (needs --cert/--key)
  https13  HTTPS, TLS 1.3 only                                     (needs --cert/--key)
  https12  HTTPS, at most TLS 1.2                                  (needs --cert/--key)
  mute     accepts connections and never reads or writes (hanging connects and handshakes)
  control  the control endpoint (plain HTTP, never recorded)
When every listener serves, "NAME PORT" lines are written to --ports-file (atomically).

Every request on http/https* is recorded exactly as received: method, raw target (path and
query), version, raw head bytes, header list, body bytes, and for TLS the server name (SNI) the
client sent, the versions its ClientHello offered and the negotiated version. Every TLS
connection is recorded too, also when its handshake fails.

Answers are scripted per path (the target up to "?"; an answer for the whole raw target wins;
"*" is the fallback; without one the answer is 404). A path holds a list of answers: each
request takes the first and removes it while more than one is left. An answer is a JSON object:
  status (200), reason, headers [[name, value], ...] in order, body (text) or body_b64 or
  body_file (a path, streamed), gzip (encode the body, add Content-Encoding: gzip),
  location (adds a Location header), delay_ms (before answering), silent (read the request,
  never answer, hold the connection until the client goes), interim (send "100 Continue" with
  a header "X-Interim: yes" first), drop_after (send the head with the full Content-Length,
  then that many body bytes, then close), trickle_ms + trickle_bytes (send the body in pieces
  with a pause before each), chunked (Transfer-Encoding: chunked), no_length (no
  Content-Length; the connection closes after the body), close (Connection: close).

Control endpoint (JSON in, JSON or "key base64" lines out):
  POST /answer   {"path": P, "answers": [A, ...]}   (or "answer": A)
  POST /script   {"answers": {P: A or [A, ...]}}     (the same as --script FILE)
  POST /reset    forget answers, requests and connections
  GET  /requests, /connections         "key b64value [b64value]" lines, "end" after each record
  GET  /requests.json, /connections.json
Requests are listed as they were read, connections in the order they were accepted.
"""

import argparse
import base64
import gzip
import json
import os
import signal
import socket
import socketserver
import ssl
import sys
import threading
import time
import warnings
from http.server import BaseHTTPRequestHandler, HTTPServer

TLS_NAMES = {0x0300: "SSLv3", 0x0301: "TLSv1", 0x0302: "TLSv1.1", 0x0303: "TLSv1.2", 0x0304: "TLSv1.3"}


class State:
    def __init__(self):
        self.lock = threading.Lock()
        self.answers = {}
        self.requests = []
        self.connections = []
        self.accepted = 0

    def accept(self):
        """The next number in the order connections were accepted, over all listeners."""
        with self.lock:
            self.accepted += 1
            return self.accepted

    def reset(self):
        with self.lock:
            self.answers.clear()
            self.requests.clear()
            self.connections.clear()

    def load_script(self, script):
        with self.lock:
            for path, answers in script.get("answers", {}).items():
                self.answers[path] = list(answers) if isinstance(answers, list) else [answers]

    def set_answers(self, path, answers):
        with self.lock:
            self.answers[path] = list(answers)

    def answer_for(self, target):
        path = target.split("?", 1)[0]
        with self.lock:
            for key in (target, path, "*"):
                queue = self.answers.get(key)
                if queue:
                    return queue.pop(0) if len(queue) > 1 else queue[0]
        return {"status": 404, "body": "no answer scripted for " + path + "\n"}

    def add_connection(self, record):
        with self.lock:
            record["id"] = len(self.connections) + 1
            self.connections.append(record)
        return record

    def add_request(self, record):
        with self.lock:
            record["id"] = len(self.requests) + 1
            self.requests.append(record)


STATE = State()


def parse_client_hello(data):
    """The offered versions and server name of a TLS ClientHello record, or None."""
    try:
        if len(data) < 9 or data[0] != 0x16 or data[5] != 0x01:
            return None
        end = 5 + int.from_bytes(data[3:5], "big")
        p = 9
        hello = {"legacy_version": TLS_NAMES.get(int.from_bytes(data[p:p + 2], "big"), "?"),
                 "versions": None, "sni": None}
        p += 2 + 32
        p += 1 + data[p]
        p += 2 + int.from_bytes(data[p:p + 2], "big")
        p += 1 + data[p]
        ext_end = min(end, p + 2 + int.from_bytes(data[p:p + 2], "big"))
        p += 2
        while p + 4 <= ext_end:
            kind = int.from_bytes(data[p:p + 2], "big")
            size = int.from_bytes(data[p + 2:p + 4], "big")
            body = data[p + 4:p + 4 + size]
            if kind == 0 and len(body) >= 5:
                name_len = int.from_bytes(body[3:5], "big")
                hello["sni"] = body[5:5 + name_len].decode("latin-1")
            elif kind == 43 and body:
                versions = []
                for i in range(1, 1 + body[0], 2):
                    v = int.from_bytes(body[i:i + 2], "big")
                    if v in TLS_NAMES:
                        versions.append(TLS_NAMES[v])
                hello["versions"] = versions
            p += 4 + size
        return hello
    except (IndexError, ValueError):
        return None


def peek_client_hello(sock, timeout=5.0):
    deadline = time.monotonic() + timeout
    data = b""
    want = 5
    while time.monotonic() < deadline:
        sock.settimeout(max(0.01, deadline - time.monotonic()))
        try:
            data = sock.recv(want, socket.MSG_PEEK)
        except (socket.timeout, OSError):
            return None
        if not data:
            return None
        if len(data) >= 5 and want == 5:
            if data[0] != 0x16:
                return None
            want = 5 + int.from_bytes(data[3:5], "big")
        if len(data) >= want:
            return parse_client_hello(data)
        time.sleep(0.005)
    return None


class TeeReader:
    """Wraps the request's input file and keeps a copy of what is read while capturing."""

    def __init__(self, raw):
        self.raw = raw
        self.copy = None

    def start(self):
        self.copy = bytearray()

    def stop(self):
        copy, self.copy = bytes(self.copy or b""), None
        return copy

    def readline(self, limit=-1):
        line = self.raw.readline(limit)
        if self.copy is not None:
            self.copy += line
        return line

    def read(self, n=-1):
        data = self.raw.read(n)
        if self.copy is not None:
            self.copy += data
        return data

    def __getattr__(self, name):
        return getattr(self.raw, name)


def b64(data):
    if isinstance(data, str):
        data = data.encode("utf-8", "surrogateescape")
    return base64.b64encode(data).decode("ascii")


class AppHandler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    connection_record = None

    def log_message(self, *args):
        pass

    def setup(self):
        super().setup()
        self.rfile = TeeReader(self.rfile)

    def handle_one_request(self):
        try:
            self.rfile.start()
            self.raw_requestline = self.rfile.readline(65537)
            if not self.raw_requestline:
                self.close_connection = True
                return
            if len(self.raw_requestline) > 65536:
                self.send_error(414)
                return
            if not self.parse_request():
                return
            head = self.rfile.stop()
            self.serve(head)
            self.wfile.flush()
        except (socket.timeout, ConnectionError, ssl.SSLError, OSError):
            self.close_connection = True

    def read_body(self):
        if "chunked" in self.headers.get("Transfer-Encoding", "").lower():
            body = bytearray()
            while True:
                size = int(self.rfile.readline().split(b";")[0].strip() or b"0", 16)
                if size == 0:
                    while self.rfile.readline() not in (b"\r\n", b"\n", b""):
                        pass
                    return bytes(body)
                body += self.rfile.read(size)
                self.rfile.readline()
        length = int(self.headers.get("Content-Length", "0") or "0")
        return self.rfile.read(length) if length > 0 else b""

    def serve(self, head):
        body = self.read_body()
        conn = self.connection_record or {}
        STATE.add_request({
            "connection": conn.get("id", 0),
            "listener": conn.get("listener", ""),
            "sni": conn.get("sni"),
            "tls_version": conn.get("version"),
            "method": self.command,
            "target": self.path,
            "version": self.request_version,
            "head": head,
            "headers": list(self.headers.items()),
            "body": body,
            "time": time.time(),
        })
        self.answer(STATE.answer_for(self.path))

    def send_raw(self, data):
        self.wfile.write(data)

    def answer(self, a):
        if a.get("delay_ms"):
            time.sleep(a["delay_ms"] / 1000.0)
        if a.get("silent"):
            self.close_connection = True
            self.connection.settimeout(None)
            try:
                while self.connection.recv(65536):
                    pass
            except OSError:
                pass
            return
        if a.get("interim"):
            self.send_raw(b"HTTP/1.1 100 Continue\r\nX-Interim: yes\r\n\r\n")
        body_file = a.get("body_file")
        if body_file:
            length = os.path.getsize(body_file)
            body = None
        else:
            if "body_b64" in a:
                body = base64.b64decode(a["body_b64"])
            else:
                body = a.get("body", "").encode("utf-8")
            if a.get("gzip"):
                body = gzip.compress(body)
            length = len(body)
        status = int(a.get("status", 200))
        reason = a.get("reason", self.responses.get(status, ("Answer",))[0])
        lines = ["HTTP/1.1 %d %s" % (status, reason)]
        lines += ["%s: %s" % (k, v) for k, v in a.get("headers", [])]
        if a.get("gzip"):
            lines.append("Content-Encoding: gzip")
        if a.get("location"):
            lines.append("Location: " + a["location"])
        chunked = bool(a.get("chunked"))
        if chunked:
            lines.append("Transfer-Encoding: chunked")
        elif not a.get("no_length"):
            lines.append("Content-Length: %d" % length)
        if a.get("close") or a.get("no_length") or "drop_after" in a:
            lines.append("Connection: close")
            self.close_connection = True
        self.send_raw(("\r\n".join(lines) + "\r\n\r\n").encode("latin-1"))
        if self.command == "HEAD":
            return
        if body is None:
            self.send_file(body_file, a)
            return
        if "drop_after" in a:
            self.send_raw(body[:int(a["drop_after"])])
            self.wfile.flush()
            time.sleep(0.05)
            self.close_connection = True
            try:
                self.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            return
        step = int(a.get("trickle_bytes", 0)) or len(body) or 1
        pause = a.get("trickle_ms", 0) / 1000.0
        for i in range(0, len(body), step):
            if pause:
                time.sleep(pause)
            piece = body[i:i + step]
            self.send_raw(b"%x\r\n%s\r\n" % (len(piece), piece) if chunked else piece)
        if chunked:
            self.send_raw(b"0\r\n\r\n")

    def send_file(self, path, a):
        with open(path, "rb") as f:
            if not isinstance(self.connection, ssl.SSLSocket):
                self.connection.sendfile(f)
                return
            while True:
                piece = f.read(1 << 18)
                if not piece:
                    break
                self.send_raw(piece)


class AcceptOrder:
    """Stamps each connection with its place in the order of acceptance, before its thread starts."""

    def process_request(self, request, client_address):
        self.accepted[request] = STATE.accept()
        super().process_request(request, client_address)

    def accept_number(self, request):
        return self.accepted.pop(request, 0)


class Listener(AcceptOrder, socketserver.ThreadingMixIn, HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, name, context=None):
        self.name = name
        self.context = context
        self.accepted = {}
        super().__init__(("127.0.0.1", 0), AppHandler)

    def finish_request(self, request, client_address):
        record = {"listener": self.name, "tls": self.context is not None, "peer": client_address[1],
                  "hello": None, "sni": None, "version": None, "cipher": None, "error": None,
                  "accepted": self.accept_number(request)}
        if self.context is not None:
            record["hello"] = peek_client_hello(request)
            try:
                request = self.context.wrap_socket(request, server_side=True,
                                                   do_handshake_on_connect=False)
                request.settimeout(10)
                request.do_handshake()
            except (ssl.SSLError, OSError) as e:
                record["error"] = str(e)
                record["sni"] = getattr(request, "zovk_sni", None)
                STATE.add_connection(record)
                request.close()
                return
            record["sni"] = getattr(request, "zovk_sni", None)
            record["version"] = request.version()
            record["cipher"] = (request.cipher() or (None,))[0]
            request.settimeout(None)
        STATE.add_connection(record)
        handler = type("Handler", (AppHandler,), {"connection_record": record})
        handler(request, client_address, self)

    def handle_error(self, request, client_address):
        pass


class MuteListener(AcceptOrder, socketserver.ThreadingMixIn, socketserver.TCPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self):
        self.name = "mute"
        self.accepted = {}
        super().__init__(("127.0.0.1", 0), socketserver.BaseRequestHandler)

    def finish_request(self, request, client_address):
        STATE.add_connection({"listener": "mute", "tls": False, "peer": client_address[1],
                              "hello": None, "sni": None, "version": None, "cipher": None,
                              "error": None, "accepted": self.accept_number(request)})
        try:
            while True:
                time.sleep(0.5)
                request.setblocking(False)
                try:
                    if request.recv(1, socket.MSG_PEEK) == b"":
                        return
                except BlockingIOError:
                    pass
        except OSError:
            return

    def handle_error(self, request, client_address):
        pass


def record_lines(records):
    out = []
    for r in records:
        for key, value in r.items():
            if key == "headers":
                for name, v in value:
                    out.append("header %s %s" % (b64(name), b64(v)))
            elif key == "hello":
                hello = value or {}
                out.append("hello_legacy %s" % b64(hello.get("legacy_version") or ""))
                out.append("hello_versions %s" % b64(",".join(hello.get("versions") or [])))
                out.append("hello_has_versions %s" % b64("1" if hello.get("versions") is not None else "0"))
                out.append("hello_sni %s" % b64(hello.get("sni") or ""))
                out.append("hello_seen %s" % b64("1" if value else "0"))
            elif value is None:
                out.append("%s " % key)
            elif isinstance(value, bool):
                out.append("%s %s" % (key, b64("1" if value else "0")))
            else:
                out.append("%s %s" % (key, b64(value if isinstance(value, (bytes, str)) else str(value))))
        out.append("end")
    return ("\n".join(out) + "\n").encode("ascii") if out else b""


def record_json(records):
    def plain(r):
        r = dict(r)
        for key in ("head", "body"):
            if key in r:
                r[key + "_b64"] = b64(r.pop(key))
                r[key] = base64.b64decode(r[key + "_b64"]).decode("utf-8", "replace")
        return r
    return json.dumps([plain(r) for r in records], indent=1).encode("utf-8")


class ControlHandler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, status, body=b"", content_type="text/plain"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        with STATE.lock:
            requests = list(STATE.requests)
            # Threads write their records when they are done, in any order: list by acceptance.
            connections = sorted((dict(c) for c in STATE.connections), key=lambda c: c.get("accepted", 0))
        routes = {
            "/requests": lambda: record_lines(requests),
            "/connections": lambda: record_lines(connections),
            "/requests.json": lambda: record_json(requests),
            "/connections.json": lambda: record_json(connections),
            "/ping": lambda: b"ok\n",
        }
        if self.path not in routes:
            self.reply(404, b"unknown\n")
            return
        self.reply(200, routes[self.path]())

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0") or "0")
        data = self.rfile.read(length) if length else b""
        try:
            doc = json.loads(data or b"{}")
            if self.path == "/answer":
                answers = doc["answers"] if "answers" in doc else [doc["answer"]]
                STATE.set_answers(doc["path"], answers)
            elif self.path == "/script":
                STATE.load_script(doc)
            elif self.path == "/reset":
                STATE.reset()
            else:
                self.reply(404, b"unknown\n")
                return
        except (ValueError, KeyError, TypeError) as e:
            self.reply(400, ("bad control request: %s\n" % e).encode())
            return
        self.reply(200, b"ok\n")


class ControlServer(socketserver.ThreadingMixIn, HTTPServer):
    daemon_threads = True

    def __init__(self):
        super().__init__(("127.0.0.1", 0), ControlHandler)


def tls_context(cert, key, minimum, maximum):
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", DeprecationWarning)
        ctx.minimum_version = minimum
        ctx.maximum_version = maximum
    ctx.load_cert_chain(cert, key)

    def remember_name(sock, name, _ctx):
        sock.zovk_sni = name
    ctx.sni_callback = remember_name
    return ctx


def main():
    parser = argparse.ArgumentParser(description="recording web application for tests")
    parser.add_argument("--ports-file", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--script", help="JSON file with answers to start with")
    args = parser.parse_args()
    parent = os.getppid()

    if args.script:
        with open(args.script, "rb") as f:
            STATE.load_script(json.load(f))

    servers = [Listener("http")]
    if args.cert and args.key:
        v = ssl.TLSVersion
        servers.append(Listener("https", tls_context(args.cert, args.key, v.TLSv1, v.MAXIMUM_SUPPORTED)))
        servers.append(Listener("https13", tls_context(args.cert, args.key, v.TLSv1_3, v.TLSv1_3)))
        servers.append(Listener("https12", tls_context(args.cert, args.key, v.TLSv1, v.TLSv1_2)))
    servers.append(MuteListener())
    control = ControlServer()
    for s in servers + [control]:
        threading.Thread(target=s.serve_forever, daemon=True).start()

    lines = ["%s %d" % (s.name, s.server_address[1]) for s in servers]
    lines.append("control %d" % control.server_address[1])
    tmp = args.ports_file + ".tmp"
    with open(tmp, "w") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(tmp, args.ports_file)

    done = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: done.set())
    signal.signal(signal.SIGINT, lambda *_: done.set())
    # Leave with the process that started us, so a crashed test leaves nothing behind.
    while not done.wait(0.5):
        if os.getppid() != parent:
            break
    os._exit(0)


if __name__ == "__main__":
    sys.exit(main())
