#!/usr/bin/env python3
"""Draws the loading screen's images: the 765 x 503 splash (a white emblem
on black) and the 840 x 118 notices (white capitals on a black band), one
per language, with a 5 x 7 pixel font. Run it here to remake the PNGs."""
import struct
import zlib

FONT = {
    'A': ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    'B': ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    'C': ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
    'D': ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    'E': ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    'F': ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    'G': ["01110", "10001", "10000", "10111", "10001", "10001", "01111"],
    'H': ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    'I': ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    'J': ["00111", "00010", "00010", "00010", "00010", "10010", "01100"],
    'K': ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    'L': ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    'M': ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    'N': ["10001", "10001", "11001", "10101", "10011", "10001", "10001"],
    'O': ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    'P': ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    'Q': ["01110", "10001", "10001", "10001", "10101", "10010", "01101"],
    'R': ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    'S': ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    'T': ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    'U': ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    'V': ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    'W': ["10001", "10001", "10001", "10101", "10101", "10101", "01010"],
    'X': ["10001", "10001", "01010", "00100", "01010", "10001", "10001"],
    'Y': ["10001", "10001", "01010", "00100", "00100", "00100", "00100"],
    'Z': ["11111", "00001", "00010", "00100", "01000", "10000", "11111"],
    '.': ["00000", "00000", "00000", "00000", "00000", "01100", "01100"],
    ' ': ["00000"] * 7,
}

NOTICES = {
    "en": ["THIS GAME USES ONGOING DATA DOWNLOADS.", "AN INTERNET CONNECTION IS REQUIRED TO PLAY."],
    "de": ["DIESES SPIEL LAEDT LAUFEND DATEN HERUNTER.", "ZUM SPIELEN IST EINE INTERNETVERBINDUNG NOETIG."],
    "fr": ["CE JEU TELECHARGE DES DONNEES EN CONTINU.", "UNE CONNEXION INTERNET EST NECESSAIRE POUR JOUER."],
    "pt": ["ESTE JOGO BAIXA DADOS CONTINUAMENTE.", "E NECESSARIA UMA CONEXAO COM A INTERNET PARA JOGAR."],
}


def write_png(path, width, height, pixels):
    rows = b"".join(b"\x00" + bytes(pixels[y * width * 4:(y + 1) * width * 4]) for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)


def splash():
    width, height = 765, 503
    pixels = bytearray([0, 0, 0, 255] * width * height)
    cx, cy = width / 2, height / 2
    for y in range(height):
        for x in range(width):
            dx, dy = x - cx, y - cy
            r2 = dx * dx + dy * dy
            ring = 150 ** 2 <= r2 <= 170 ** 2
            diamond = abs(dx) + abs(dy) <= 110 and not abs(dx) + abs(dy) <= 80
            core = abs(dx) + abs(dy) <= 40
            if ring or diamond or core:
                pixels[(y * width + x) * 4:(y * width + x) * 4 + 3] = b"\xff\xff\xff"
    write_png("splash.png", width, height, pixels)


def notice(language, lines):
    width, height, scale = 840, 118, 2
    pixels = bytearray([0, 0, 0, 255] * width * height)
    for row, text in enumerate(lines):
        text_width = len(text) * 6 * scale
        x0 = (width - text_width) // 2
        y0 = 24 + row * 40
        for i, ch in enumerate(text):
            glyph = FONT[ch]
            for gy in range(7):
                for gx in range(5):
                    if glyph[gy][gx] == "1":
                        for sy in range(scale):
                            for sx in range(scale):
                                x = x0 + (i * 6 + gx) * scale + sx
                                y = y0 + gy * scale + sy
                                pixels[(y * width + x) * 4:(y * width + x) * 4 + 3] = b"\xff\xff\xff"
    write_png("notice-%s.png" % language, width, height, pixels)


splash()
for language, lines in NOTICES.items():
    notice(language, lines)
