/*
 * Turns a report grid into CSV bytes. Each grid row, header rows included, becomes one CRLF-ended
 * line made of its visible cells. Quoting is done cell by cell.
 */
#include "reports/GridCsv.h"

#include <QStringList>

namespace reports {

namespace {
// A cell is quoted only when it holds a comma, a double quote, LF or CR, and its quotes are
// doubled: a"b becomes "a""b".
QString field(const QString &text)
{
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
