"""Google Drive (REST API version 3), for the Drive client's tests and benchmark.

Items {id, name, mimeType, parents, content, trashed, modifiedTime} live in memory in
creation order. Every route but the control ones needs a live Bearer token: one issued by
the Google stand-in (google.py, loaded in the same server) or one a test registered; an
unknown or expired token gets 401.

    GET  /drive/v3/files                   q: clauses joined by " and ": mimeType='…',
                                           name='…' (with \\' and \\\\), trashed=false,
                                           '<id>' in parents; anything else is 400.
                                           Without q: every item not trashed.
    POST /drive/v3/files                   JSON metadata: creates the item (a folder)
    GET  /drive/v3/files/<id>?alt=media    the content; 404 for an unknown id
    POST /upload/drive/v3/files?uploadType=multipart
                                           multipart/related with the header's boundary:
                                           metadata, then the content; answers "id",
                                           "name" and "modifiedTime"
    POST /upload/drive/v3/files/<id>?uploadType=media
                                           with "X-HTTP-Method-Override: PATCH": replaces
                                           the content; 404 for an unknown id
    POST /batch/drive/v3                   multipart/mixed of inner requests, each run as
                                           above; answered with a "batch_…" boundary

Control (tests only):
    POST /__drive/control   JSON, each key optional:
        "reset": true                       no items, no rules, no registered tokens
        "tokens": ["tok", ...]              Bearer tokens accepted besides the issued ones
        "expire": true                      every token registered or issued so far expires
                                            (before this call's "tokens" are registered)
        "seed": [{"id", "name", "mimeType", "parents", "content", "trashed"}, ...]
        "fail": [{"path": "/drive/v3/files", "method": "GET", "query": "substring",
                  "count": 1, "status": 500, "body": "text"}, ...]
                                            the next `count` matching requests get that
                                            status (200 when absent) with that body (after
                                            "pad" spaces, none when absent), or with
                                            "hang_up": true their connection closed
                                            unanswered, or with "announce": n a 200 whose
                                            headers announce n bytes, and no body
        "drop_upload": true                 the next upload is cut off half-way through its body
        "drop_download": true               the next download stops half-way through its body
        "slow_download": 0.5                downloads send their body in 4 pieces this far apart
        "drip": {"every": 0.1, "endless": false}
                                            the next download sends its body one byte this far
                                            apart (endless: one-byte chunks without end)
        "offline": true                     until set false again, every Drive request (not the
                                            control ones) has its connection closed unanswered
        "batch": {"reverse": true, "error": [i], "nonjson": [i], "braceless": [i],
                  "content_id": {"i": "text, or null for none"}}
                                            the next batch answer so altered (i: answer part)
    GET  /__drive/tree      every item (content as base64)
"""

import base64
import itertools
import json
import re
import threading
import time
import urllib.parse

from app import Response, drip, json_response
from routes.google import ISSUED

FOLDER = "application/vnd.google-apps.folder"


class Drive:
    def __init__(self):
        self.lock = threading.Lock()
        self.reset()

    def reset(self):
        self.items = []
        self.by_name = {}       # name -> its items, in creation order: a search by name scans only those
        self.tokens = {}        # registered token -> expired
        self.rules = []
        self.once = {}
        self.slow = 0
        self.offline = False
        self.counter = itertools.count(1)

    def new_id(self):
        return "id%04d" % next(self.counter)

    def find(self, item_id):
        for item in self.items:
            if item["id"] == item_id:
                return item
        return None

    def add(self, name, mime, parents, content=b"", trashed=False, item_id=None):
        item = {"id": item_id or self.new_id(), "name": name, "mimeType": mime,
                "parents": list(parents) if parents else ["root"], "content": content,
                "trashed": trashed, "modifiedTime": time.strftime("%Y-%m-%dT%H:%M:%S.000Z", time.gmtime())}
        self.items.append(item)
        self.by_name.setdefault(name, []).append(item)
        return item


DRIVE = Drive()


def authorised(request):
    value = request.header("Authorization", "")
    if not value.startswith("Bearer "):
        return False
    token = value[len("Bearer "):]
    with DRIVE.lock:
        if token in DRIVE.tokens:
            return not DRIVE.tokens[token]
    return ISSUED.access_ok(token)


def error(status, message):
    return json_response({"error": {"code": status, "message": message}}, status)


HANG_UP = object()


class Announce:
    """A reply that announces its length and never sends a byte of it."""

    def __init__(self, length):
        self.length = length

    def send(self, request):
        out = request.handler
        out.send_response(200)
        out.send_header("Content-Type", "application/octet-stream")
        out.send_header("Content-Length", str(self.length))
        out.send_header("Connection", "close")
        out.end_headers()
        out.wfile.flush()
        out.close_connection = True


def forced(method, path, query):
    """The failure a rule asks for on this request, or None."""
    with DRIVE.lock:
        for rule in DRIVE.rules:
            if rule.get("count", 1) <= 0:
                continue
            if rule.get("path", path) != path or rule.get("method", method) != method:
                continue
            if rule.get("query", "") not in urllib.parse.unquote(query):
                continue
            rule["count"] = rule.get("count", 1) - 1
            if rule.get("hang_up"):
                return HANG_UP
            if "announce" in rule:
                return Announce(rule["announce"])
            body = " " * rule.get("pad", 0) + rule.get("body", "")
            return Response(rule.get("status", 200), body, content_type="application/json")
    return None


LITERAL = r"'((?:[^'\\]|\\.)*)'"
NAME_CLAUSE = re.compile(r"name=" + LITERAL)
CLAUSES = [
    (re.compile(r"mimeType=" + LITERAL), lambda v: lambda item: item["mimeType"] == v),
    (NAME_CLAUSE, lambda v: lambda item: item["name"] == v),
    (re.compile(r"trashed=false"), None),
    (re.compile(LITERAL + r" in parents"), lambda v: lambda item: v in item["parents"]),
]


def unescape(text):
    return re.sub(r"\\(.)", r"\1", text)


def parse_query(q):
    """The list of tests of a query and the name its name clause asks for (None without one),
    or (None, None) when it holds a clause this stand-in does not know."""
    tests, name, position = [lambda item: not item["trashed"]], None, 0
    while True:
        for pattern, make in CLAUSES:
            match = pattern.match(q, position)
            if match:
                if make:
                    value = unescape(match.group(1))
                    tests.append(make(value))
                    if pattern is NAME_CLAUSE and name is None:
                        name = value
                position = match.end()
                break
        else:
            return None, None
        if position == len(q):
            return tests, name
        if not q.startswith(" and ", position):
            return None, None
        position += len(" and ")


def resource(item):
    return {"id": item["id"], "name": item["name"], "mimeType": item["mimeType"]}


def run_search(query_text):
    params = urllib.parse.parse_qs(query_text, keep_blank_values=True)
    q = params.get("q", [None])[0]
    tests, name = ([lambda item: not item["trashed"]], None) if q is None else parse_query(q)
    if tests is None:
        return error(400, "Invalid Value")
    with DRIVE.lock:
        pool = DRIVE.items if name is None else DRIVE.by_name.get(name, [])
        found = [resource(item) for item in pool if all(test(item) for test in tests)]
    return json_response({"files": found} if q is not None else {"kind": "drive#fileList", "files": found})


def run_create(body):
    try:
        metadata = json.loads(body or b"{}")
    except ValueError:
        return error(400, "Invalid JSON")
    if not isinstance(metadata, dict) or not isinstance(metadata.get("name"), str):
        return error(400, "name missing")
    with DRIVE.lock:
        item = DRIVE.add(metadata["name"], metadata.get("mimeType", "application/octet-stream"), metadata.get("parents"))
    return json_response(resource(item))


def read_body(app, request, cut=False):
    """Reads the body of an early route and records the request; with cut, only half of it."""
    wanted = request.length // 2 if cut else request.length
    request.body = request.handler.rfile.read(wanted) if wanted > 0 else b""
    app.record(request)


def parse_multipart(body, content_type):
    """[(head text, content)] of a multipart body, or None when it is malformed.

    Each content is a memoryview into body: an upload's content is neither copied nor
    scanned beyond the search for the next delimiter, so a large upload costs this route
    no more than reading it did."""
    match = re.search(r'boundary="?([^";]+)"?', content_type or "")
    if not match:
        return None
    delimiter = b"--" + match.group(1).encode()
    if not body.startswith(delimiter + b"\r\n") or not body.endswith(b"\r\n" + delimiter + b"--"):
        return None
    separator = b"\r\n" + delimiter + b"\r\n"
    view = memoryview(body)
    start, stop = len(delimiter) + 2, len(body) - (len(delimiter) + 4)
    result = []
    while True:
        end = body.find(separator, start, stop)
        part_end = stop if end < 0 else end
        blank = body.find(b"\r\n\r\n", start, part_end)
        if blank < 0:
            return None
        result.append((body[start:blank].decode("utf-8", "replace"), view[blank + 4:part_end]))
        if end < 0:
            return result
        start = end + len(separator)


def hang_up(request):
    """Closes the connection without an answer, as a network gone away would."""
    request.handler.close_connection = True


def register(app):
    def guarded(handler):
        def run(request):
            with DRIVE.lock:
                offline = DRIVE.offline
            if offline:
                return hang_up(request)
            if not authorised(request):
                return error(401, "Request had invalid authentication credentials.")
            failure = forced(request.method, request.path, request.query)
            if failure is HANG_UP:
                return hang_up(request)
            if isinstance(failure, Announce):
                return failure.send(request)
            return failure if failure is not None else handler(request)
        return run

    @app.route("/drive/v3/files", methods=["GET", "POST"])
    @guarded
    def files(request):
        if request.method == "GET":
            return run_search(request.query)
        return run_create(request.body)

    @app.route("/drive/v3/files/", methods=["GET"], prefix=True)
    @guarded
    def download(request):
        item_id = urllib.parse.unquote(request.path[len("/drive/v3/files/"):])
        with DRIVE.lock:
            item = DRIVE.find(item_id)
            drop = DRIVE.once.pop("drop_download", False)
            slow = DRIVE.slow
            dripping = DRIVE.once.pop("drip", None)
        if item is None or request.param("alt") != "media":
            return error(404, "File not found: " + item_id)
        content = item["content"]
        if dripping:
            return drip(app, request, None if dripping.get("endless") else content, float(dripping["every"]))
        if not drop and not slow:
            return Response(200, content)
        out = request.handler
        out.send_response(200)
        out.send_header("Content-Type", "application/octet-stream")
        out.send_header("Content-Length", str(len(content)))
        out.send_header("Connection", "close")
        out.end_headers()
        if drop:
            out.wfile.write(content[:len(content) // 2])
        else:
            step = max(1, len(content) // 4)
            for start in range(0, len(content), step):
                out.wfile.write(content[start:start + step])
                out.wfile.flush()
                time.sleep(slow)
        out.wfile.flush()
        return None

    @app.route("/upload/drive/v3/files", methods=["POST"], prefix=True, early=True)
    def upload(request):
        with DRIVE.lock:
            cut = DRIVE.once.pop("drop_upload", False)
            offline = DRIVE.offline
        read_body(app, request, cut or offline)
        if cut or offline:
            request.handler.close_connection = True
            return None
        return guarded(transfer)(request)

    def transfer(request):
        rest = request.path[len("/upload/drive/v3/files"):]
        if rest in ("", "/"):
            if request.param("uploadType") != "multipart":
                return error(400, "uploadType")
            parts = parse_multipart(request.body, request.header("Content-Type"))
            if not parts or len(parts) != 2 or not parts[0][0].startswith("Content-Type: application/json"):
                return error(400, "Malformed multipart body")
            try:
                metadata = json.loads(bytes(parts[0][1]))
            except ValueError:
                return error(400, "Invalid metadata")
            mime = parts[1][0].partition("Content-Type: ")[2].strip()
            with DRIVE.lock:
                item = DRIVE.add(metadata.get("name"), mime, metadata.get("parents"), parts[1][1])  # a view, kept
            return json_response(dict(resource(item), modifiedTime=item["modifiedTime"]))
        item_id = urllib.parse.unquote(rest.lstrip("/"))
        if request.param("uploadType") != "media" or request.header("X-HTTP-Method-Override") != "PATCH":
            return error(400, "not a media update")
        with DRIVE.lock:
            item = DRIVE.find(item_id)
            if item is None:
                return error(404, "File not found: " + item_id)
            item["content"] = request.body
            item["modifiedTime"] = time.strftime("%Y-%m-%dT%H:%M:%S.000Z", time.gmtime())
            return json_response(dict(resource(item), modifiedTime=item["modifiedTime"]))

    @app.route("/batch/drive/v3", methods=["POST"])
    @guarded
    def batch(request):
        parts = parse_multipart(request.body, request.header("Content-Type"))
        if parts is None:
            return error(400, "Malformed batch body")
        with DRIVE.lock:
            alter = DRIVE.once.pop("batch", {})
        answers = []
        for index, (head, inner) in enumerate(parts):
            match = re.search(r"Content-ID: <item(\d+)>", head)
            line, _, rest = bytes(inner).partition(b"\r\n")
            method, _, target = line.decode("utf-8", "replace").partition(" ")
            path, _, query = target.partition("?")
            if method == "GET" and path == "/drive/v3/files":
                reply = run_search(query)
            elif method == "POST" and path == "/drive/v3/files":
                reply = run_create(rest.partition(b"\r\n\r\n")[2].rstrip(b"\r\n"))
            else:
                reply = error(400, "unknown inner request")
            answers.append([match.group(1) if match else str(index), reply.status, reply.body])
        for i, (_, status, body) in enumerate(answers):
            if i in alter.get("error", []):
                answers[i][1:] = [404, json.dumps({"error": {"code": 404, "message": "File not found"}}).encode()]
            if i in alter.get("nonjson", []):
                answers[i][2] = b"{not json at all}"
            if i in alter.get("braceless", []):
                answers[i][2] = b"no body here"
        boundary = "batch_tZ3k9QmLr0w"
        out = []
        for i, (item, status, body) in enumerate(answers):
            content_id = alter.get("content_id", {}).get(str(i), "<response-item%s>" % item)
            head = "--%s\r\nContent-Type: application/http\r\n" % boundary
            if content_id is not None:
                head += "Content-ID: %s\r\n" % content_id
            head += "\r\nHTTP/1.1 %d %s\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n" % (
                status, "OK" if status == 200 else "Error")
            out.append(head.encode() + body + b"\r\n")
        if alter.get("reverse"):
            out.reverse()
        text = b"".join(out) + ("--%s--\r\n" % boundary).encode()
        return Response(200, text, content_type="multipart/mixed; boundary=" + boundary)

    @app.route("/__drive/control", methods=["POST"])
    def control(request):
        settings = json.loads(request.body or b"{}")
        if settings.get("reset"):
            with DRIVE.lock:
                DRIVE.reset()
        expire = settings.get("expire", False)
        with DRIVE.lock:
            if expire:
                for token in DRIVE.tokens:
                    DRIVE.tokens[token] = True
            for token in settings.get("tokens", []):
                DRIVE.tokens[token] = False
            for entry in settings.get("seed", []):
                DRIVE.add(entry["name"], entry.get("mimeType", FOLDER), entry.get("parents"),
                          base64.b64decode(entry.get("content", "")), entry.get("trashed", False), entry.get("id"))
            DRIVE.rules.extend(settings.get("fail", []))
            for key in ("drop_upload", "drop_download", "batch", "drip"):
                if key in settings:
                    DRIVE.once[key] = settings[key]
            if "slow_download" in settings:
                DRIVE.slow = float(settings["slow_download"])
            if "offline" in settings:
                DRIVE.offline = bool(settings["offline"])
        if expire:
            with ISSUED.lock:
                for entry in ISSUED.access.values():
                    entry["expired"] = True
        return json_response({"ok": True})

    @app.route("/__drive/tree", methods=["GET"])
    def tree(request):
        with DRIVE.lock:
            items = [dict(item, content=base64.b64encode(item["content"]).decode("ascii")) for item in DRIVE.items]
        return json_response(items)

    app.drive = DRIVE
