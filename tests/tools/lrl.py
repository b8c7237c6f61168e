#!/usr/bin/env python3
"""A large resource library writer and reader written from the file layout alone, to check
the C++ one. Entries and a compressed definition go through the `zstd` tool (flag 0x20), the
`bzip2` tool (flag 0x04 alone) or zlib (neither); scrambled libraries are not made.

usage: lrl.py write LIBRARY < layout.json
       lrl.py read LIBRARY FOLDER    (extracts every file entry, prints the definition's paths)

A layout: {"flags": int, "root": "name", "root_attributes": {...},
         "entries": [{"kind": "file"|"dir", "path": text, "data_hex": hex, "attributes": {...}}],
         "definition": optional raw definition text (overrides the generated XML),
         "definition_size": optional size written in the tail instead of the true one,
         "digest_hex": optional digest written in the tail instead of the true one,
         "definition_padding": optional count of blanks appended to the definition}
An entry's "attributes" override the generated "filestart" and "filesize" (for hostile files).
"""
import bisect
import hashlib
import json
import os
import struct
import subprocess
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mbx  # noqa: E402


def quoteattr(text):
    """An XML attribute value with its quotes, as xml.sax.saxutils.quoteattr makes it (that module
    pulls in urllib and http, a fifth of a second at every start)."""
    text = text.replace("&", "&amp;").replace(">", "&gt;").replace("<", "&lt;")
    text = text.replace("\n", "&#10;").replace("\r", "&#13;").replace("\t", "&#9;")
    if '"' not in text:
        return '"%s"' % text
    if "'" not in text:
        return "'%s'" % text
    return '"%s"' % text.replace('"', "&quot;")


TAIL = struct.Struct("<16sqI")


def zstd(data, decompress=False):
    args = ["zstd", "-q", "-c"] + (["-d"] if decompress else ["-3"])
    return subprocess.run(args, input=data, stdout=subprocess.PIPE, check=True).stdout


def compress(data, flags):
    if flags & 0x20:
        return zstd(data)
    if flags & 0x04:
        return subprocess.run(["bzip2", "-c"], input=data, stdout=subprocess.PIPE, check=True).stdout
    return zlib.compress(data, 9)


def element(name, attributes):
    text = "".join(" %s=%s" % (key, quoteattr(str(value))) for key, value in attributes.items())
    return "<%s%s/>" % (name, text)


def write(path, layout):
    flags = layout.get("flags", 0)
    body = bytearray()
    lines = []
    for entry in layout["entries"]:
        attributes = {"path": entry["path"]}
        if entry["kind"] == "file":
            data = bytes.fromhex(entry.get("data_hex", ""))
            attributes["filestart"] = len(body)
            attributes["filesize"] = len(data)
            body += compress(data, flags) if flags & 0x01 else data
        attributes.update(entry.get("attributes", {}))
        lines.append(element(entry["kind"], attributes))
    root = layout.get("root", "library")
    root_attributes = "".join(" %s=%s" % (k, quoteattr(str(v))) for k, v in layout.get("root_attributes", {}).items())
    definition = layout.get("definition")
    if definition is None:
        definition = "<%s%s>\n%s\n</%s>\n" % (root, root_attributes, "\n".join(lines), root)
    definition = definition.encode("utf-8") + b" " * layout.get("definition_padding", 0)
    block = compress(definition, flags) if flags & 0x02 else definition
    digest = bytes.fromhex(layout["digest_hex"]) if "digest_hex" in layout else hashlib.md5(definition).digest()
    size = layout.get("definition_size", len(block))
    with open(path, "wb") as out:
        out.write(bytes(body) + block + TAIL.pack(digest, size, flags))


def walk(item):
    yield item
    for child in item[3]:
        yield from walk(child)


def value_of(attributes, name):
    for key, (tag, payload) in attributes:
        if key == name:
            return payload
    return None


def read(path, folder):
    data = open(path, "rb").read()
    digest, size, flags = TAIL.unpack_from(data, len(data) - TAIL.size)
    data_end = len(data) - TAIL.size - size
    block = data[data_end:len(data) - TAIL.size]
    if flags & 0x02:
        block = zstd(block, decompress=True)
    if hashlib.md5(block).digest() != digest:
        raise SystemExit("digest mismatch")
    tree = mbx.read_tree(zlib.decompress(block))
    files = [item for item in walk(tree) if item[0] == "file" and value_of(item[1], "filestart") is not None]
    # Entries lie back to back: each one's stored bytes end where the next one starts.
    starts = sorted(value_of(item[1], "filestart") for item in files) + [data_end]
    for item in files:
        start, length = value_of(item[1], "filestart"), value_of(item[1], "filesize")
        stored = data[start:starts[bisect.bisect_right(starts, start)]]
        content = zstd(stored, decompress=True) if flags & 0x01 else stored[:length]
        if len(content) != length:
            raise SystemExit("entry size mismatch")
        target = os.path.join(folder, value_of(item[1], "path"))
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "wb") as out:
            out.write(content)
        print(value_of(item[1], "path"))


if __name__ == "__main__":
    if sys.argv[1] == "write":
        write(sys.argv[2], json.loads(sys.stdin.buffer.read()))
    else:
        read(sys.argv[2], sys.argv[3])
