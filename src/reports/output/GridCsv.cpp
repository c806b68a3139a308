/*
 * Turns a grid into CSV bytes. gridToCsv walks every row, keeps only the columns whose width is
 * not zero, and passes each cell through field. It joins the rows with CRLF after a byte-order
 * mark. writeGridCsv hands those bytes to the output-file writer.
 */
#include "reports/output/GridCsv.h"

#include "spreadsheet/CellText.h"
#include "spreadsheet/OutputFile.h"

#include <QStringList>

namespace reports {

namespace {
QString field(QString text)
{
    if (sheet::startsLikeFormula(text))
        text.prepend(QLatin1Char('\''));
    // The formula guard runs first, then quoting: a field gets quotes only when it holds a comma,
    // quote or line break, so 'say "hi"' is written as "say ""hi""" with each quote doubled.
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

QString writeGridCsv(const ui::GridData &grid, const QString &path)
{
    return output::writeOutputFile(path, gridToCsv(grid));
}

} // namespace reports
