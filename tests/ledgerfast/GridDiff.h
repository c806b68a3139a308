/*
 * Compares two grids and returns up to `limit` readable lines of the form "what: a | b". An empty
 * list means they agree on every aspect checked. Shape, fixed rows and columns, word wrap and span
 * count are compared first. Spans are then compared by their position in each list, so the same
 * spans in a different order count as differences. Widths, alignments, heights and cell texts and
 * colours are compared only over the rows and columns both grids have, so a size mismatch is
 * reported once by the "rows" or "cols" line. Once `limit` lines are collected, further
 * differences are still visited but not recorded.
 */
#pragma once
// Everything two grids may differ in, as readable lines: shape, fixed rows and columns, word wrap,
// widths, heights, alignments, spans, and every cell's text and colours.
#include "ui/GridData.h"

#include <QStringList>

namespace ledgerfast_tests {

inline QStringList gridDifferences(const ui::GridData &a, const ui::GridData &b, int limit = 20)
{
    QStringList out;
    auto differ = [&](const QString &what, const auto &x, const auto &y) {
        if (x != y && out.size() < limit)
            out << QStringLiteral("%1: %2 | %3").arg(what).arg(x).arg(y);
    };
    differ(QStringLiteral("rows"), a.rows(), b.rows());
    differ(QStringLiteral("cols"), a.cols(), b.cols());
    differ(QStringLiteral("fixed rows"), a.fixedRows(), b.fixedRows());
    differ(QStringLiteral("fixed cols"), a.fixedCols(), b.fixedCols());
    differ(QStringLiteral("word wrap"), int(a.wordWrap()), int(b.wordWrap()));
    differ(QStringLiteral("spans"), a.spans().size(), b.spans().size());
    for (int i = 0; i < qMin(a.spans().size(), b.spans().size()); ++i) {
        const ui::CellSpan &s = a.spans().at(i), &t = b.spans().at(i);
        differ(QStringLiteral("span %1").arg(i), QStringLiteral("%1,%2 %3x%4").arg(s.row).arg(s.col).arg(s.rowSpan).arg(s.colSpan),
               QStringLiteral("%1,%2 %3x%4").arg(t.row).arg(t.col).arg(t.rowSpan).arg(t.colSpan));
    }
    for (int c = 0; c < qMin(a.cols(), b.cols()); ++c) {
        differ(QStringLiteral("width of col %1").arg(c), a.colWidth(c), b.colWidth(c));
        differ(QStringLiteral("alignment of col %1").arg(c), int(a.colAlignment(c)), int(b.colAlignment(c)));
    }
    for (int r = 0; r < qMin(a.rows(), b.rows()); ++r) {
        differ(QStringLiteral("height of row %1").arg(r), a.rowHeight(r), b.rowHeight(r));
        for (int c = 0; c < qMin(a.cols(), b.cols()); ++c) {
            const QString at = QStringLiteral(" (%1,%2)").arg(r).arg(c);
            differ(QStringLiteral("text") + at, a.text(r, c), b.text(r, c));
            differ(QStringLiteral("back colour") + at, a.backColor(r, c), b.backColor(r, c));
            differ(QStringLiteral("fore colour") + at, a.foreColor(r, c), b.foreColor(r, c));
        }
    }
    return out;
}

} // namespace ledgerfast_tests
