#!/usr/bin/env python3
"""Checks a written catalogue with readers we did not write: the zlib-compressed MBX form, read
by tests/tools/mbx.py, must hold the same tree as the XML text form parsed by Python's etree.

usage: compare_catalogue.py VantreelDefinition.mbx VantreelDefinition.install
Prints the element count and exits 0 when both agree; prints the first difference otherwise.
"""
import os
import sys
import xml.etree.ElementTree as etree
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import mbx  # noqa: E402


def text_of(value):
    return "" if value is None else str(value[1])


def compare(node, element, where):
    name, attributes, value, children = node
    if name != element.tag:
        sys.exit("%s: element %r against %r" % (where, name, element.tag))
    mbx_attributes = [(key, text_of(v)) for key, v in attributes]
    if mbx_attributes != list(element.attrib.items()):
        sys.exit("%s: attributes %r against %r" % (where, mbx_attributes, list(element.attrib.items())))
    if text_of(value[0] if value else None) != (element.text or "").strip():
        sys.exit("%s: value %r against %r" % (where, value, element.text))
    if len(children) != len(element):
        sys.exit("%s: %d children against %d" % (where, len(children), len(element)))
    count = 1
    for i, (child, sub) in enumerate(zip(children, element)):
        count += compare(child, sub, "%s/%s[%d]" % (where, child[0], i))
    return count


def main():
    tree = mbx.read_tree(zlib.decompress(open(sys.argv[1], "rb").read()))
    print(compare(tree, etree.parse(sys.argv[2]).getroot(), tree[0]))


if __name__ == "__main__":
    main()
