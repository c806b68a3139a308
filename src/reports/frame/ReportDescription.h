#pragma once
// What a report is, what it takes, how it runs and what it writes, told once in the report's own folder
// (XxxReport.cpp) and listed by reportRegistry(). The front ends (the main window's menu, ops-report with
// its help and manual page, the benchmarks, the conformance test) take the reports from the registry and
// name none of them.
#include "reports/output/ReportChart.h"
#include "reports/output/ReportPrint.h"
#include "ui/GridData.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;
namespace db { class Connection; }

namespace reports {

struct ReportInputs;

// An option a report takes on the command line. Its value must be written exactly as `form` says (a
// regular expression over the whole value: no blanks, no sign unless the form has one); the report then
// checks the number itself (a month 1 to 12).
struct ReportOption {
    QString name;        // "year" for --year
    QString valueName;   // "年", as the help shows the value
    QString help;        // one line for --help and the manual page
    QString form;        // "[0-9]{4}"
    QString formText;    // what the form asks, for the help and the manual page: "四位数字"
    QString refusal;     // a value not of the form: "年份无效（应为四位数字）"
    // The value the window starts with, taken when the option is not given; none: no value.
    std::function<QString(const ReportInputs &)> start;
};

// The inputs of one run: the options given (by name, as typed, after the form was checked) and the date
// the run counts as today. An option not given takes its default from today (the window's start values).
struct ReportInputs {
    QHash<QString, QString> values;
    QDate today;

    bool has(const QString &option) const { return values.contains(option); }
    QString value(const QString &option, const QString &byDefault) const { return values.value(option, byDefault); }
    // The option's value as given, else its start value.
    QString value(const ReportOption &option) const
    {
        return values.contains(option.name) ? values.value(option.name) : option.start ? option.start(*this) : QString();
    }
};

// A value the report cannot take: the option it came from (empty: from today's date) and why.
struct ReportInputError {
    QString option;
    QString message;
};

// A run refused with the window's own message (no operations data for the ticked projects).
struct ReportRefused {
    QString message;
};

// Nothing to send (the reminders: no customer owes enough): no file is written in any format.
struct ReportNothingToSend {
    QString message;
};

struct ReportDescription {
    QString name;        // ops-report --report <name>
    QString caption;     // its menu item under 统计汇总 (caption and objectName)
    QString summary;     // one line for --help and the manual page
    QString departmentClause;   // which projects the tree offers (ProjectTree)
    QList<ReportOption> options;

    // The window, opened from the menu item `caption`.
    std::function<QWidget *(QWidget *parent)> window;
    // The engine on the ticked projects (in tree order). Throws ReportInputError, ReportRefused, db::DbError.
    std::function<ui::GridData(db::Connection &, const QStringList &projects, const ReportInputs &)> run;
    // The .xlsx the window's export writes for the grid (the chosen name cut at its first dot, plus
    // ".xlsx"); returns the file written. Throws sheet::SpreadsheetError.
    std::function<QString(const ui::GridData &, const QString &chosenName, const ReportInputs &)> writeWorkbook;
    // What the printed pages (the grid's PDF) carry above the grid.
    std::function<PrintHeading(const ReportInputs &)> printHeading;
    // A PDF of the report's own instead of the grid's pages (the notices), or none: returns the file
    // written and a line for whoever asked to be told (pages written). Throws PrintError.
    std::function<QString(db::Connection &, const ui::GridData &, const QString &path, const ReportInputs &,
                          QString *note)>
        writeOwnPdf;
    // The report's chart, read from the grid; none for a report without one.
    std::function<ReportChart(const ui::GridData &, const ReportInputs &)> chart;
    // The lines behind the figure in (row, col), as the window's drill-down lists them; none where the
    // cell offers none. Absent for a report without a drill-down. Throws db::DbError.
    std::function<std::optional<ui::GridData>(db::Connection &, const ui::GridData &, int row, int col,
                                              const ReportInputs &)>
        detail;
};

// Options more than one report takes, worded once.
ReportOption yearOption();          // --year, four digits
ReportOption cutOffMonthOption();   // --month, 1 or 2 digits
ReportOption engineOption();        // --engine setbased|reference
// True for an option that only serves to check one computation against another (--engine).
bool isComparisonOption(const ReportOption &option);
QString monthRefusal();             // a month not of its form

// Every option's value: as given, else the start value (the form's defaults), by option name.
QHash<QString, QString> optionValues(const ReportDescription &report, const ReportInputs &inputs);

// The start values of a window for an option not given: the year and month of today.
QString todayYear(const ReportInputs &inputs);
QString todayMonth(const ReportInputs &inputs);

} // namespace reports
