#pragma once
// ops-report's options: the tool's own and those the registered reports describe, each parsed once and
// strictly (a value written exactly as its form says, no option given twice); the help text and the
// manual page's sections, made from the same table so that they name every report and option.
#include "reports/frame/ReportDescription.h"

#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <QStringList>

namespace reporttool {

// The tool's own options, in the order the help lists them.
struct ToolOption {
    QStringList names;   // "out"; "h", "help"
    QString valueName;   // empty for a switch
    QString help;
};
const QList<ToolOption> &toolOptions();

// What the command line asked for.
struct ToolArguments {
    bool help = false, version = false, verbose = false;
    QHash<QString, QString> values;   // the tool's options with a value, by their long name
    const reports::ReportDescription *report = nullptr;
    reports::ReportInputs inputs;     // the report's options (today is set by the caller)
    bool has(const QString &name) const { return values.contains(name); }
    QString value(const QString &name) const { return values.value(name); }
};

// Parses the arguments (the program's name first). Throws ToolError (Usage) naming the option.
ToolArguments parseArguments(const QStringList &arguments);

// The help: what the tool does, the reports, the files, the exit statuses, every option.
QString helpText();

// The manual page's parts that follow the registry, in roff: the synopsis' report names, the REPORTS
// section's entries and the report options' entries.
QString manualReportNames();
QString manualReports();
QString manualReportOptions();

} // namespace reporttool
