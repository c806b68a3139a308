/*
 * Locates the reader scripts under OPS_SOURCE_DIR and runs one with /usr/bin/python3 on a
 * workbook, parsing its standard output as a JSON object.
 */
#include "XlsxReadBack.h"

#include <QJsonDocument>
#include <QProcess>

#include <gtest/gtest.h>

namespace testing_support {

QString dumpXlsxScript()
{
    return qEnvironmentVariable("OPS_SOURCE_DIR") + QStringLiteral("/tests/spreadsheet/dump_xlsx.py");
}

QString readSheetScript()
{
    return qEnvironmentVariable("OPS_SOURCE_DIR") + QStringLiteral("/tests/reports/read_sheet.py");
}

QJsonObject readWorkbook(const QString &file, const QString &script)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {script, file});
    // A timeout after two minutes, a crash and a nonzero exit all count as one failure and give an
    // empty object; output that is not a JSON object also gives an empty one.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "reader failed on " << file.toStdString() << ": " << p.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

} // namespace testing_support
