#!/usr/bin/env python3
"""Writes the storage folder the listing's X-server test starts the program on: a
collection of 40 entries (vinyls, CDs, cassettes, Discogs imports) in "#data/saves.json"
and their local thumbnails under "#assets/thumb". The program stores a local picture as
the absolute path of its file in this machine's storage folder and reads it unchanged, so
local pictures point at "{storage}/#assets/...", which the test replaces with the folder it
copies the fixture to; imports point at "{base}/picture/...", which the test replaces with
its stand-in's address. Run it again after changing it and commit what it writes."""

import json
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
STORAGE = "{storage}/"

TITLES = [
    ("Heartbeat Sessions", "Mira Solberg", "Vinyl"), ("Paper Suns", "The Quiet Harbours", "CD"),
    ("BEAT BOX", "Stray Voltage", "Vinyl"), ("Offbeat", "Lumen Drift", "CD"),
    ("Bea", "Okra Lane", "Cassette"), ("Zulu Nights", "Amara Keene", "Vinyl"),
    ("alpha Waves", "Northern Reel", "CD"), ("Bravo Tango", "Fenwick Row", "Vinyl"),
    ("Copper Moon", "Idris Vale", "Vinyl"), ("Delta Blue", "The Long Acre", "CD"),
    ("Echoes of Ash", "Sable Coast", "Vinyl"), ("Field Recordings", "Juniper & Co", "Cassette"),
    ("Glass Harbour", "Wren Atelier", "CD"), ("Hollow Pines", "Orla Finch", "Vinyl"),
    ("Indigo Hours", "Cass Merriweather", "Vinyl"), ("Jasper Road", "The Tallow Band", "CD"),
    ("Kite Season", "Bellwether", "Vinyl"), ("Lantern Street", "Ottoline", "CD"),
    ("Marble Arch", "Rook & Raven", "Vinyl"), ("Night Ferry", "Hal Brennan", "Vinyl"),
    ("Orchard Light", "Tamsin Roe", "CD"), ("Pale Fire", "Velvet Static", "Vinyl"),
    ("Quarry Songs", "Dunmore", "Cassette"), ("Rust Belt Hymns", "Caleb Stroud", "Vinyl"),
    ("Salt Flats", "Aurelio Ban", "CD"), ("Tidewater", "The Saltings", "Vinyl"),
    ("Umber", "Kestrel Fane", "CD"), ("Velvet Engine", "Motorik Club", "Vinyl"),
    ("Winter Index", "Ilse Marr", "CD"), ("Xylem", "Greenhouse Choir", "Vinyl"),
    ("Yarrow", "Fen & Furrow", "CD"), ("Émigré", "Élodie Caron", "Vinyl"),
    ("Nocturnes for Trains", "Station Nine", "Vinyl"), ("Harbour Lights", "Mira Solberg", "CD"),
]
IMPORTS = [
    ("Import One", "Discogs Artist", "Vinyl"), ("Import Two", "Discogs Artist", "CD"),
    ("Imported Heartbeat", "Remote Band", "Vinyl"), ("Import Four", "Remote Band", "Vinyl"),
    ("Import Five", "Remote Band", "CD"), ("Import Six", "Far Away", "Vinyl"),
]
COLOURS = [(0x33, 0x66, 0xCC), (0xCC, 0x66, 0x33), (0x2E, 0x9E, 0x5B), (0x99, 0x33, 0x99),
           (0xE0, 0xA5, 0x26), (0x44, 0x44, 0x44), (0x1F, 0x8A, 0x9E)]


def png(width, height, rgb, stripe):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    rows = b""
    for y in range(height):
        colour = bytes(rgb) if (y // 15) % 2 == 0 or not stripe else bytes(c // 2 for c in rgb)
        rows += b"\x00" + colour * width
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9))
            + chunk(b"IEND", b""))


def entry(i, title, artist, kind, imported):
    ident = "0A1B2C3D-0000-4000-8000-%012X" % (0x5F5E1000 + i)
    vinyl = kind == "Vinyl"
    if imported:
        thumb = "{base}/picture/150x150.png?color=%02x%02x%02x" % COLOURS[i % len(COLOURS)]
        cover = thumb.replace("150x150", "600x600")
    else:
        thumb = STORAGE + "#assets/thumb/%s.png" % ident
        cover = thumb
    way = [None, "Purchased", "Gifted", "Inherited", "Purchased", "Lost"][i % 6] if not imported else None
    price = [0, 7, 7.5, 12.5, 19.99][i % 5] if way == "Purchased" else 0
    return {
        "_id": str(1000 + i) if imported else ident, "_title": title, "_artist": artist,
        "_catalogueNumber": "CAT %03d" % i, "_yearOfRelease": 1960 + (i * 7) % 60, "_country": "US",
        "_publisherLabel": ["Blue Note", "Acme", "Harbour Records", "Motorik"][i % 4], "_type": kind,
        "_vinylSize": "LP" if vinyl else None, "_vinylSpeed": ("33.5 RPM" if i % 3 else "45 RPM") if vinyl else None,
        "_coverImage": cover, "_thumbImage": thumb, "_isGatefold": False, "_isSingle": False,
        "_isPictureDisc": False, "_isReissue": i % 4 == 0, "_isLimitedEdition": False, "_isDeluxeEdition": False,
        "_isSelected": False, "_cdType": "Audio CD" if kind == "CD" else None, "_isCDDeluxeEdition": False,
        "_isCDLimitedEdition": False, "_isCDReissue": False, "_isDiscogsImport": imported,
        "_longDetails": "%s, %d, US, 1 %s" % (["Blue Note", "Acme", "Harbour Records", "Motorik"][i % 4],
                                               1960 + (i * 7) % 60, kind),
        "_coverCondition": i % 6, "_mediaCondition": (i + 2) % 6,
        "_addedOnType": "Dated" if i % 3 else "Undated",
        "_addedOnDate": "2021-%02d-%02d 10:00:00" % (1 + i % 12, 1 + i % 27) if i % 3 else None,
        "_purchaseStoreType": "Record shop" if way == "Purchased" else None, "_purchaseFrom": None,
        "_purchasePrice": price, "_purchaseCurrency": {"value": "$", "label": "USD"} if way == "Purchased" else None,
        "_purchaseNotes": None, "_inheritionType": None, "_inheritatedFrom": None, "_inheritionNotes": None,
        "_promotionFromName": None, "_promotionAcquiredFrom": None, "_promotionNotes": None,
        "_giftRelationType": None, "_giftOccasionType": None,
        "_giftedFrom": ["Ann", "Bob", "Cy"][i % 3] if way == "Gifted" else None, "_giftingNotes": None,
        "_splSourceType": None, "_splSourceNotes": None, "_lostNatureType": None, "_lostWithName": None,
        "_lostNotes": None, "_isCleanupAvailable": False, "_lastCleanedOn": None, "_isNeedCleanupAlert": False,
        "_cleanupAlertDate": None, "_acquiredInWay": way, "_numberOfDisc": 1 + i % 2, "_channel": "Stereo",
        "_genre": "Jazz", "_notes": [], "_personalNotes": "", "_personalNotesTrimmed": "", "_rating": i % 6,
    }


def main():
    thumbs = os.path.join(HERE, "#assets", "thumb")
    os.makedirs(thumbs, exist_ok=True)
    os.makedirs(os.path.join(HERE, "#assets", "covers"), exist_ok=True)
    os.makedirs(os.path.join(HERE, "#data"), exist_ok=True)
    entries = []
    for i, (title, artist, kind) in enumerate(TITLES + IMPORTS):
        imported = i >= len(TITLES)
        e = entry(i, title, artist, kind, imported)
        if not imported:
            with open(os.path.join(thumbs, e["_id"] + ".png"), "wb") as f:
                f.write(png(150, 150, COLOURS[i % len(COLOURS)], i % 2 == 0))
        entries.append(e)
    # Newest first, as the store writes it: the imports were added last.
    entries.reverse()
    with open(os.path.join(HERE, "#data", "saves.json"), "w", encoding="utf-8") as f:
        json.dump(entries, f, ensure_ascii=False, separators=(",", ":"))


if __name__ == "__main__":
    main()
