"""Turns PNG pictures into MIMG blocks compiled into the program (standard library only).

Usage: png_to_mimg.py OUTPUT.cpp NAME=PICTURE.png ...
Writes, for each NAME, `extern const unsigned char NAME[]` and `extern const int NAMESize`:
an MIMG container of type 0 (36-byte header, then zlib of blue, green, red, alpha rows). The
PNG files must be 8-bit RGBA or RGB without interlacing, as tools/draw_file_icons.py writes.
"""
import struct
import sys
import zlib


def read_png(path):
    with open(path, "rb") as file:
        data = file.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit(f"{path}: not a PNG file")
    position, idat, header = 8, b"", None
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        position += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise SystemExit(f"{path}: only 8-bit RGB or RGBA without interlacing")
    channels = 4 if colour == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                estimate = left + up - corner
                distances = (abs(estimate - left), abs(estimate - up), abs(estimate - corner))
                predictor = (left, up, corner)[distances.index(min(distances))]
                line[i] = (line[i] + predictor) & 255
        rows.append(bytes(line))
        previous = line
    pixels = bytearray()
    for line in rows:
        for x in range(width):
            r, g, b = line[x * channels:x * channels + 3]
            a = line[x * channels + 3] if channels == 4 else 255
            pixels += bytes((b, g, r, a))
    return width, height, bytes(pixels)


def mimg(width, height, pixels):
    return b"MIMG" + struct.pack("<6i", width, height, 0, 0, 0, 0) + bytes(8) + zlib.compress(pixels, 9)


def main():
    output, pairs = sys.argv[1], sys.argv[2:]
    lines = ["// Made by tools/png_to_mimg.py from the PNG pictures; not edited by hand.", ""]
    for pair in pairs:
        name, path = pair.split("=", 1)
        block = mimg(*read_png(path))
        lines.append(f"extern const unsigned char {name}[] = {{")
        for start in range(0, len(block), 20):
            lines.append("    " + ", ".join(str(b) for b in block[start:start + 20]) + ",")
        lines.append("};")
        lines.append(f"extern const int {name}Size = {len(block)};")
        lines.append("")
    with open(output, "w") as file:
        file.write("\n".join(lines))


if __name__ == "__main__":
    main()
