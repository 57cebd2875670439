#!/usr/bin/env python3
"""Writes the hand-made zip archives of this folder. Run it here; the output is committed.

hostile.zip   names that climb out of the target folder, absolute names, a symbolic link
              and a file meant to land behind that link, beside two harmless files.
short.zip     an entry whose declared size is shorter than its data (both headers patched).
long.zip      an entry whose declared size is longer than its data.
badcrc.zip    an entry whose stored checksum is wrong.
bomb.zip      10 MiB of zeros deflated to about 10 KiB.
"""
import struct
import zipfile

TEXT = b"All work and no play makes a dull record.\n" * 25  # 1075 bytes


def hostile():
    with zipfile.ZipFile("hostile.zip", "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("good.txt", b"fine")
        z.writestr("../evil.txt", b"escaped")
        z.writestr("/abs.txt", b"absolute")
        z.writestr("sub/../../evil2.txt", b"escaped")
        z.writestr("..\\evil3.txt", b"escaped")
        z.writestr("C:/win.txt", b"drive")
        link = zipfile.ZipInfo("link")
        link.create_system = 3
        link.external_attr = (0o120777 << 16)
        z.writestr(link, b"/tmp")
        z.writestr("link/pwned.txt", b"through the link")
        z.writestr("./sub/./ok.txt", b"ok")


def patched(name, field, value):
    """One deflated entry with a local-header field and its central copy replaced."""
    with zipfile.ZipFile(name, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("data.txt", TEXT)
    data = bytearray(open(name, "rb").read())
    # Local header: crc at 14, compressed size at 18, uncompressed size at 22.
    local = {"crc": 14, "size": 22}[field]
    struct.pack_into("<I", data, local, value)
    central = data.find(b"PK\x01\x02")
    # Central header: crc at 16, uncompressed size at 24.
    struct.pack_into("<I", data, central + {"crc": 16, "size": 24}[field], value)
    open(name, "wb").write(bytes(data))


def bomb():
    with zipfile.ZipFile("bomb.zip", "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        z.writestr("zeros", bytes(10 * 1024 * 1024))


hostile()
patched("short.zip", "size", 10)
patched("long.zip", "size", 5000)
patched("badcrc.zip", "crc", 0x12345678)
bomb()
