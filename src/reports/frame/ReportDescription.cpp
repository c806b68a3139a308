/*
 * Words the command-line options that several reports share, and works out option values for one
 * run. Each option carries its command-line name, the form its value must match, and a start
 * function for when it is not given. Year and month take today's date from the run's inputs.
 * optionValues gives every option its given or start value.
 */
#include "reports/frame/ReportDescription.h"

namespace reports {

QString monthRefusal()
{
    return QStringLiteral("月份无效（应为 01 至 12）");
}

ReportOption yearOption()
{
    return {QStringLiteral("year"), QStringLiteral("年"), QStringLiteral("年份（四位数字）。"), QStringLiteral("[0-9]{4}"),
            QStringLiteral("四位数字"), QStringLiteral("年份无效（应为四位数字）"), todayYear};
}

ReportOption cutOffMonthOption()
{
    // The form allows one or two digits, so "7" and "07" both pass; the report itself still has to
    // check the range 1 to 12.
    return {QStringLiteral("month"), QStringLiteral("月"), QStringLiteral("应收截止月份 01 至 12。"),
            QStringLiteral("[0-9]{1,2}"), QStringLiteral("一至两位数字"), monthRefusal(), todayMonth};
}

// With no start function, a run without --engine gets no value for this option, and optionValues
// leaves it out.
ReportOption engineOption()
{
    // --engine reference runs the report one statement per figure, to check the grouped run against it.
    return {QStringLiteral("engine"), QStringLiteral("方式"),
            QStringLiteral("计算方式：setbased（默认，分组汇总）或 reference（逐项语句，用于对照）。"),
            QStringLiteral("setbased|reference"), QStringLiteral("setbased 或 reference"),
            QStringLiteral("未知的计算方式（应为 setbased 或 reference）"), nullptr};
}

bool isComparisonOption(const ReportOption &option)
{
    // Matches by name alone, so any option named "engine" counts as a comparison option, whatever
    // else it holds.
    return option.name == engineOption().name;
}

QHash<QString, QString> optionValues(const ReportDescription &report, const ReportInputs &inputs)
{
    QHash<QString, QString> values;
    // A null value means the option was neither given nor given a start value (such as --engine
    // left out), so it gets no entry; an empty string given on the command line is not null and is
    // kept.
    for (const ReportOption &o : report.options)
        if (const QString v = inputs.value(o); !v.isNull())
            values.insert(o.name, v);
    return values;
}

QString todayYear(const ReportInputs &inputs)
{
    return QString::number(inputs.today.year());
}

QString todayMonth(const ReportInputs &inputs)
{
    return QString::number(inputs.today.month());
}

} // namespace reports
