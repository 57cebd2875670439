"""General routes the network tests and the benchmark use.

    /echo                 200, JSON of the request as received
    /status/<code>        that status; ?body=... sets the body, ?header=Name:Value (repeatable)
                          adds reply headers in order; 3xx carry Location: /redirected
    /bytes/<n>            n pattern bytes with Content-Length (byte i is i % 251)
    /chunked/<n>          the same, chunked; ?size=<chunk size> (default 1000)
    /close/<n>            the same, no length: the body ends when the connection closes
    /text                 a short UTF-8 text
    /slow/<n>?delay=<ms>  headers and half the body, a pause, then the rest
    /hang                 reads the request and never answers
    /hang-body/<n>        headers announcing n bytes, then nothing
    /drip/<n>?every=<ms>&piece=<k>
                          headers announcing n bytes, then k bytes (default 1) every ms
                          (default 100); /drip/endless: endless chunks of k bytes instead
    /stream/<n>           n bytes as fast as possible (for the benchmark)
    /tls/resumed          JSON {"resumed": true|false}: whether this connection's TLS
                          handshake resumed an earlier session (false over plain HTTP)
    /tls/tickets?on=0|1   stops (0) or restarts (1) this listener's acceptance of session
                          tickets: a client resuming by ticket then gets a full handshake
"""

import ssl
import time

from app import Response, drip, json_response

TEXT = "Grüße aus Tesmora — ✓\n"


def pattern(n):
    block = bytes(i % 251 for i in range(251 * 64))
    whole, rest = divmod(n, len(block))
    return block * whole + block[:rest]


def size_of(request, prefix):
    try:
        return max(0, int(request.path[len(prefix):]))
    except ValueError:
        return 0


def register(app):
    @app.route("/echo")
    def echo(request):
        return json_response({
            "method": request.method,
            "path": request.path,
            "query": request.query,
            "headers": [[k, v] for k, v in request.headers],
            "body": request.body.decode("utf-8", "replace"),
        })

    @app.route("/tls/resumed")
    def tls_resumed(request):
        return json_response({"resumed": bool(getattr(request.handler.connection, "session_reused", False))})

    @app.route("/tls/tickets")
    def tls_tickets(request):
        context = getattr(request.handler.server, "tls_context", None)
        if context is None:
            return Response(400, "not a TLS listener\n", content_type="text/plain")
        if request.param("on") == "0":
            context.options |= ssl.OP_NO_TICKET
        else:
            context.options &= ~ssl.OP_NO_TICKET
        return json_response({"tickets": request.param("on") != "0"})

    @app.route("/status/", prefix=True)
    def status(request):
        code = size_of(request, "/status/") or 500
        headers = []
        for item in request.params.get("header", []):
            name, _, value = item.partition(":")
            headers.append((name, value))
        if 300 <= code < 400:
            headers.append(("Location", "/redirected"))
        body = request.param("body", '{"message": "status %d"}' % code)
        return Response(code, body, headers, content_type="application/json")

    @app.route("/bytes/", prefix=True)
    def fixed(request):
        return Response(200, pattern(size_of(request, "/bytes/")))

    @app.route("/chunked/", prefix=True)
    def chunked(request):
        body = pattern(size_of(request, "/chunked/"))
        size = max(1, int(request.param("size", "1000")))
        return Response(200, chunks=[body[i:i + size] for i in range(0, len(body), size)])

    @app.route("/close/", prefix=True)
    def close_delimited(request):
        return Response(200, pattern(size_of(request, "/close/")), close_delimited=True)

    @app.route("/text")
    def text(request):
        return Response(200, TEXT, content_type="text/plain; charset=utf-8")

    @app.route("/slow/", prefix=True)
    def slow(request):
        body = pattern(size_of(request, "/slow/"))
        delay = int(request.param("delay", "500")) / 1000.0
        handler = request.handler
        handler.send_response(200)
        handler.send_header("Content-Length", str(len(body)))
        handler.send_header("Connection", "close")
        handler.end_headers()
        half = len(body) // 2
        handler.wfile.write(body[:half])
        handler.wfile.flush()
        if app.stopping.wait(delay):
            return None
        handler.wfile.write(body[half:])
        return None

    @app.route("/hang")
    def hang(request):
        app.stopping.wait(120)
        return None

    @app.route("/hang-body/", prefix=True)
    def hang_body(request):
        handler = request.handler
        handler.send_response(200)
        handler.send_header("Content-Length", str(size_of(request, "/hang-body/")))
        handler.end_headers()
        handler.wfile.flush()
        app.stopping.wait(120)
        return None

    @app.route("/drip/", prefix=True)
    def dripping(request):
        endless = request.path == "/drip/endless"
        body = None if endless else pattern(size_of(request, "/drip/"))
        every = int(request.param("every", "100")) / 1000.0
        return drip(app, request, body, every, max(1, int(request.param("piece", "1"))))

    @app.route("/stream/", prefix=True)
    def stream(request):
        size = size_of(request, "/stream/")
        handler = request.handler
        handler.send_response(200)
        handler.send_header("Content-Type", "application/octet-stream")
        handler.send_header("Content-Length", str(size))
        handler.send_header("Connection", "close")
        handler.end_headers()
        block = pattern(1 << 20)
        view = memoryview(block)
        sent = 0
        while sent < size:
            n = min(len(block), size - sent)
            handler.wfile.write(view[:n])
            sent += n
        return None
