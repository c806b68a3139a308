#include "reports/output/GridCsv.h"

#include "spreadsheet/CellText.h"

#include <QStringList>

namespace reports {

bool startsLikeSpreadsheetFormula(const QString &text)
{
    if (text.isEmpty())
        return false;
    // A spreadsheet program opening the file takes a text beginning with one of these as a formula;
    // numbers (a negative amount) stay as they are.
    switch (text.at(0).unicode()) {
    case u'=': case u'+': case u'-': case u'@': case u'\t': case u'\r':
        return sheet::readCellText(text).kind != sheet::CellContent::Number;
    default:
        return false;
    }
}

namespace {
QString field(QString text)
{
    if (startsLikeSpreadsheetFormula(text))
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
    // The byte-order mark tells Excel on a Chinese system that the file is UTF-8, not GBK.
    QString out = QChar(0xFEFF);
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
