#pragma once
// Writes the receivable report grid to a workbook. Knows no widget: the window calls it with its
// grid and progress bar, the command-line tool with the grid it computed.
#include "reports/frame/ExportProgress.h"
#include "reports/output/ReportPrint.h"
#include "reports/receivables/UnreceivedEngine.h"
#include "ui/GridData.h"

#include <QDate>
#include <QString>

namespace reports {

// Writes grid columns 0..cols-2 to sheet columns 1..cols-1 under two header rows and the title
// rows with the cut-off and `today`; saves under the chosen name cut at its file name's first "."
// (plus ".xlsx") and returns the file written. Throws sheet::SpreadsheetError when writing fails.
QString ExportUnreceivedSheet(const ui::GridData &grid, const QString &chosenName, const CutOff &cut,
                              const QDate &today, ExportProgress *progress = nullptr);

// The save dialog's proposed name and the success message.
QString unreceivedExportName(const QDate &today);
QString unreceivedExportedMessage();
// What the printed pages carry above the grid.
PrintHeading unreceivedPrintHeading(const CutOff &cut, const QDate &today);

} // namespace reports
