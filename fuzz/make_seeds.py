#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/: small pictures of every kind
the readers know, data files, date lists and iCalendar files. Run once when the seeds change;
the results are kept in the repository. Needs cjpeg (libjpeg-turbo-progs) for the JPEGs."""

import os
import struct
import subprocess
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")


def put(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def pixel(x, y):
    return ((x * 37) & 255, (y * 53) & 255, ((x + y) * 19) & 255)


# ---- PNG ------------------------------------------------------------------------------------

def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def png(width, height, depth, colour, rows, extra=b"", interlace=0):
    head = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, interlace)
    raw = b"".join(b"\x00" + row for row in rows)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + extra + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


def png_seeds():
    w, h = 6, 4
    rgb = [bytes(c for x in range(w) for c in pixel(x, y)) for y in range(h)]
    put("fuzz_png", "rgb8.png", png(w, h, 8, 2, rgb))
    rgba = [bytes(c for x in range(w) for c in pixel(x, y) + ((x * 40) & 255,)) for y in range(h)]
    put("fuzz_png", "rgba8_background.png", png(w, h, 8, 6, rgba, chunk(b"bKGD", struct.pack(">HHH", 0, 0, 255))))
    grey = [bytes((x * 40 + y) & 255 for x in range(w)) for y in range(h)]
    put("fuzz_png", "grey8.png", png(w, h, 8, 0, grey))
    grey16 = [b"".join(struct.pack(">H", (x * 9000 + y) & 0xFFFF) for x in range(w)) for y in range(h)]
    put("fuzz_png", "grey16_transparent.png", png(w, h, 16, 0, grey16, chunk(b"tRNS", struct.pack(">H", 9000))))
    palette = chunk(b"PLTE", bytes([255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9]))
    indexed = [bytes([((x % 4) << 6) | ((x + 1) % 4) << 4 | ((x + 2) % 4) << 2 | ((x + 3) % 4)]) for x in range(h)]
    put("fuzz_png", "palette2.png", png(4, h, 2, 3, indexed, palette + chunk(b"tRNS", b"\x80\x00")))
    put("fuzz_png", "rgb8_interlaced.png", png(w, h, 8, 2, rgb, interlace=1))
    put("fuzz_png", "grey1.png", png(8, 2, 1, 0, [b"\xAA", b"\x55"]))


# ---- BMP ------------------------------------------------------------------------------------

def bmp(width, height, bits, pixels, palette=b"", compression=0, header_size=40, masks=b"", top_down=False):
    info = struct.pack("<IiiHHIIiiII", header_size, width, -height if top_down else height, 1, bits, compression,
                       len(pixels), 2835, 2835, len(palette) // 4, 0)
    info += masks
    info += b"\x00" * (header_size - len(info)) if header_size > len(info) else b""
    offset = 14 + len(info) + len(palette)
    return b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + info + palette + pixels


def padded(row):
    return row + b"\x00" * ((4 - len(row) % 4) % 4)


def bmp_seeds():
    w, h = 5, 3
    rows24 = b"".join(padded(bytes(c for x in range(w) for c in reversed(pixel(x, y)))) for y in range(h))
    put("fuzz_bmp", "rgb24.bmp", bmp(w, h, 24, rows24))
    put("fuzz_bmp", "rgb24_top_down.bmp", bmp(w, h, 24, rows24, top_down=True))
    rows32 = b"".join(bytes(c for x in range(w) for c in reversed(pixel(x, y) + (255,))) for y in range(h))
    masks = struct.pack("<IIII", 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)
    put("fuzz_bmp", "bitfields32_v4.bmp", bmp(w, h, 32, rows32, compression=3, header_size=108, masks=masks))
    rows16 = b"".join(padded(b"".join(struct.pack("<H", (x * 3000 + y * 7) & 0x7FFF) for x in range(w))) for y in range(h))
    put("fuzz_bmp", "rgb555.bmp", bmp(w, h, 16, rows16))
    palette = b"".join(bytes([b, g, r, 0]) for r, g, b in [(0, 0, 0), (255, 255, 255), (255, 0, 0), (0, 0, 255)])
    rows8 = b"".join(padded(bytes((x + y) % 4 for x in range(w))) for y in range(h))
    put("fuzz_bmp", "palette8.bmp", bmp(w, h, 8, rows8, palette))
    rows4 = b"".join(padded(bytes([0x12, 0x30, 0x10])) for y in range(h))
    put("fuzz_bmp", "palette4.bmp", bmp(w, h, 4, rows4, palette))
    rows1 = b"".join(padded(bytes([0xA8])) for y in range(h))
    put("fuzz_bmp", "mono.bmp", bmp(w, h, 1, rows1, palette[:8]))
    # RLE8: a run, an absolute run, a delta, end of line, end of picture.
    rle8 = bytes([3, 1, 0, 3, 2, 3, 1, 0, 0, 0, 0, 2, 1, 1, 2, 0, 0, 0, 1])
    put("fuzz_bmp", "rle8.bmp", bmp(w, h, 8, rle8, palette, compression=1))
    rle4 = bytes([4, 0x12, 0, 3, 0x31, 0x20, 0, 0, 5, 0x33, 0, 1])
    put("fuzz_bmp", "rle4.bmp", bmp(w, h, 4, rle4, palette, compression=2))
    core = struct.pack("<IHHHH", 12, w, h, 1, 24)
    put("fuzz_bmp", "core_header.bmp", b"BM" + struct.pack("<IHHI", 26 + len(rows24), 0, 0, 26) + core + rows24)


# ---- JPEG -----------------------------------------------------------------------------------

def cjpeg(name, ppm, *options):
    out = subprocess.run(["cjpeg", *options], input=ppm, stdout=subprocess.PIPE, check=True).stdout
    put("fuzz_jpeg", name, out)


def jpeg_seeds():
    w, h = 16, 10
    colour = b"P6\n%d %d\n255\n" % (w, h) + bytes(c for y in range(h) for x in range(w) for c in pixel(x, y))
    grey = b"P5\n%d %d\n255\n" % (w, h) + bytes((x * 16 + y) & 255 for y in range(h) for x in range(w))
    cjpeg("baseline.jpg", colour, "-quality", "80")
    cjpeg("progressive.jpg", colour, "-progressive")
    cjpeg("grey.jpg", grey)
    cjpeg("restart_marks.jpg", colour, "-restart", "1B", "-sample", "1x1")
    cjpeg("optimized_444.jpg", colour, "-optimize", "-sample", "1x1")
    cjpeg("arithmetic.jpg", colour, "-arithmetic")
    cjpeg("rgb.jpg", colour, "-rgb")


# ---- Data files, date lists, iCalendar ------------------------------------------------------

def text_seeds():
    put("fuzz_data_file", "worked_example.ini",
        "[Standard]\nModus=1\nBundesland=BY\nCountdownDatum=24.12.2025\nCountdownATM=2\n"
        "TagBreite=80\nTagHoehe=60\nFarbeSA=$00C0C0C0\n"
        "[Termine]\n0000=12.03.2025;Zahnarzt;clRed;\n0001=14.03.2025;Elternabend;$0000FF00;\n"
        "[Geburtstage]\n0000=11.03.1970;Anna;clYellow;\n0001=29.02.1980;Schalttag;clAqua;\n"
        "[Zyklisch]\n0000=01.03.2025;7;Sport;clLime;2;\n0001=05.03.2025;0;nie;clLime;3;;\n"
        "[Zeitraum]\n0000=08.03.2025;20.03.2025;Ferien;clSilver;0;\n"
        "[Multi]\n0000=Kurs;clFuchsia;1;10.03.2025-12.03.2025;17.03.2025;-01.01.2000;30.03.2025-;\n"
        "[Notiz]\n0000=Eine Notiz\n0001=\"in Anführungszeichen\"\n")
    put("fuzz_data_file", "windows1252_crlf.ini",
        b"[Standard]\r\nBundesland=TH\r\n[Termine]\r\n0000=11.03.2025;Gr\xfc\xdfe \x80 \x81;clBlue;\r\n"
        b"; Kommentar\r\n[Notiz]\r\n0000=  Th\xfcringen  \r\n")
    put("fuzz_data_file", "bom_and_junk.ini",
        "\ufeffvor der ersten Sektion\n[ Termine ]\n0000 = kein Datum ; x ;\n= leer\n[Termine]\n0000=13.03.2025;doppelt;\n"
        "[kaputt\n[Zyklisch]\n0000=10.03.2025;-3;rückwärts;clRed;9;\n0001=10.03.2025;2147483647;groß;;;\n")

    lists = {
        "ranges.txt": "01.05.2025-03.05.2025;10.05.2025;20.05.2025-;-01.01.2025;",
        "open_to_the_end.txt": "-31.12.9999;",
        "unreadable.txt": "xx-yy;31.02.2025;-;;1.5.2025 - 3.5.2025 ;",
        "adjacent.txt": "01.03.2025;02.03.2025;03.03.2025-05.03.2025;04.03.2025;",
    }
    for i, (name, text) in enumerate(lists.items()):
        put("fuzz_date_list", name, bytes([i, 7 * i, i]) + text.encode())

    put("fuzz_ics", "events.ics",
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//zimWandblatt//Samen//DE\r\n"
        "BEGIN:VEVENT\r\nUID:1@beispiel\r\nDTSTART;VALUE=DATE:20250310\r\nDTEND;VALUE=DATE:20250312\r\n"
        "SUMMARY:Ferien\\, erste Woche\\; mit Escapes\r\nDESCRIPTION:Zeile eins\\nZeile zwei\r\n"
        " gefaltet\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:2@beispiel\r\nDTSTART;TZID=Europe/Berlin:20250311T090000\r\n"
        "DTEND;TZID=Europe/Berlin:20250311T100000\r\nSUMMARY:Termin mit Zeit\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nDTSTART:20250315T230000Z\r\nDURATION:P1D\r\nSUMMARY:UTC\r\nEND:VEVENT\r\n"
        "END:VCALENDAR\r\n")
    put("fuzz_ics", "windows1252.ics",
        b"BEGIN:VCALENDAR\nBEGIN:VEVENT\nDTSTART:20250401\nSUMMARY:Gr\xfc\xdfe\nEND:VEVENT\nEND:VCALENDAR\n")
    put("fuzz_ics", "recurring.ics",
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTIMEZONE\r\nTZID:Eigene\r\nBEGIN:STANDARD\r\n"
        "DTSTART:19701025T030000\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nTZOFFSETFROM:+0200\r\n"
        "TZOFFSETTO:+0100\r\nEND:STANDARD\r\nBEGIN:DAYLIGHT\r\nDTSTART:19700329T020000\r\n"
        "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
        "END:DAYLIGHT\r\nEND:VTIMEZONE\r\n"
        "BEGIN:VEVENT\r\nUID:serie\r\nDTSTART;TZID=Eigene:20240105T183000\r\nDURATION:PT2H\r\n"
        "RRULE:FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1;UNTIL=20251231T000000Z\r\n"
        "RDATE;VALUE=DATE:20240704\r\nEXDATE;TZID=Eigene:20240229T183000\r\nSUMMARY:Serie\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:serie\r\nRECURRENCE-ID;TZID=Eigene:20240131T183000\r\n"
        "DTSTART;TZID=Eigene:20240201T090000\r\nSUMMARY:verschoben\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:19700101\r\nRRULE:FREQ=YEARLY;BYWEEKNO=-1;BYDAY=SU;WKST=SU\r\n"
        "STATUS:CONFIRMED\r\nSUMMARY:jedes Jahr\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
    put("fuzz_ics", "broken.ics",
        "BEGIN:VCALENDAR\nBEGIN:VEVENT\nDTSTART:2025\nSUMMARY:kein Datum\nEND:VEVENT\nBEGIN:VEVENT\n"
        "DTSTART:20250231\nEND:VCALENDAR\n")


def day_picture_seeds():
    """Pictures of the other corpora behind a cell size and a kind (0 PNG, 1 JPEG, 2 bitmap)."""
    picks = [("fuzz_png", "rgb8_interlaced.png", 0), ("fuzz_png", "grey8.png", 0),
             ("fuzz_jpeg", "progressive.jpg", 1), ("fuzz_jpeg", "baseline.jpg", 1),
             ("fuzz_bmp", "rle8-tall-top-down.bmp", 2), ("fuzz_bmp", "rgb24.bmp", 2)]
    for target, name, kind in picks:
        with open(os.path.join(CORPUS, target, name), "rb") as f:
            picture = f.read()
        put("fuzz_day_picture", name, bytes([3, 1, kind]) + picture)


png_seeds()
bmp_seeds()
jpeg_seeds()
text_seeds()
day_picture_seeds()
