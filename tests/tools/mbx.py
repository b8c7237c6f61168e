#!/usr/bin/env python3
"""An MBX reader and writer written from the byte form alone, to check the C++ one.

usage: mbx.py roundtrip|dump|presets|sample  (MBX bytes on standard input, results on standard output)
"presets" dumps like "dump", but a zstd-stored value holding MBX (a packed preset) is inflated by
the zstd program and dumped as "mbx:" and its tree.
A tree is (name, [(attribute name, value)], value or None, [children]); a value is (tag, payload).
"""
import struct
import sys

MAGIC = b"\0MBX"
WIDTHS = {b"1": "<b", b"2": "<h", b"4": "<i", b"8": "<q", b"f": "<f", b"d": "<d"}


def read_cstring(data, pos):
    end = data.index(b"\0", pos)
    return data[pos:end], end + 1


def read_value(data, pos):
    tag = data[pos:pos + 1]
    pos += 1
    if tag in WIDTHS:
        size = struct.calcsize(WIDTHS[tag])
        return (tag, struct.unpack_from(WIDTHS[tag], data, pos)[0]), pos + size
    if tag == b"s":
        text, pos = read_cstring(data, pos)
        return (b"s", text.decode("latin-1")), pos
    if tag == b"u":
        (size,) = struct.unpack_from("<I", data, pos)
        return (b"s", data[pos + 4:pos + 4 + size].decode("utf-8")), pos + 4 + size
    if tag in (b"b", b"z", b"x", b"B", b"Z", b"X"):
        fmt = "<I" if tag.islower() else "<Q"
        (size,) = struct.unpack_from(fmt, data, pos)
        pos += struct.calcsize(fmt)
        return (tag.lower(), data[pos:pos + size]), pos + size
    raise ValueError("unknown tag %r" % tag)


def write_value(tag, payload):
    if tag in (b"1", b"2", b"4", b"8"):
        for narrow in (b"1", b"2", b"4", b"8"):
            bits = 8 * struct.calcsize(WIDTHS[narrow])
            if -(1 << (bits - 1)) <= payload < (1 << (bits - 1)):
                return narrow + struct.pack(WIDTHS[narrow], payload)
    if tag in (b"f", b"d"):
        return tag + struct.pack(WIDTHS[tag], payload)
    if tag == b"s":
        if all(ord(c) < 256 for c in payload):
            return b"s" + payload.encode("latin-1") + b"\0"
        raw = payload.encode("utf-8", "surrogatepass")
        return b"u" + struct.pack("<I", len(raw)) + raw
    return tag + struct.pack("<I", len(payload)) + payload


def read_tree(data):
    if data[:4] != MAGIC:
        raise ValueError("not MBX")
    pos, stack, root = 4, [], None
    while True:
        command = data[pos:pos + 1]
        pos += 1
        if command == b"X":
            raw, pos = read_cstring(data, pos)
            item = (raw.decode("utf-8"), [], [None], [])
            if stack:
                stack[-1][3].append(item)
            else:
                root = item
            stack.append(item)
        elif command == b"A":
            raw, pos = read_cstring(data, pos)
            value, pos = read_value(data, pos)
            stack[-1][1].append((raw.decode("latin-1"), value))
        elif command == b"V":
            stack[-1][2][0], pos = read_value(data, pos)
        elif command == b"/":
            stack.pop()
        elif command == b"~":
            return root
        else:
            raise ValueError("bad command %r" % command)


def write_tree(item, depth=0):
    name, attributes, value, children = item
    out = b"X" + name.encode("utf-8") + b"\0"
    for attribute, attribute_value in attributes:
        out += b"A" + attribute.encode("latin-1") + b"\0" + write_value(*attribute_value)
    if value[0] is not None and value[0][1] not in ("", b""):
        out += b"V" + write_value(*value[0])
    out += b"".join(write_tree(child, depth + 1) for child in children)
    return out + (b"/" if depth else b"~")


def describe(value):
    tag, payload = value
    kind = {b"1": "i", b"2": "i", b"4": "i", b"8": "i"}.get(tag, tag.decode())
    if tag in (b"f", b"d"):
        return kind + ":" + repr(payload)
    if tag in (b"b", b"z", b"x"):
        return "b" + tag.decode() + ":" + payload.hex()
    return kind + ":" + str(payload)


def dump(item):
    name, attributes, value, children = item
    text = name + "[" + "".join(a + "=" + describe(v) + ";" for a, v in attributes) + "]("
    text += (describe(value[0]) if value[0] is not None else "") + "){"
    return text + "".join(dump(child) for child in children) + "}"


def dump_presets(item):
    name, attributes, value, children = item
    text = name + "[" + "".join(a + "=" + describe(v) + ";" for a, v in attributes) + "]("
    if value[0] is not None and value[0][0] == b"x":
        import subprocess
        inner = subprocess.run(["zstd", "-d", "-c", "-q"], input=value[0][1], stdout=subprocess.PIPE,
                               check=True).stdout
        text += "mbx:" + dump_presets(read_tree(inner))
    elif value[0] is not None:
        text += describe(value[0])
    return text + "){" + "".join(dump_presets(child) for child in children) + "}"


def sample():
    values = [("i8", (b"1", -7)), ("i16", (b"2", -300)), ("i32", (b"4", 70000)),
              ("i64", (b"8", -5000000000)), ("f", (b"f", 1.5)), ("d", (b"d", -2.25)),
              ("latin", (b"s", "caf\u00e9")), ("wide", (b"s", "\u4e2d \U0001F600")), ("empty", (b"s", ""))]
    children = [("raw", [], [(b"b", bytes([0, 1, 254, 255]))], []),
                ("n\u00e4me", [], [(b"s", "v")], [("deeper", [], [(b"8", 1 << 40)], [])])]
    return ("root", values, [(b"4", 5)], children)


if __name__ == "__main__":
    command = sys.argv[1]
    if command == "sample":
        sys.stdout.buffer.write(MAGIC + write_tree(sample()))
    else:
        tree = read_tree(sys.stdin.buffer.read())
        if command == "dump":
            sys.stdout.write(dump(tree))
        elif command == "presets":
            sys.stdout.write(dump_presets(tree))
        else:
            sys.stdout.buffer.write(MAGIC + write_tree(tree))
