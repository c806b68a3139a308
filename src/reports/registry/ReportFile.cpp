#include "reports/registry/ReportFile.h"

#include "reports/output/GridCsv.h"
#include "spreadsheet/OutputFile.h"
#include "spreadsheet/Workbook.h"

#include <QFileInfo>

namespace reports {

std::optional<ReportFormat> reportFormatOf(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("xlsx"))
        return ReportFormat::Workbook;
    if (suffix == QLatin1String("pdf"))
        return ReportFormat::Pdf;
    if (suffix == QLatin1String("csv"))
        return ReportFormat::Csv;
    return std::nullopt;
}

namespace {

// The window's export names its file by cutting the chosen name at the first "."; here the file is
// exactly the one given: the export writes a pending file beside it whose name it keeps as it is
// ("~ops-report-XXXXXX.xlsx"), which then takes the target's place.
QString writeWorkbookExactly(const ReportDescription &report, const ui::GridData &grid, const ReportInputs &inputs,
                             const QString &path, const std::function<void(const QString &)> &pendingName)
{
    const QString target = output::absolutePath(path);
    const auto tell = [&](const QString &name) {
        if (pendingName)
            pendingName(name);
    };
    try {
        output::PendingFile file(target, QStringLiteral("~ops-report-"), QStringLiteral(".xlsx"));
        tell(file.path());
        try {
            report.writeWorkbook(grid, file.path(), inputs);
        } catch (const sheet::SpreadsheetError &e) {
            tell(QString());
            QString why = e.message();
            throw output::OutputFailure{target, why.replace(file.path(), target)};
        }
        tell(QString());
        file.commit();
    } catch (const output::FileError &e) {
        tell(QString());
        throw output::OutputFailure{target, e.reason};
    }
    return target;
}

} // namespace

QString writeReportFile(const ReportDescription &report, db::Connection &c, const ui::GridData &grid,
                        const ReportInputs &inputs, const QString &path, QString *note,
                        const std::function<void(const QString &pending)> &pendingName)
{
    switch (reportFormatOf(path).value_or(ReportFormat::Csv)) {
    case ReportFormat::Workbook:
        return writeWorkbookExactly(report, grid, inputs, path, pendingName);
    case ReportFormat::Pdf:
        return report.writeOwnPdf ? report.writeOwnPdf(c, grid, path, inputs, note)
                                  : writeReportPdf(grid, report.printHeading(inputs), path);
    case ReportFormat::Csv:
        break;
    }
    return writeGridCsv(grid, path);
}

} // namespace reports
