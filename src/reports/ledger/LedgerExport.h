#pragma once
// Writes the operations analysis ledger grid to a workbook. Knows no widget: the window calls it with
// its grid, period and progress bar, the command-line tool with the grid it computed.
#include "reports/frame/ExportProgress.h"
#include "reports/ledger/LedgerEngine.h"
#include "reports/output/ReportPrint.h"
#include "ui/GridData.h"

#include <QDate>
#include <QString>

namespace reports {

// " 台账年月：" + Y + "年" + M1 + "月至" + M2 + "月"
QString ledgerPeriodText(const LedgerPeriod &period);

// Writes grid columns 0..cols-2 to sheet columns 1..cols-1 and saves under the chosen name cut at its
// file name's first "." (plus ".xlsx"). `period` gives the period line (the window's controls at the
// time of the export), `today` the sheet's date. Returns the file written.
// Throws sheet::SpreadsheetError when the file cannot be written.
QString ExportLedgerSheet(const ui::GridData &grid, const QString &chosenName, const LedgerPeriod &period,
                          const QDate &today, ExportProgress *progress = nullptr);

// The success message the window shows after the export.
QString ledgerExportedMessage();
// What the printed pages carry above the grid.
PrintHeading ledgerPrintHeading(const LedgerPeriod &period, const QDate &today);

} // namespace reports
