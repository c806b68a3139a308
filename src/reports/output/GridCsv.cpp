#include "reports/output/GridCsv.h"

#include "spreadsheet/CellText.h"

#include <QStringList>

namespace reports {

namespace {
// A spreadsheet program opening the file takes a text beginning with one of these as a formula.
bool startsLikeFormula(const QString &text)
{
    if (text.isEmpty())
        return false;
    switch (text.at(0).unicode()) {
    case u'=': case u'+': case u'-': case u'@': case u'\t': case u'\r':
        return true;
    default:
        return false;
    }
}

QString field(QString text)
{
    // Numbers (a negative amount) stay as they are; only text is kept from being taken as a formula.
    if (startsLikeFormula(text) && sheet::readCellText(text).kind != sheet::CellContent::Number)
        text.prepend(QLatin1Char('\''));
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')) &&
        !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}
} // namespace

QByteArray gridToCsv(const ui::GridData &grid)
{
    QString out;
    for (int r = 0; r < grid.rows(); ++r) {
        QStringList fields;
        for (int c = 0; c < grid.cols(); ++c)
            if (grid.colWidth(c) != 0)
                fields << field(grid.text(r, c));
        out += fields.join(QLatin1Char(',')) + QLatin1String("\r\n");
    }
    return out.toUtf8();
}

} // namespace reports
