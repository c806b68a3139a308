// A text wider than its cell in the PDF: smaller, wrapped within the cell, or cut with a visible
// "…", never clipped silently. Read back with pdftotext -bbox: every glyph lies inside its cell.
#include "reports/frame/GridLayout.h"
#include "reports/output/ReportPrint.h"

#include <QPageLayout>
#include <QRectF>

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
    const QString longer = QStringLiteral("青岚湾花园东区住宅小区,商业综合体,写字楼,工业园区,学校医院及其他公共建筑");
    const QString endless = QString(400, QChar(u'长'));
    ui::GridData g(4, 3);
    g.setFixedRows(1);
    g.setColWidth(0, 500);
    g.setColWidth(1, 1200);
    g.setColWidth(2, 1000);
    for (int r = 0; r < 4; ++r)
        g.setRowHeight(r, 300);   // one line of the grid's font
    g.setText(0, 1, QStringLiteral("服务性质"));
    g.setText(0, 2, QStringLiteral("金额"));
    const QString texts[] = {wraps, longer, endless};
    for (int i = 0; i < 3; ++i) {
        g.setText(1 + i, 0, QString::number(1 + i));
        g.setText(1 + i, 1, texts[i]);
        g.setText(1 + i, 2, QStringLiteral("12.50"));
    }
    const reports::PrintHeading heading{QStringLiteral("表"), {}, QDate(2024, 1, 1), 1};

    QTemporaryDir dir;
    const QString file = reports::writeReportPdf(g, heading, dir.filePath(QStringLiteral("fit.pdf")));
    const QVector<Word> words = pdfWords(file);
    ASSERT_FALSE(words.isEmpty());

    // where the cells are on the page (points): the printable area starts 10 mm in, the grid under the
    // heading, at full size (the columns fit the page), the rows as high as the plan makes them
    const reports::PrintPlan plan = reports::planPrintPages(
        g, reports::reportPageLayout().paintRect(QPageLayout::Point).size(), reports::printHeadingPoints(), 1);
    ASSERT_DOUBLE_EQ(plan.scale, 1.0);
    const double margin = 10 / 25.4 * 72;
    const double left = margin + 25, right = left + 60;
    double rowTop[4];
    rowTop[0] = margin + reports::printHeadingPoints() - 16 + plan.rowHeight(g, 0);
    for (int i = 1; i < 4; ++i)
        rowTop[i] = rowTop[i - 1] + plan.rowHeight(g, i);
    // a text that does not fit one line gets the lines it needs
    EXPECT_GT(plan.rowHeight(g, 2), 15.0);
    const double slack = 0.6;

    QString inCell[3];
    for (const Word &w : words) {
        const double midX = (w.x1 + w.x2) / 2, midY = (w.y1 + w.y2) / 2;
        if (midX < left || midX > right || midY < rowTop[0])
            continue;
        // nothing that starts in the name column runs into the next one or out of its row
        EXPECT_GE(w.x1, left - slack) << w.text.toStdString();
        EXPECT_LE(w.x2, right + slack) << w.text.toStdString();
        for (int i = 0; i < 3; ++i) {
            if (midY > rowTop[i] && midY < rowTop[i + 1]) {
                EXPECT_GE(w.y1, rowTop[i] - slack) << w.text.toStdString();
                EXPECT_LE(w.y2, rowTop[i + 1] + slack) << w.text.toStdString();
                inCell[i] += w.text;
            }
        }
    }
    // the first two whole, wrapped within their cells
    EXPECT_EQ(inCell[0], wraps);
    EXPECT_EQ(inCell[1], longer);
    // the last as much as its (grown) cell holds, ending in the mark that says so
    EXPECT_TRUE(inCell[2].endsWith(QStringLiteral("…"))) << inCell[2].toStdString();
    EXPECT_TRUE(endless.startsWith(inCell[2].chopped(1))) << inCell[2].toStdString();
    EXPECT_GE(inCell[2].size(), 40) << inCell[2].toStdString();
}

TEST(PrintFit, RowsWhoseTextsFitOneLineStayOneLineHigh)
{
    // columns sized to their texts as the report engines size them, more than a page holds, so that
    // the grid prints at its smallest readable size
    const QStringList texts{QStringLiteral("郑州市金水区花园路88号"), QStringLiteral("青岚湾花园物业服务中心"),
                            QStringLiteral("2026-12-13"), QStringLiteral("1234567.8901"), QStringLiteral("3个月内到期")};
    const int cols = 24, rows = 40;
    ui::GridData g(rows + 1, cols);
    g.setFixedRows(1);
    for (int c = 0; c < cols; ++c)
        g.setText(0, c, QStringLiteral("列%1").arg(c));
    for (int r = 1; r <= rows; ++r)
        for (int c = 0; c < cols; ++c)
            g.setText(r, c, texts.at((r + c) % texts.size()));
    for (int c = 0; c < cols; ++c)
        g.setColWidth(c, 1);
    const reports::TextWidth width = reports::fontTextWidth(reports::reportFont());
    for (int r = 0; r <= rows; ++r)
        reports::growColumnsToFit(g, r, width);

    const reports::PrintPlan plan = reports::planPrintPages(
        g, reports::reportPageLayout().paintRect(QPageLayout::Point).size(), reports::printHeadingPoints(), 1);
    ASSERT_LT(plan.scale, 1.0);   // at the smallest readable size
    for (int r = 1; r <= rows; ++r)
        EXPECT_DOUBLE_EQ(plan.rowHeight(g, r), 15.0) << "row " << r;   // the grid's own row height
    ASSERT_FALSE(plan.rows.isEmpty());
    EXPECT_EQ(plan.rows.first().second - plan.rows.first().first + 1, rows);   // all on the first page's rows

    // on the page every text is drawn whole on one line, within its row
    QTemporaryDir dir;
    const reports::PrintHeading heading{QStringLiteral("表"), {}, QDate(2024, 1, 1), 1};
    const QString file = reports::writeReportPdf(g, heading, dir.filePath(QStringLiteral("rows.pdf")));
    int whole = 0;
    for (const Word &w : pdfWords(file)) {
        if (texts.contains(w.text)) {
            ++whole;
            EXPECT_LE(w.y2 - w.y1, 15.0 * plan.scale + 0.5) << w.text.toStdString();
        }
    }
    EXPECT_GE(whole, rows * 5);   // the first page's band at least
}
