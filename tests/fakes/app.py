"""A small framework for local stand-ins of online services.

Routes are registered on an App by modules under routes/ (each has register(app)).
A handler gets a Request and returns a Response, or writes the reply itself through
request.handler (for streaming, slow or hanging replies) and returns None.
"""

import base64
import http.client
import json
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler


class Request:
    def __init__(self, handler, method, path, query, headers, body):
        self.handler = handler      # the BaseHTTPRequestHandler, for raw replies
        self.method = method
        self.path = path            # without the query
        self.query = query          # raw query text, as sent
        self.params = urllib.parse.parse_qs(query, keep_blank_values=True)
        self.headers = headers      # [(name, value)] in arrival order, duplicates kept
        self.body = body

    def param(self, name, default=None):
        values = self.params.get(name)
        return values[0] if values else default

    def header(self, name, default=None):
        for key, value in self.headers:
            if key.lower() == name.lower():
                return value
        return default

    def record(self):
        return {
            "method": self.method,
            "path": self.path,
            "query": self.query,
            "headers": [[k, v] for k, v in self.headers],
            "body": base64.b64encode(self.body or b"").decode("ascii"),
            "time": time.time(),
        }


class Response:
    def __init__(self, status=200, body=b"", headers=None, content_type="application/octet-stream",
                 chunks=None, close_delimited=False):
        self.status = status
        self.body = body.encode("utf-8") if isinstance(body, str) else body
        self.headers = list(headers or [])
        self.content_type = content_type
        self.chunks = chunks                    # a list of bytes: sent with chunked coding
        self.close_delimited = close_delimited  # no length: the body ends when the connection closes


def json_response(value, status=200, headers=None):
    return Response(status, json.dumps(value), headers, content_type="application/json")


# No reply drips on for longer than this, whatever a test asked for.
DRIP_LIMIT = 60


def drip(app, request, body, every, piece=1, content_type="application/octet-stream"):
    """Answers 200 at once, then trickles: piece bytes of body every `every` seconds, as a
    peer on a line that all but stalls. With body None, endless chunks of piece bytes
    instead, until the client goes away (or DRIP_LIMIT seconds pass)."""
    handler = request.handler
    handler.send_response(200)
    handler.send_header("Content-Type", content_type)
    if body is None:
        handler.send_header("Transfer-Encoding", "chunked")
    else:
        handler.send_header("Content-Length", str(len(body)))
    handler.send_header("Connection", "close")
    handler.end_headers()
    handler.wfile.flush()
    deadline = time.monotonic() + DRIP_LIMIT
    sent = 0
    try:
        while (body is None or sent < len(body)) and time.monotonic() < deadline:
            if app.stopping.wait(every):
                break
            if body is None:
                handler.wfile.write(b"%x\r\n%s\r\n" % (piece, b"x" * piece))
            else:
                handler.wfile.write(body[sent:sent + piece])
            sent += piece
    except OSError:
        pass  # the client gave up: what the tests expect
    handler.close_connection = True


class App:
    def __init__(self, log_path):
        self.routes = []            # (methods or None, path, prefix, handler)
        self.stopping = threading.Event()
        self._log = open(log_path, "a", encoding="utf-8") if log_path else None
        self._log_lock = threading.Lock()
        self.recorded = []

    def route(self, path, methods=None, prefix=False, early=False):
        """Decorator: handler for path (or every path below it when prefix is true).

        An early handler runs before the body is read: request.body is None and the
        handler reads request.length bytes from request.handler.rfile itself (or stops
        part-way, to cut a sender off in the middle of its body)."""
        def register(handler):
            handler.early = early
            self.routes.append((methods, path, prefix, handler))
            return handler
        return register

    def find(self, method, path):
        for methods, route, prefix, handler in self.routes:
            if methods and method not in methods and not (method == "HEAD" and "GET" in methods):
                continue
            if path == route or (prefix and path.startswith(route)):
                return handler
        return None

    def record(self, request):
        entry = request.record()
        with self._log_lock:
            self.recorded.append(entry)
            if self._log:
                self._log.write(json.dumps(entry) + "\n")
                self._log.flush()


class HeaderBlock(http.client.HTTPMessage):
    """A request's header block, read as the headers it is.

    http.server hands the block to the email parser, which, for a multipart Content-Type,
    compiles a pattern for the boundary to find the parts of a body it is never given: a
    quarter of a millisecond for every multipart request with a new boundary, spent by the
    stand-in alone (a client's time measured against it would carry it). Seen as a single
    part, the block is parsed as plain headers; routes read the body themselves."""

    def get_content_maintype(self):
        return "text"


def make_handler(app):
    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"
        MessageClass = HeaderBlock
        # A reply's head and body go out as two writes (two TLS records): without this the
        # body would wait for the client's acknowledgement of the head.
        disable_nagle_algorithm = True

        def log_message(self, fmt, *args):  # quiet: the tests read the record instead
            pass

        def handle_one_request(self):
            try:
                super().handle_one_request()
            except (ConnectionError, TimeoutError, OSError):
                self.close_connection = True

        def _serve(self):
            target = urllib.parse.urlsplit(self.path)
            length = int(self.headers.get("Content-Length") or 0)
            early = app.find(self.command, target.path)
            if early is not None and getattr(early, "early", False):
                request = Request(self, self.command, target.path, target.query, list(self.headers.items()), None)
                request.length = length
                response = early(request)
                if response is not None:
                    self._write(request, response)
                self.close_connection = True
                return
            body = self.rfile.read(length) if length > 0 else b""
            request = Request(self, self.command, target.path, target.query, list(self.headers.items()), body)
            if target.path == "/__requests":
                self._write(request, json_response(app.recorded))
                return
            app.record(request)
            handler = app.find(self.command, target.path)
            if handler is None:
                self._write(request, Response(404, "no such route\n", content_type="text/plain"))
                return
            response = handler(request)
            if response is not None:
                self._write(request, response)
            self.close_connection = True

        def _write(self, request, response):
            self.send_response(response.status)
            self.send_header("Content-Type", response.content_type)
            for name, value in response.headers:
                self.send_header(name, value)
            no_body = request.method == "HEAD" or response.status in (204, 304)
            if response.chunks is not None:
                self.send_header("Transfer-Encoding", "chunked")
            elif request.method == "HEAD" or (not response.close_delimited and not no_body):
                self.send_header("Content-Length", str(len(response.body)))
            self.send_header("Connection", "close")
            self.end_headers()
            if not no_body:
                if response.chunks is not None:
                    for chunk in response.chunks:
                        if chunk:
                            self.wfile.write(b"%x\r\n%s\r\n" % (len(chunk), chunk))
                    self.wfile.write(b"0\r\n\r\n")
                else:
                    self.wfile.write(response.body)
            self.wfile.flush()
            self.close_connection = True

        do_GET = do_POST = do_HEAD = do_PUT = do_PATCH = do_DELETE = do_OPTIONS = _serve

    return Handler
