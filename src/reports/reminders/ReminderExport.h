#pragma once
// The register of a batch of payment reminders as a workbook: one sheet "催缴登记", the columns of the
// register in row 1 and one row per notice below (amounts as numbers shown "#0.00", months as text
// "YYYY-MM"), so that it reads back as the CSV does.
#include "reports/frame/ExportProgress.h"
#include "reports/output/ReportPrint.h"
#include "reports/reminders/ReminderEngine.h"

#include <QDate>

namespace reports {

QString reminderRegisterExportName(const QDate &today);   // "催缴通知登记表_yyyymmdd"
QString reminderRegisterExportedMessage();
QString reminderRunText(const CutOff &cut, const ReminderFilter &filter);   // cut-off and filters
PrintHeading reminderRegisterPrintHeading(const CutOff &cut, const ReminderFilter &filter, const QDate &today);

// Writes the register grid; returns the file written (exportTargetName). Throws sheet::SpreadsheetError.
QString ExportReminderRegister(const ui::GridData &grid, const QString &chosenName, const PrintHeading &heading,
                               ExportProgress *progress = nullptr);

} // namespace reports
