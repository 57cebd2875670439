"""Pictures for the picture-loading tests.

    /picture/<w>x<h>.png   a PNG of that size in one colour (?color=rrggbb, default 3366cc)
    /not-a-picture.png     200 with bytes that are no picture
"""

import struct
import zlib

from app import Response


def png(width, height, rgb):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    row = b"\x00" + bytes(rgb) * width
    raw = row * height
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw))
            + chunk(b"IEND", b""))


def register(app):
    @app.route("/picture/", prefix=True)
    def picture(request):
        name = request.path[len("/picture/"):].removesuffix(".png")
        try:
            width, height = (max(1, min(2000, int(v))) for v in name.split("x", 1))
        except ValueError:
            return Response(404, "no such picture")
        colour = request.param("color", "3366cc")
        rgb = bytes.fromhex(colour) if len(colour) == 6 else b"\x33\x66\xcc"
        return Response(200, png(width, height, rgb), content_type="image/png")

    @app.route("/not-a-picture.png")
    def not_a_picture(request):
        return Response(200, b"these bytes are no picture", content_type="image/png")
