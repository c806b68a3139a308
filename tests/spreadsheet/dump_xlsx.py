"""Dumps what the spreadsheet tests check of an .xlsx file as JSON, read with openpyxl
(a reader independent of the writer under test)."""
import json
import sys
import xml.etree.ElementTree as ET
import zipfile

import openpyxl

NS = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"


def colour(c):
    return c.rgb if c is not None and c.type == "rgb" else None


def raw_borders(path, wb):
    """Border styles per cell as the file stores them. openpyxl rebuilds the borders of merged
    cells from the range's outline, which would hide what was really written."""
    with zipfile.ZipFile(path) as z:
        root = ET.fromstring(z.read("xl/worksheets/sheet1.xml"))
    out = {}
    for c in root.iter(NS + "c"):
        b = wb._borders[wb._cell_styles[int(c.get("s", "0"))].borderId]
        out[c.get("r")] = [b.left.style, b.right.style, b.top.style, b.bottom.style]
    return out


def cell_info(cell, borders):
    fill = cell.fill
    return {
        "value": cell.value,
        "type": cell.data_type,
        "format": cell.number_format,
        "align": cell.alignment.horizontal,
        "wrap": bool(cell.alignment.wrap_text),
        "fill": colour(fill.fgColor) if fill.fill_type == "solid" else None,
        "font": {"name": cell.font.name, "bold": bool(cell.font.b), "size": cell.font.sz},
        "border": borders.get(cell.coordinate, [None] * 4),
    }


def raw_print(path):
    """The page header and footer and the print scale and page order, as the file stores them."""
    with zipfile.ZipFile(path) as z:
        root = ET.fromstring(z.read("xl/worksheets/sheet1.xml"))
    out = {"header": None, "footer": None, "scale": None, "pageOrder": None}
    hf = root.find(NS + "headerFooter")
    if hf is not None:
        h, f = hf.find(NS + "oddHeader"), hf.find(NS + "oddFooter")
        out["header"] = h.text if h is not None else None
        out["footer"] = f.text if f is not None else None
    ps = root.find(NS + "pageSetup")
    if ps is not None:
        out["scale"] = int(ps.get("scale")) if ps.get("scale") else None
        out["pageOrder"] = ps.get("pageOrder")
    return out


def page_setup(ws, path):
    """How the sheet prints: orientation, paper, fit to pages or scale, page order, print titles,
    header and footer, and the frozen panes."""
    ps = ws.page_setup
    fit = ws.sheet_properties.pageSetUpPr
    return dict(raw_print(path), **{
        "orientation": ps.orientation,
        "paperSize": int(ps.paperSize) if ps.paperSize is not None else None,
        "fitToPage": bool(fit is not None and fit.fitToPage),
        # an absent attribute means 1 page (the file format's default), as spreadsheet programs read it
        "fitToWidth": int(ps.fitToWidth) if ps.fitToWidth is not None else 1,
        "fitToHeight": int(ps.fitToHeight) if ps.fitToHeight is not None else 1,
        "printTitleRows": ws.print_title_rows,
        "printTitleCols": ws.print_title_cols,
        "freeze": ws.freeze_panes,
    })


def main(path):
    wb = openpyxl.load_workbook(path)
    ws = wb.worksheets[0]
    borders = raw_borders(path, wb)
    out = {
        "sheets": wb.sheetnames,
        "cells": {c.coordinate: cell_info(c, borders) for c in ws._cells.values()},
        "merges": sorted(str(r) for r in ws.merged_cells.ranges),
        "widths": {k: d.width for k, d in ws.column_dimensions.items() if d.customWidth},
        "hidden": sorted(k for k, d in ws.column_dimensions.items() if d.hidden),
        "rowHeights": {str(k): d.height for k, d in ws.row_dimensions.items() if d.height is not None},
        "page": page_setup(ws, path),
    }
    json.dump(out, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1])
