"""The maker's update feed and its installer archives.

    /updater/feed/<case>.xml        a named feed (see FEEDS); its installer address points
                                    back at this server under the Host the request used
    /updater/archive/<name>         a named archive (see ARCHIVES); unknown names 404
    /updater/slow-archive/<ms>/<name>
                                    the same, its second half sent <ms> milliseconds
                                    after the first
    /updater/sized/<bytes>.zip      an installer archive of about that many bytes, made on
                                    first use: a large poorly compressible entry, a
                                    compressible one and a few hundred small files
    /updater/sized-feed/<bytes>.xml the feed of that archive, with its size and SHA-256
    /updater/endless/<name>         a body without end (no Content-Length), sent until the
                                    client stops reading
    /updater/announced/<bytes>/<name>
                                    a reply whose Content-Length announces <bytes>, of
                                    which it sends only the first 64 KiB
    /updater/endless-feed/<size>.xml
                                    a feed announcing <size> bytes for an endless archive

The good archive's "Tesmora.exe" is a shell script: started, it waits a moment, then
writes its working folder and its parent's process id to the file named by the
environment variable TESMORA_TEST_INSTALLER_MARKER.
"""

import hashlib
import io
import os
import random
import stat
import struct
import tempfile
import threading
import zipfile
import zlib

from app import Response

INSTALLER_SCRIPT = (
    "#!/bin/sh\n"
    "sleep 0.3\n"
    "[ -n \"$TESMORA_TEST_INSTALLER_MARKER\" ] || exit 0\n"
    "{ pwd; echo $PPID; } > \"$TESMORA_TEST_INSTALLER_MARKER.tmp\"\n"
    "mv \"$TESMORA_TEST_INSTALLER_MARKER.tmp\" \"$TESMORA_TEST_INSTALLER_MARKER\"\n"
)


def archive(entries):
    """A zip of (name, data, kind) entries: kind None (deflated), "stored", "bzip2",
    "folder" or "link" (a Unix symbolic link whose target is data)."""
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as z:
        for name, data, kind in entries:
            info = zipfile.ZipInfo(name, date_time=(2026, 1, 2, 3, 4, 6))
            info.create_system = 3
            info.external_attr = (0o644 << 16)
            method = zipfile.ZIP_DEFLATED
            if kind == "stored" or kind == "folder":
                method = zipfile.ZIP_STORED
            elif kind == "bzip2":
                method = zipfile.ZIP_BZIP2
            if kind == "folder":
                info.external_attr = (0o40755 << 16) | 0x10
            elif kind == "link":
                info.external_attr = ((stat.S_IFLNK | 0o777) << 16)
            info.compress_type = method
            z.writestr(info, data)
    return out.getvalue()


def crafted(entries):
    """A zip of stored (name, data, declared size) entries written byte by byte, so that
    its headers may claim sizes its data does not have."""
    out = bytearray()
    directory = bytearray()
    for name, data, declared in entries:
        name = name.encode()
        fields = struct.pack("<HHHIIIIHH", 20, 0, 0, 0, zlib.crc32(data), len(data), declared, len(name), 0)
        offset = len(out)
        out += b"PK\x03\x04" + fields + name + data
        directory += (b"PK\x01\x02" + struct.pack("<H", (3 << 8) | 20) + fields
                      + struct.pack("<HHHII", 0, 0, 0, 0o100644 << 16, offset) + name)
    end = struct.pack("<IHHHHIIH", 0x06054b50, 0, 0, len(entries), len(entries), len(directory), len(out), 0)
    return bytes(out + directory + end)


def no_program():
    rng = random.Random(7)
    return bytes(rng.randrange(256) for _ in range(4096))


ARCHIVES = {
    "good.zip": archive([
        ("Tesmora.exe", INSTALLER_SCRIPT, None),
        ("__MACOSX/Tesmora.exe", "resource fork", None),
        ("__MACOSX/._Tesmora.exe", "resource fork", None),
        ("sub/", b"", "folder"),
        ("sub/._hidden.txt", "apple double", None),
        ("sub/plain.txt", "plain file\n", None),
    ]),
    "hostile.zip": archive([
        ("Tesmora.exe", INSTALLER_SCRIPT, None),
        ("../escape.txt", "climbed out", None),
        ("/abs-escape.txt", "absolute", None),
        ("sub/../../escape2.txt", "climbed out", None),
        ("..\\escape3.txt", "climbed out", None),
        ("link", "/tmp", "link"),
        ("link/through-link.txt", "not through the link", None),
    ]),
    "no-installer.zip": archive([
        ("readme.txt", "no installer here\n", None),
        ("sub/Tesmora.exe", INSTALLER_SCRIPT, None),
    ]),
    "not-a-program.zip": archive([("Tesmora.exe", no_program(), "stored")]),
    "bzip2.zip": archive([("Tesmora.exe", INSTALLER_SCRIPT * 50, "bzip2")]),
    "not-zip.zip": b"These bytes are no zip archive at all.\n" * 40,
    # 1.2 GB claimed by 60 bytes, each entry under the limit of one
    "lying-sizes.zip": crafted([("Tesmora.exe", INSTALLER_SCRIPT.encode(), len(INSTALLER_SCRIPT))]
                               + [("data/part%d.bin" % i, b"tiny", 400 << 20) for i in range(3)]),
    # one entry more than an installer may hold
    "many-entries.zip": crafted([("Tesmora.exe", INSTALLER_SCRIPT.encode(), len(INSTALLER_SCRIPT))]
                                + [("data/f%05d" % i, b"", 0) for i in range(10_000)]),
}

DIGESTS = {name: hashlib.sha256(data).hexdigest() for name, data in ARCHIVES.items()}


def feed(version, url, size, description="Fixes and a new look", sha256=None):
    digest = "" if sha256 is None else "<sha256>%s</sha256>" % sha256
    return ("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<update>\n  <exe>\n"
            "    <size>%s</size>\n    <version>%s</version>\n    <url>%s</url>\n"
            "    <description>%s</description>%s\n  </exe>\n</update>\n"
            % (size, version, url, description, digest))


def archive_feed(name, version="0.0.4", size=None, sha256=None):
    def make(base):
        return feed(version, base + "/updater/archive/" + name,
                    len(ARCHIVES[name]) if size is None else size,
                    sha256=DIGESTS[name] if sha256 is None else sha256)
    return make


# Each feed is a function of the server's own base address ("https://localhost:port").
FEEDS = {
    # versions, against a running 0.0.3 (or 1.2 for three-part)
    "equal": lambda base: feed("0.0.3", base + "/updater/archive/good.zip", 100),
    "newer": lambda base: feed("0.0.4", base + "/updater/archive/good.zip", 100),
    "patch-ten": lambda base: feed("0.0.10", base + "/updater/archive/good.zip", 100),
    "three-part": lambda base: feed("1.2.1", base + "/updater/archive/good.zip", 100),
    # unusable feeds
    "malformed": lambda base: "<update><exe><version>0.0.4</version></exe>",
    "missing-field": lambda base: "<update><exe><size>1</size><version>0.0.4</version>"
                                  "<url>%s/updater/archive/good.zip</url></exe></update>" % base,
    "nested": lambda base: "<update><exe><size>1</size><version><b>0.0.4</b></version>"
                           "<url>%s/updater/archive/good.zip</url><description>x</description></exe></update>" % base,
    "bad-sha256": lambda base: feed("0.0.4", base + "/updater/archive/good.zip", 1, sha256="abc123"),
    "wrong-root": lambda base: "<updates><exe><size>1</size><version>0.0.4</version><url>u</url>"
                               "<description>x</description></exe></updates>",
    # archives
    "good": archive_feed("good.zip"),
    "good-upper-sha": archive_feed("good.zip", sha256="  " + DIGESTS["good.zip"].upper() + "\n"),
    "size-abc": archive_feed("good.zip", size="abc"),
    "double-size": archive_feed("good.zip", size=None),  # size patched below
    "wrong-sha": archive_feed("good.zip", sha256="0" * 64),
    "hostile": archive_feed("hostile.zip"),
    "no-installer": archive_feed("no-installer.zip"),
    "not-a-program": archive_feed("not-a-program.zip"),
    "bzip2": archive_feed("bzip2.zip"),
    "not-zip": archive_feed("not-zip.zip"),
    "lying-sizes": archive_feed("lying-sizes.zip"),
    "many-entries": archive_feed("many-entries.zip"),
    "missing-archive": lambda base: feed("0.0.4", base + "/updater/archive/missing.zip", 1000),
    "slow-good": lambda base: feed("0.0.4", base + "/updater/slow-archive/1500/good.zip",
                                   len(ARCHIVES["good.zip"]), sha256=DIGESTS["good.zip"]),
    # a feed is a few hundred bytes; these carry descriptions of 600 kB and 2 MB
    "padded-600k": lambda base: feed("0.0.4", base + "/updater/archive/good.zip", 100, "x" * 600_000),
    "padded-2m": lambda base: feed("0.0.4", base + "/updater/archive/good.zip", 100, "x" * 2_000_000),
}
FEEDS["double-size"] = archive_feed("good.zip", size=2 * len(ARCHIVES["good.zip"]))

ENDLESS_BLOCK = bytes(random.Random(11).randrange(256) for _ in range(64 * 1024))


class SizedArchives:
    """Installer archives of a given size, made once and kept in an unlinked file."""

    def __init__(self):
        self._lock = threading.Lock()
        self._made = {}  # size -> (file object, length, sha256)

    def get(self, size):
        with self._lock:
            if size not in self._made:
                self._made[size] = self._make(size)
            return self._made[size]

    @staticmethod
    def _make(size):
        rng = random.Random(size)
        handle = tempfile.TemporaryFile()
        with zipfile.ZipFile(handle, "w", zipfile.ZIP_DEFLATED) as z:
            z.writestr("Tesmora.exe", INSTALLER_SCRIPT)
            small = 300
            for i in range(small):
                z.writestr("data/small/file%03d.txt" % i, ("entry %d\n" % i) * rng.randrange(20, 200))
            # Poorly compressible bulk, most of the size; text that deflates about
            # threefold makes up the rest.
            z.writestr("data/bulk.bin", rng.randbytes(int(size * 0.85)))
            lines = [(("word%d " % i) * 6 + "\n").encode() for i in range(4000)]
            count = int(size * 0.3) // len(lines[0])
            z.writestr("data/text.txt", b"".join(rng.choices(lines, k=count)))
        length = handle.tell()
        handle.seek(0)
        digest = hashlib.sha256()
        while True:
            block = handle.read(1 << 20)
            if not block:
                break
            digest.update(block)
        return handle, length, digest.hexdigest()


def base_of(request):
    return "https://" + (request.header("Host") or "localhost")


def register(app):
    sized = SizedArchives()

    @app.route("/updater/feed/", prefix=True)
    def feed_route(request):
        name = request.path[len("/updater/feed/"):].removesuffix(".xml")
        if name not in FEEDS:
            return Response(404, "no such feed\n", content_type="text/plain")
        return Response(200, FEEDS[name](base_of(request)), content_type="application/xml")

    @app.route("/updater/archive/", prefix=True)
    def archive_route(request):
        name = request.path[len("/updater/archive/"):]
        if name not in ARCHIVES:
            return Response(404, "no such archive\n", content_type="text/plain")
        return Response(200, ARCHIVES[name], content_type="application/zip")

    @app.route("/updater/slow-archive/", prefix=True)
    def slow_archive_route(request):
        delay, _, name = request.path[len("/updater/slow-archive/"):].partition("/")
        if name not in ARCHIVES or not delay.isdigit():
            return Response(404, "no such archive\n", content_type="text/plain")
        body = ARCHIVES[name]
        handler = request.handler
        handler.send_response(200)
        handler.send_header("Content-Type", "application/zip")
        handler.send_header("Content-Length", str(len(body)))
        handler.send_header("Connection", "close")
        handler.end_headers()
        half = len(body) // 2
        handler.wfile.write(body[:half])
        handler.wfile.flush()
        if app.stopping.wait(int(delay) / 1000.0):
            return None
        handler.wfile.write(body[half:])
        return None

    def send_head(request, length=None):
        handler = request.handler
        handler.send_response(200)
        handler.send_header("Content-Type", "application/zip")
        if length is not None:
            handler.send_header("Content-Length", str(length))
        handler.send_header("Connection", "close")
        handler.end_headers()
        return handler

    @app.route("/updater/endless/", prefix=True)
    def endless_route(request):
        handler = send_head(request)
        while not app.stopping.is_set():
            handler.wfile.write(ENDLESS_BLOCK)  # ends with the client's close
        return None

    @app.route("/updater/announced/", prefix=True)
    def announced_route(request):
        length, _, _ = request.path[len("/updater/announced/"):].partition("/")
        if not length.isdigit():
            return Response(404, "no such size\n", content_type="text/plain")
        handler = send_head(request, int(length))
        handler.wfile.write(ENDLESS_BLOCK)
        return None

    @app.route("/updater/endless-feed/", prefix=True)
    def endless_feed(request):
        size = request.path[len("/updater/endless-feed/"):].removesuffix(".xml")
        body = feed("0.0.4", base_of(request) + "/updater/endless/update.zip", size)
        return Response(200, body, content_type="application/xml")

    def size_of(request, prefix, suffix):
        try:
            return max(1, min(1 << 31, int(request.path[len(prefix):].removesuffix(suffix))))
        except ValueError:
            return None

    @app.route("/updater/sized-feed/", prefix=True)
    def sized_feed(request):
        size = size_of(request, "/updater/sized-feed/", ".xml")
        if size is None:
            return Response(404, "no such size\n", content_type="text/plain")
        _, length, digest = sized.get(size)
        body = feed("0.0.4", "%s/updater/sized/%d.zip" % (base_of(request), size), length, sha256=digest)
        return Response(200, body, content_type="application/xml")

    @app.route("/updater/sized/", prefix=True)
    def sized_archive(request):
        size = size_of(request, "/updater/sized/", ".zip")
        if size is None:
            return Response(404, "no such size\n", content_type="text/plain")
        handle, length, _ = sized.get(size)
        handler = request.handler
        handler.send_response(200)
        handler.send_header("Content-Type", "application/zip")
        handler.send_header("Content-Length", str(length))
        handler.send_header("Connection", "close")
        handler.end_headers()
        offset = 0
        while offset < length:
            block = os.pread(handle.fileno(), min(1 << 20, length - offset), offset)
            if not block:
                break
            handler.wfile.write(block)
            offset += len(block)
        return None
