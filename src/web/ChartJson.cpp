/*
 * Turns a report chart into JSON: its title and one object per panel with the panel's flags, its
 * category labels and its series, each series carrying its values, colour and line flag.
 */
#include "web/ChartJson.h"

#include <QJsonArray>

namespace web {

QJsonObject chartJson(const reports::ReportChart &chart)
{
    QJsonArray panels;
    for (const reports::ChartPanel &p : chart.panels) {
        QJsonArray series;
        for (const reports::ChartSeries &s : p.series) {
            QJsonArray values;
            for (int i = 0; i < s.values.size(); ++i)
                values.append(s.isMissing(i) ? QJsonValue() : QJsonValue(s.values.at(i)));
            series.append(QJsonObject{{QStringLiteral("name"), s.name},
                                      {QStringLiteral("values"), values},
                                      {QStringLiteral("color"), QStringLiteral("#%1").arg(s.rgb & 0xffffff, 6, 16, QLatin1Char('0'))},
                                      {QStringLiteral("line"), s.line}});
        }
        panels.append(QJsonObject{{QStringLiteral("title"), p.title},
                                  {QStringLiteral("valueTitle"), p.valueTitle},
                                  {QStringLiteral("stacked"), p.stacked},
                                  {QStringLiteral("percent"), p.percent},
                                  {QStringLiteral("horizontal"), p.horizontal},
                                  {QStringLiteral("labels"), QJsonArray::fromStringList(reports::chartCategoryLabels(p))},
                                  {QStringLiteral("series"), series}});
    }
    return QJsonObject{{QStringLiteral("title"), chart.title}, {QStringLiteral("panels"), panels}};
}

} // namespace web
