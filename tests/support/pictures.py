"""Reading the picture files that tests compare: binary PPM and 8-bit PNG,
each as its width, height and red, green, blue bytes."""

import struct
import zlib

def read_ppm(path):
    """Width, height and the red, green, blue bytes of a binary 8-bit PPM file."""
    with open(path, "rb") as f:
        data = f.read()
    # Header: P6, width, height, maxval, each followed by white space.
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos) + 1
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    pos += 1
    if fields[0] != b"P6" or int(fields[3]) != 255:
        raise ValueError("%s is no 8-bit binary PPM" % path)
    w, h = int(fields[1]), int(fields[2])
    pixels = data[pos:pos + w * h * 3]
    if len(pixels) != w * h * 3:
        raise ValueError("%s is cut short" % path)
    return w, h, pixels


def read_png(path):
    """Width, height and the red, green, blue bytes of an 8-bit RGB or RGBA
    PNG file (RGBA laid over white)."""
    with open(path, "rb") as f:
        return decode_png(f.read())


def decode_png(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("no PNG data")
    at = 8
    idat = b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            w, h, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace != 0:
                raise ValueError("PNG of a kind not read here: depth %d, colour type %d, interlace %d"
                                 % (depth, colour, interlace))
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = w * channels
    rows = []
    prev = bytearray(stride)
    for y in range(h):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    pixels = bytearray()
    for line in rows:
        if channels == 3:
            pixels += line
            continue
        for x in range(w):
            px = line[x * 4:x * 4 + 4]
            alpha = px[3] / 255  # over white
            pixels += bytes(round(v * alpha + 255 * (1 - alpha)) for v in px[:3])
    return w, h, bytes(pixels)
