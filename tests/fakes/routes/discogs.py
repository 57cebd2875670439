"""Stand-in for the Discogs database search and its picture server.

    /database/search          the search; a wrong token gets 401 {"message": ...}; the
                              answer is picked by q (ANSWERS, RAW below; "slow" gives the
                              empty list after SLOW_SECONDS, "hang" nothing, "many-empty"
                              far more results than a page), default "two"
    /discogs/picture/ok/<n>            200, a small PNG
    /discogs/picture/missing/<n>       404
    /discogs/picture/flaky/<k>/<n>     500 the first k times this path is asked, then 200
    /discogs/picture/redirect/<n>      302 to /discogs/picture/ok/<n>
    /discogs/picture/empty/<n>         200 with an empty body
    /discogs/picture/page/<n>          200 with a web page (a rate-limit page in place of a picture)
    /discogs/picture/hang/<n>          never answers
    /discogs/latency?ms=<ms>           every later request of these routes waits ms first

Answers live in tests/data/discogs/*.json; "{base}" in them becomes the scheme, host and
port the request came to, so that picture addresses point back at this listener.
"""

import json
import os
import threading

from app import Response, json_response
from routes.pictures import png

TOKEN = "TestTokenOfTheDiscogsStandInAbcdefghijKL"
DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "discogs")

# q -> the answer file (status 200), or a (status, body, headers) reply, or a behaviour.
ANSWERS = {
    "two": "results-2.json",
    "twentyfive": "results-25.json",
    "empty": "results-empty.json",
    "nulls": "results-nulls.json",
    "missing": "results-missing-keys.json",
    "no-results": "no-results.json",
    "truncated": "truncated.json",
    "hostile": "results-hostile.json",
}
RAW = {
    "status-404": (404, '{"message": "The requested resource was not found."}', []),
    "status-401": (401, '{"message": "You are making requests too quickly."}', []),
    "status-429": (429, '{"message": "You are making requests too quickly."}', [("Retry-After", "60")]),
    "status-500": (500, "<html><body><h1>500 Internal Server Error</h1></body></html>", []),
    "html-lower": (200, "<!DOCTYPE html><html><body>Portal</body></html>", []),
    "html-upper": (200, "<HTML><BODY>PORTAL</BODY></HTML>", []),
    "empty-body": (200, "", []),
    "not-json": (200, "results: none today", []),
    # Just under the client's 5 MiB answer limit: 1 747 600 empty results.
    "many-empty": (200, '{"results":[' + ",".join(["{}"] * 1747600) + "]}", []),
    # Just over it: no search answer is this large.
    "too-large": (200, '{"results":[],"pad":"' + "x" * (5 * 1024 * 1024) + '"}', []),
}
SLOW_SECONDS = 1.5

_state = {"latency": 0.0, "asked": {}}
_lock = threading.Lock()


def base_of(request):
    scheme = "https" if getattr(request.handler.server, "tls_context", None) else "http"
    return "%s://%s" % (scheme, request.header("Host", "127.0.0.1"))


def answer_file(request, name):
    with open(os.path.join(DATA, name), encoding="utf-8") as f:
        text = f.read()
    return Response(200, text.replace("{base}", base_of(request)), content_type="application/json")


def register(app):
    def wait_latency():
        with _lock:
            latency = _state["latency"]
        if latency > 0:
            app.stopping.wait(latency)

    @app.route("/discogs/latency")
    def latency(request):
        with _lock:
            _state["latency"] = max(0.0, float(request.param("ms", "0")) / 1000.0)
        return json_response({"latency_ms": _state["latency"] * 1000})

    @app.route("/database/search")
    def search(request):
        wait_latency()
        if request.param("token") != TOKEN:
            return json_response({"message": "  Invalid consumer token.  "}, status=401)
        q = request.param("q", "")
        if q == "hang":
            app.stopping.wait(120)
            return None
        if q == "slow":
            if app.stopping.wait(SLOW_SECONDS):
                return None
            return answer_file(request, ANSWERS["empty"])
        if q in RAW:
            status, body, headers = RAW[q]
            kind = "text/html" if "<" in body else "application/json"
            return Response(status, body, headers, content_type=kind)
        return answer_file(request, ANSWERS.get(q, ANSWERS["two"]))

    @app.route("/discogs/picture/", prefix=True)
    def picture(request):
        wait_latency()
        parts = request.path[len("/discogs/picture/"):].split("/")
        kind = parts[0]
        if kind == "ok":
            return Response(200, png(8, 8, b"\x33\x66\xcc"), content_type="image/jpeg")
        if kind == "missing":
            return Response(404, "no such picture", content_type="text/plain")
        if kind == "flaky" and len(parts) >= 2:
            with _lock:
                asked = _state["asked"].get(request.path, 0)
                _state["asked"][request.path] = asked + 1
            if asked < int(parts[1]):
                return Response(500, "<html>busy</html>", content_type="text/html")
            return Response(200, png(8, 8, b"\xcc\x66\x33"), content_type="image/jpeg")
        if kind == "redirect":
            return Response(302, b"", [("Location", "/discogs/picture/ok/" + "/".join(parts[1:]))])
        if kind == "empty":
            return Response(200, b"", content_type="image/jpeg")
        if kind == "page":
            return Response(200, b"<!DOCTYPE html><html><body>Slow down</body></html>", content_type="text/html")
        if kind == "hang":
            app.stopping.wait(120)
            return None
        return Response(404, "no such picture kind", content_type="text/plain")
