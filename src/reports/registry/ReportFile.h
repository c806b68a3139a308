#pragma once
// A run's file in the format its name ends with, written exactly under that name, as every front end
// without a window writes it (ops-report --out, the browser's downloads).
#include "reports/frame/ReportDescription.h"

#include <functional>

namespace reports {

enum class ReportFormat { Workbook, Pdf, Csv };
// By the name's ending (.xlsx, .pdf, .csv, any case); none for another ending.
std::optional<ReportFormat> reportFormatOf(const QString &path);

// Writes the grid of a run as .xlsx (the window's export), .pdf (the printed pages, or the report's
// own PDF) or .csv, through the output door; returns the absolute file written. `note` receives what a
// report's own PDF says of itself (pages written); `pendingName` is told the temporary name a
// workbook is written under, and an empty text when it took the target's place or was dropped.
// Throws output::OutputFailure, PrintError, ReportInputError, ReportNothingToSend, db::DbError (the
// connection is used by a report's own PDF only).
QString writeReportFile(const ReportDescription &report, db::Connection &c, const ui::GridData &grid,
                        const ReportInputs &inputs, const QString &path, QString *note = nullptr,
                        const std::function<void(const QString &pending)> &pendingName = {});

} // namespace reports
