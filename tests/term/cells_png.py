#!/usr/bin/env python3
"""Draws tmux capture-pane -e -p output (half-block cells) as a PNG: one
pixel a half cell, so the picture is what the terminal shows."""
import re
import sys
import zlib
import struct

ANSI = [0x000000, 0xcd0000, 0x00cd00, 0xcdcd00, 0x0000ee, 0xcd00cd, 0x00cdcd, 0xe5e5e5,
        0x7f7f7f, 0xff0000, 0x00ff00, 0xffff00, 0x5c5cff, 0xff00ff, 0x00ffff, 0xffffff]
LEVELS = [0, 95, 135, 175, 215, 255]


def palette(i):
    if i < 16:
        return ANSI[i]
    if i < 232:
        i -= 16
        return LEVELS[i // 36] << 16 | LEVELS[i // 6 % 6] << 8 | LEVELS[i % 6]
    g = 8 + 10 * (i - 232)
    return g << 16 | g << 8 | g


def cells(text):
    rows = []
    for line in text.split('\n'):
        fg, bg, row = 0xe5e5e5, 0, []
        for m in re.finditer(r'\x1b\[([0-9;]*)m|([^\x1b])', line):
            if m.group(2) is not None:
                row.append((fg, bg) if m.group(2) == '\u2580' else (bg, bg))
                continue
            p = [int(x) if x else 0 for x in m.group(1).split(';')]
            i = 0
            while i < len(p):
                c = p[i]
                if c in (38, 48) and p[i + 1] == 2:
                    v = p[i + 2] << 16 | p[i + 3] << 8 | p[i + 4]
                    i += 5
                elif c in (38, 48) and p[i + 1] == 5:
                    v = palette(p[i + 2])
                    i += 3
                else:
                    v = None
                    i += 1
                    if c == 0:
                        fg, bg = 0xe5e5e5, 0
                    elif c == 39:
                        fg = 0xe5e5e5
                    elif c == 49:
                        bg = 0
                    elif 30 <= c <= 37:
                        fg = ANSI[c - 30]
                    elif 90 <= c <= 97:
                        fg = ANSI[c - 90 + 8]
                    elif 40 <= c <= 47:
                        bg = ANSI[c - 40]
                    elif 100 <= c <= 107:
                        bg = ANSI[c - 100 + 8]
                    continue
                if c == 38:
                    fg = v
                else:
                    bg = v
        rows.append(row)
    return rows


def png(rows, path, scale=4):
    w = max(len(r) for r in rows)
    raw = b''
    for r in rows:
        for half in (0, 1):
            line = b''.join(struct.pack('>I', (r[x][half] if x < len(r) else 0))[1:] * scale for x in range(w))
            raw += (b'\0' + line) * scale
    def chunk(t, d):
        return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))
    data = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w * scale, len(rows) * 2 * scale, 8, 2, 0, 0, 0))
    data += chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b'')
    open(path, 'wb').write(data)


if __name__ == '__main__':
    png(cells(open(sys.argv[1], encoding='utf-8').read()), sys.argv[2])
