// A text wider than its cell in the PDF: smaller, wrapped within the cell, or cut with a visible
// "…", never clipped silently. Read back with pdftotext -bbox: every glyph lies inside its cell.
#include "reports/output/ReportPrint.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct Word {
    double x1, y1, x2, y2;
    QString text;
};

QVector<Word> pdfWords(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(60000));
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    QVector<Word> out;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        out.append({m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(), m.captured(4).toDouble(),
                    m.captured(5).replace(QStringLiteral("&amp;"), QStringLiteral("&"))});
    }
    return out;
}

} // namespace

TEST(PrintFit, ALongTextStaysWithinItsCellWrappedOrVisiblyCut)
{
    const QString wraps = QStringLiteral("住宅小区,商业综合体");
    const QString cut = QStringLiteral("青岚湾花园东区住宅小区,商业综合体,写字楼,工业园区,学校医院及其他公共建筑");
    ui::GridData g(3, 3);
    g.setFixedRows(1);
    g.setColWidth(0, 500);
    g.setColWidth(1, 1200);
    g.setColWidth(2, 1000);
    g.setRowHeight(0, 300);
    g.setRowHeight(1, 600);   // room for two lines
    g.setRowHeight(2, 300);   // room for one
    g.setText(0, 1, QStringLiteral("服务性质"));
    g.setText(0, 2, QStringLiteral("金额"));
    g.setText(1, 0, QStringLiteral("1"));
    g.setText(1, 1, wraps);
    g.setText(1, 2, QStringLiteral("12.50"));
    g.setText(2, 0, QStringLiteral("2"));
    g.setText(2, 1, cut);
    g.setText(2, 2, QStringLiteral("7.00"));

    QTemporaryDir dir;
    const QString file = reports::writeReportPdf(g, {QStringLiteral("表"), {}, QDate(2024, 1, 1), 1},
                                                 dir.filePath(QStringLiteral("fit.pdf")));
    const QVector<Word> words = pdfWords(file);
    ASSERT_FALSE(words.isEmpty());

    // where the cells are on the page (points): the printable area starts 10 mm in; the grid under
    // the heading; at full size (the columns fit the page)
    const double margin = 10 / 25.4 * 72;
    const double left = margin + 25, right = left + 60;
    const double top = margin + reports::printHeadingPoints() - 16 + 15;   // below the header row
    const double rowTop[] = {top, top + 30}, rowBottom[] = {top + 30, top + 45};
    const double slack = 0.6;

    QString inCell[2];
    for (const Word &w : words) {
        const double midX = (w.x1 + w.x2) / 2, midY = (w.y1 + w.y2) / 2;
        if (midX < left || midX > right)
            continue;
        // nothing that starts in the name column runs into the next one or out of its row
        EXPECT_GE(w.x1, left - slack) << w.text.toStdString();
        EXPECT_LE(w.x2, right + slack) << w.text.toStdString();
        for (int i = 0; i < 2; ++i) {
            if (midY > rowTop[i] && midY < rowBottom[i]) {
                EXPECT_GE(w.y1, rowTop[i] - slack) << w.text.toStdString();
                EXPECT_LE(w.y2, rowBottom[i] + slack) << w.text.toStdString();
                inCell[i] += w.text;
            }
        }
    }
    // the first text whole, on two lines within its cell
    EXPECT_EQ(inCell[0], wraps);
    // the second as much as fits, ending in the mark that says so
    EXPECT_TRUE(inCell[1].endsWith(QStringLiteral("…"))) << inCell[1].toStdString();
    EXPECT_TRUE(cut.startsWith(inCell[1].chopped(1))) << inCell[1].toStdString();
    EXPECT_GE(inCell[1].size(), 8) << inCell[1].toStdString();
}
