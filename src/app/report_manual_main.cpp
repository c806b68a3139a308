// Writes ops-report's manual page: the template (version and date already filled in) with the reports
// and their options from the registry, so that the page names every report the tool runs.
#include "report/ToolOptions.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: ops-report-manual <template> <page>\n");
        return 1;
    }
    QFile in(QFile::decodeName(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "ops-report-manual: %s: %s\n", argv[1], qPrintable(in.errorString()));
        return 1;
    }
    QString page = QString::fromUtf8(in.readAll());
    page.replace(QStringLiteral("@REPORT_NAMES@"), reporttool::manualReportNames());
    page.replace(QStringLiteral("@REPORTS@\n"), reporttool::manualReports());
    page.replace(QStringLiteral("@REPORT_OPTIONS@\n"), reporttool::manualReportOptions());
    QFile out(QFile::decodeName(argv[2]));
    if (!out.open(QIODevice::WriteOnly) || out.write(page.toUtf8()) < 0 || !out.flush()) {
        std::fprintf(stderr, "ops-report-manual: %s: %s\n", argv[2], qPrintable(out.errorString()));
        return 1;
    }
    return 0;
}
