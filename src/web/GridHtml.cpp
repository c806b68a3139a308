/*
 * Renders a report grid as one HTML table string in two passes. The first pass marks hidden
 * columns and, for each span, its origin and the cells it covers, counting colspan in shown
 * columns. The second pass emits the rows, fixed rows in thead and the rest in tbody, and skips
 * hidden and covered cells. Classes carry alignment and fixed-column marks, and data attributes
 * carry colours, the fixed-cell position and, optionally, grid coordinates.
 */
#include "web/GridHtml.h"

#include "web/WebText.h"

#include <QRegularExpression>
#include <QVector>

namespace web {

namespace {

QString colour(QRgb rgb)
{
    // The alpha byte is dropped and the rest padded to six hex digits: 0xff0000ff gives "#0000ff".
    return QStringLiteral("#%1").arg(rgb & 0xffffff, 6, 16, QLatin1Char('0'));
}

bool looksNumeric(const QString &t)
{
    // Accepts "-1,234.50", "12%" and ".5"; rejects "12.", "1e3" and words, which then align left.
    static const QRegularExpression number(QStringLiteral("^-?[0-9,]*\\.?[0-9]+%?$"));
    return !t.isEmpty() && number.match(t).hasMatch();
}

} // namespace

QString gridHtml(const ui::GridData &g, bool cellIds)
{
    const int rows = g.rows(), cols = g.cols();
    QVector<bool> visible(cols);
    for (int c = 0; c < cols; ++c)
        visible[c] = g.colWidth(c) != 0;
    // the origin of each span, and the cells it covers
    QVector<int> covered(rows * cols, 0);   // 0 free, 1 covered, 2 origin
    QVector<QPair<int, int>> spanSize(rows * cols, {1, 1});
    for (const ui::CellSpan &s : g.spans()) {
        // Spans whose origin lies outside the grid are ignored; spans that run past the edge are
        // clipped below.
        if (s.row < 0 || s.col < 0 || s.row >= rows || s.col >= cols)
            continue;
        const int lastRow = qMin(rows - 1, s.row + s.rowSpan - 1), lastCol = qMin(cols - 1, s.col + s.colSpan - 1);
        int shownCols = 0;
        for (int c = s.col; c <= lastCol; ++c)
            shownCols += visible[c] ? 1 : 0;
        for (int r = s.row; r <= lastRow; ++r)
            for (int c = s.col; c <= lastCol; ++c)
                covered[r * cols + c] = 1;
        // Written after the covering loop, so the origin is not itself skipped.
        covered[s.row * cols + s.col] = 2;
        spanSize[s.row * cols + s.col] = {lastRow - s.row + 1, shownCols};
    }
    const int fixedRows = qMin(g.fixedRows(), rows);
    int fixedCols = 0;   // the fixed columns that show
    // data-fixed-cols counts only the visible fixed columns, since hidden ones produce no cells.
    for (int c = 0; c < qMin(g.fixedCols(), cols); ++c)
        fixedCols += visible[c] ? 1 : 0;

    QString out;
    // A rough guess of 24 characters per cell, to avoid repeated growth.
    out.reserve(rows * cols * 24 + 256);
    out += QStringLiteral("<table class=\"grid\" data-fixed-rows=\"%1\" data-fixed-cols=\"%2\">").arg(fixedRows).arg(fixedCols);
    for (int r = 0; r < rows; ++r) {
        if (r == 0 && fixedRows > 0)
            out += QLatin1String("<thead>");
        if (r == fixedRows)
            out += QLatin1String("<tbody>");
        const bool head = r < fixedRows;
        out += QLatin1String("<tr>");
        int shown = 0;
        for (int c = 0; c < cols; ++c) {
            if (!visible[c] || covered[r * cols + c] == 1)
                continue;
            // Compares with the grid's own fixed count, by column index, whether or not earlier
            // fixed columns are hidden.
            const bool fixedCol = c < g.fixedCols();
            const QString tag = head || fixedCol ? QStringLiteral("th") : QStringLiteral("td");
            const QString &text = g.text(r, c);
            out += QLatin1Char('<') + tag;
            if (head && fixedCol)
                out += QLatin1String(" scope=\"col\"");
            QString cls;
            if (fixedCol)
                cls += QStringLiteral("fc ");
            ui::GridData::Align a = g.colAlignment(c);
            if (head)
                a = ui::GridData::AlignCenter;
            // Header cells are always centred; body cells with no alignment set are guessed from
            // their text.
            if (a == ui::GridData::AlignDefault)
                a = looksNumeric(text) ? ui::GridData::AlignRight : ui::GridData::AlignLeft;
            cls += a == ui::GridData::AlignRight ? QStringLiteral("r") : a == ui::GridData::AlignCenter ? QStringLiteral("c")
                                                                                                        : QStringLiteral("l");
            out += QLatin1String(" class=\"") + cls + QLatin1Char('"');
            if (fixedCol)
                out += QStringLiteral(" data-fc=\"%1\"").arg(shown);
            if (covered[r * cols + c] == 2) {
                const auto [rs, cs] = spanSize[r * cols + c];
                if (rs > 1)
                    out += QStringLiteral(" rowspan=\"%1\"").arg(rs);
                if (cs > 1)
                    out += QStringLiteral(" colspan=\"%1\"").arg(cs);
            }
            // A colour of 0 is taken as unset and emits no attribute.
            if (const QRgb b = g.backColor(r, c))
                out += QLatin1String(" data-bg=\"") + colour(b) + QLatin1Char('"');
            if (const QRgb f = g.foreColor(r, c))
                out += QLatin1String(" data-fg=\"") + colour(f) + QLatin1Char('"');
            // Only body cells get coordinates, and these are grid indices that still count hidden
            // columns.
            if (cellIds && !head)
                out += QStringLiteral(" data-r=\"%1\" data-c=\"%2\"").arg(r).arg(c);
            out += QLatin1Char('>');
            // Escaping first and inserting the br tags afterwards keeps the tags from being
            // escaped; CRLF is replaced before LF so that it gives a single break.
            out += htmlEscape(text).replace(QLatin1String("\r\n"), QLatin1String("<br>")).replace(QLatin1Char('\n'), QLatin1String("<br>"));
            out += QLatin1String("</") + tag + QLatin1Char('>');
            ++shown;
        }
        out += QLatin1String("</tr>");
        if (r == fixedRows - 1)
            out += QLatin1String("</thead>");
    }
    // When every row is fixed, no tbody was opened, so none is closed.
    if (rows > fixedRows)
        out += QLatin1String("</tbody>");
    out += QLatin1String("</table>");
    return out;
}

} // namespace web
