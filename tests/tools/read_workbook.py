#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Reads a workbook with openpyxl, independently of the program's writer, and prints
# what the tests compare as JSON: per sheet the cells with their type and style, the
# number of images, and a digest of every part of the package.
import hashlib
import json
import sys
import zipfile

import openpyxl


def color(c):
    return c.rgb if c is not None and c.type == "rgb" else None


path = sys.argv[1]
wb = openpyxl.load_workbook(path)
sheets = []
for ws in wb.worksheets:
    cells = []
    for row in ws.iter_rows():
        for c in row:
            if c.value is None and c.fill.fill_type is None:
                continue
            cells.append({
                "row": c.row - 1, "col": c.column - 1,
                "value": c.value if isinstance(c.value, (int, float, str)) else str(c.value),
                "type": c.data_type, "bold": bool(c.font.b), "italic": bool(c.font.i),
                "font": color(c.font.color), "fill": color(c.fill.fgColor) if c.fill.fill_type else None,
                "format": c.number_format, "align": c.alignment.horizontal,
                "link": c.hyperlink.target if c.hyperlink else None,
            })
    sheets.append({"name": ws.title, "maxCol": ws.max_column, "images": len(ws._images), "cells": cells})
with zipfile.ZipFile(path) as z:
    parts = {n: hashlib.sha256(z.read(n)).hexdigest() for n in z.namelist()}
print(json.dumps({"sheets": sheets, "parts": parts}))
