#pragma once
// Writes the projects-under-management grid to a workbook. Knows no widget: the window calls it with
// its grid and progress bar, the command-line tool with the grid it computed.
#include "reports/frame/ExportProgress.h"
#include "reports/output/ReportPrint.h"
#include "ui/GridData.h"

#include <QDate>
#include <QString>

namespace reports {

// Writes grid columns 0..cols-2 to sheet columns 1..cols-1 and saves under the chosen name cut at its
// file name's first "." (plus ".xlsx"). `today` gives the sheet's date. Returns the file written.
// Throws sheet::SpreadsheetError when the file cannot be written.
QString ExportProjectListSheet(const ui::GridData &grid, const QString &chosenName, const QDate &today,
                               ExportProgress *progress = nullptr);

// The success message the window shows after the export.
QString projectListExportedMessage();
// What the printed pages carry above the grid.
PrintHeading projectListPrintHeading(const QDate &today);

} // namespace reports
