#pragma once
// Reading a written workbook back with an independent reader (openpyxl, through a Python script that
// prints what it sees as JSON). A reader that fails is a test failure.
#include <QJsonObject>
#include <QString>

namespace testing_support {

// tests/spreadsheet/dump_xlsx.py: cells (value, type, format, align, wrap, fill, font, border), merges, widths,
// row heights, and the page setup (orientation, paper, fit to pages, print title rows, frozen panes).
QString dumpXlsxScript();
// tests/reports/read_sheet.py: the projects list's view of a sheet.
QString readSheetScript();

QJsonObject readWorkbook(const QString &file, const QString &script = dumpXlsxScript());

} // namespace testing_support
