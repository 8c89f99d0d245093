"""Prints, as JSON, what a saved picture says about itself, read with
readers other than Qt: a PNG's text chunks, an SVG's title and desc, a PDF's
document information (pdfinfo) and XMP metadata (pdfinfo -meta).

    picture_notes.py FILE
"""

import json
import struct
import subprocess
import sys
import xml.etree.ElementTree as ElementTree
import zlib


def png_notes(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit("not a PNG")
    notes, at = {}, 8
    while at < len(data):
        (length,) = struct.unpack(">I", data[at:at + 4])
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"tEXt":
            key, text = body.split(b"\0", 1)
            notes[key.decode("latin-1")] = text.decode("latin-1")
        elif kind == b"zTXt":
            key, rest = body.split(b"\0", 1)
            notes[key.decode("latin-1")] = zlib.decompress(rest[1:]).decode("latin-1")
        elif kind == b"iTXt":
            key, rest = body.split(b"\0", 1)
            compressed, rest = rest[0], rest[2:]
            _language, _translated, text = rest.split(b"\0", 2)
            notes[key.decode("latin-1")] = (zlib.decompress(text) if compressed else text).decode("utf-8")
    return notes


def svg_notes(data):
    root = ElementTree.fromstring(data)
    ns = "{http://www.w3.org/2000/svg}"
    return {"title": root.findtext(ns + "title"), "desc": root.findtext(ns + "desc")}


def pdf_notes(path):
    info = subprocess.run(["pdfinfo", path], capture_output=True, text=True, check=True).stdout
    notes = {}
    for line in info.splitlines():
        key, _, value = line.partition(":")
        notes[key.strip()] = value.strip()
    meta = subprocess.run(["pdfinfo", "-meta", path], capture_output=True, text=True, check=True).stdout
    start = meta.find("<x:xmpmeta")
    end = meta.find("</x:xmpmeta>") + len("</x:xmpmeta>")
    root = ElementTree.fromstring(meta[start:end])
    ns = {"rdf": "http://www.w3.org/1999/02/22-rdf-syntax-ns#", "dc": "http://purl.org/dc/elements/1.1/",
          "pdf": "http://ns.adobe.com/pdf/1.3/", "xmp": "http://ns.adobe.com/xap/1.0/"}
    description = root.find(".//rdf:Description", ns)
    notes["xmp:Subject"] = description.findtext("dc:description/rdf:Alt/rdf:li", namespaces=ns)
    notes["xmp:Keywords"] = description.findtext("pdf:Keywords", namespaces=ns)
    notes["xmp:CreatorTool"] = description.findtext("xmp:CreatorTool", namespaces=ns)
    return notes


path = sys.argv[1]
with open(path, "rb") as f:
    data = f.read()
if data.startswith(b"%PDF"):
    result = pdf_notes(path)
elif data.startswith(b"\x89PNG"):
    result = png_notes(data)
else:
    result = svg_notes(data)
json.dump(result, sys.stdout, ensure_ascii=False)
