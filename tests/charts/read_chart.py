#!/usr/bin/env python3
"""Prints what a workbook's native charts read, as JSON: every chart's title and series (name,
category and value formulas), and every cell of every sheet (value, and formula when it has one)."""
import json
import re
import sys
import zipfile
import xml.etree.ElementTree as ET

import openpyxl

C = '{http://schemas.openxmlformats.org/drawingml/2006/chart}'
A = '{http://schemas.openxmlformats.org/drawingml/2006/main}'


def formula(el):
    if el is None:
        return None
    f = el.find('.//' + C + 'f')
    return f.text if f is not None else None


def cache(el):
    """The values a viewer that does not recalculate draws: the series' stored cache, by point."""
    if el is None:
        return None
    nc = el.find('.//' + C + 'numCache')
    if nc is None:
        return None
    count = nc.find(C + 'ptCount')
    out = [None] * (int(count.get('val')) if count is not None else 0)
    for pt in nc.findall(C + 'pt'):
        i = int(pt.get('idx'))
        while len(out) <= i:
            out.append(None)
        out[i] = float(pt.find(C + 'v').text)
    return out


def charts(path):
    out = []
    with zipfile.ZipFile(path) as z:
        names = sorted((n for n in z.namelist() if re.match(r'xl/charts/chart\d+\.xml$', n)),
                       key=lambda n: int(re.search(r'(\d+)\.xml$', n).group(1)))
        for n in names:
            root = ET.fromstring(z.read(n))
            title = ''.join(t.text or '' for t in root.iter(A + 't'))
            kinds = []
            series = []
            for plot in root.iter(C + 'plotArea'):
                for child in plot:
                    tag = child.tag.replace(C, '')
                    if not tag.endswith('Chart'):
                        continue
                    grouping = child.find(C + 'grouping')
                    kinds.append(tag + ':' + (grouping.get('val') if grouping is not None else ''))
                    for ser in child.findall(C + 'ser'):
                        tx = ser.find(C + 'tx')
                        v = tx.find('.//' + C + 'v') if tx is not None else None
                        series.append({'name': v.text if v is not None else '',
                                       'categories': formula(ser.find(C + 'cat')),
                                       'values': formula(ser.find(C + 'val')),
                                       'cache': cache(ser.find(C + 'val'))})
            out.append({'part': n, 'title': title, 'kinds': kinds, 'series': series})
    return out


def sheets(path):
    formulas = openpyxl.load_workbook(path, data_only=False)
    values = openpyxl.load_workbook(path, data_only=True)
    out = {'order': formulas.sheetnames, 'cells': {}}
    for name in formulas.sheetnames:
        cells = {}
        for row in formulas[name].iter_rows():
            for c in row:
                if c.value is None:
                    continue
                entry = {'format': c.number_format}
                cached = values[name][c.coordinate].value
                if isinstance(c.value, str) and c.value.startswith('='):
                    entry['formula'] = c.value
                    entry['value'] = cached
                else:
                    entry['value'] = c.value
                cells[c.coordinate] = entry
        out['cells'][name] = cells
    return out


if __name__ == '__main__':
    print(json.dumps({'charts': charts(sys.argv[1]), 'sheets': sheets(sys.argv[1])}, ensure_ascii=False))
