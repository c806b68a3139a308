"""Prints what the report tests check of an .xlsx file as JSON, read with openpyxl (a reader
independent of the writer): the sheet names and, per cell, value, type, number format, alignment,
fill, font and border; merges and column widths."""
import json
import sys

import openpyxl


def fill_rgb(cell):
    f = cell.fill
    if f is None or f.fill_type != "solid" or f.fgColor is None or f.fgColor.type != "rgb":
        return None
    return f.fgColor.rgb


def main(path):
    wb = openpyxl.load_workbook(path)
    ws = wb.worksheets[0]
    cells = {}
    for row in ws.iter_rows():
        for c in row:
            b = c.border
            cells[c.coordinate] = {
                "value": c.value,
                "type": c.data_type,
                "format": c.number_format,
                "align": c.alignment.horizontal,
                "fill": fill_rgb(c),
                "font": c.font.name,
                "bold": bool(c.font.b),
                "size": c.font.sz,
                "border": [b.left.style, b.right.style, b.top.style, b.bottom.style],
            }
    json.dump({
        "sheets": wb.sheetnames,
        "max_column": ws.max_column,
        "max_row": ws.max_row,
        "cells": cells,
        "merges": sorted(str(r) for r in ws.merged_cells.ranges),
        "widths": {k: d.width for k, d in ws.column_dimensions.items() if d.customWidth},
    }, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1])
