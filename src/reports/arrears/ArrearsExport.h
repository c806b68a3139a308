#pragma once
// The arrears trend as a workbook: the sheet "项目欠费趋势" laid out as the other report sheets
// (title, company, period and date, the header row, the rows, the "合计" row filled) and a chart sheet
// with a native line chart whose series read the report sheet's rows.
#include "reports/arrears/ArrearsEngine.h"
#include "reports/frame/ExportProgress.h"
#include "reports/output/ReportPrint.h"

#include <QDate>

namespace reports {

QString arrearsExportName(const QDate &today);   // "项目欠费趋势表_yyyymmdd"
QString arrearsExportedMessage();
QString arrearsPeriodText(const ArrearsPeriod &period);   // "2023-07 至 2024-06（12 个月）"
PrintHeading arrearsPrintHeading(const ArrearsPeriod &period, const QDate &today);

// Writes the workbook; returns the file written (exportTargetName). Throws sheet::SpreadsheetError.
QString ExportArrearsSheet(const ui::GridData &grid, const QString &chosenName, const ArrearsPeriod &period,
                           const QDate &today, ExportProgress *progress = nullptr);

} // namespace reports
