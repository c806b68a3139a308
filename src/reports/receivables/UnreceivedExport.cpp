/*
 * Writes the receivable grid to a one-sheet workbook and returns the saved file. The title rows
 * and the date are written first, then the grid's two header rows on sheet rows 4 and 5 and each
 * data row four rows lower, all shifted one column to the right and without the hidden
 * project-code column. Name cells are forced to text and figure cells get the "#0.00" format. A
 * chart sheet is added from the same grid, and finishReportSheet then saves the workbook.
 */
#include "reports/output/ReportChart.h"
#include "reports/output/ReportChartSheet.h"
#include "reports/receivables/UnreceivedExport.h"

#include "reports/output/ReportPrint.h"
#include "reports/output/ReportSheet.h"
#include "spreadsheet/Workbook.h"
#include "reports/receivables/UnreceivedChart.h"

namespace reports {

namespace {

// A figure as the number format "#0.00" gives it; an empty cell stays empty.
QString figureText(const QString &text)
{
    // A blank cell (a NULL sum in the grid) stays blank rather than becoming 0.00.
    if (text.trimmed().isEmpty())
        return QString();
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    // Text that is not a number is written unchanged.
    if (!ok)
        return text;
    QString s = QString::number(v, 'f', 2);
    // A small negative value such as -0.004 rounds to "-0.00", which is shown as "0.00".
    return s == QLatin1String("-0.00") ? QStringLiteral("0.00") : s;
}

// Names are text even when they read as a number ("0012" stays "0012") or begin with an apostrophe.
QString asText(const QString &text)
{
    // The leading apostrophe makes the sheet keep the value as text. An empty name gets no
    // apostrophe, so the cell stays empty.
    return text.isEmpty() ? text : QLatin1Char('\'') + text;
}

} // namespace

QString unreceivedExportName(const QDate &today)
{
    return QStringLiteral("项目未收款明细表_") + today.toString(QStringLiteral("yyyyMMdd"));
}

QString unreceivedExportedMessage()
{
    return QStringLiteral("项目应收未收款表导出成功!");
}

QString ExportUnreceivedSheet(const ui::GridData &grid, const QString &chosenName, const CutOff &cut,
                              const QDate &today, ExportProgress *progress)
{
    // The grid has 20 columns, so n is 19: grid columns 0 to 18 fill sheet columns 1 to 19, and
    // column 19 (ProjectCode) is left out.
    const int n = grid.cols() - 1;   // sheet columns 1..n hold grid columns 0..n-1; the code column stays out
    const int rows = grid.rows();
    sheet::Workbook wb(QStringLiteral("项目未收款明细"));

    writeReportTitle(wb, n, QStringLiteral("项目应收未收款明细表"),
                     QStringLiteral(" 截止年月：") + cut.yearText(0) + QStringLiteral("年") + cut.month + QStringLiteral("月"));
    writeReportDateRight(wb, n, today);
    wb.setHorizontalAlignment({4, 1, 5, n}, sheet::HAlign::Center);

    for (int header = 0; header < kUnreceivedHeaderRows; ++header)
        for (int c = 0; c < n; ++c) {
            setReportColumnWidth(wb, grid, c, 4);
            wb.setCell(4 + header, c + 1, grid.text(header, c));
        }
    // Sheet columns 1 to 11 (Serial through CategoryTotal) have a single title, so each is merged
    // down over both header rows. The month and year groups merge only sheet row 4, over columns
    // 12 to 15 and 16 to 19.
    for (int c = 1; c <= UnrecCol::CategoryTotal + 1; ++c)
        wb.mergeCells({4, c, 5, c});
    wb.mergeCells({4, UnrecCol::Month1 + 1, 4, UnrecCol::MonthTotal + 1});
    wb.mergeCells({4, UnrecCol::Year1 + 1, 4, UnrecCol::YearTotal + 1});
    wb.setInteriorColor({4, 1, 5, n}, kReportSheetFill);

    if (progress)
        progress->start(rows);
    for (int r = kUnreceivedHeaderRows; r < rows; ++r) {
        if (progress)
            progress->step(r - kUnreceivedHeaderRows);
        // Grid row 2, the first data row, lands on sheet row 6, just below the headers on rows 4
        // and 5.
        const int sr = r + 4;
        for (int c = 0; c < n; ++c) {
            const QString &text = grid.text(r, c);
            // Serial, Project and Customer are written as plain cells with no number format. Only
            // Project and Customer get the text prefix.
            if (c < UnrecCol::PropertyFee) {
                wb.setCell(sr, c + 1, c == UnrecCol::Serial ? text : asText(text));
                continue;
            }
            const sheet::Range cell = sheet::Range::cell(sr, c + 1);
            wb.setNumberFormat(cell, QStringLiteral("#0.00"));
            wb.setCell(sr, c + 1, figureText(text));
            wb.setHorizontalAlignment(cell, sheet::HAlign::Right);
        }
    }

    // the grand total is the grid's last row
    addReportChartSheet(wb, unreceivedChart(grid, cut), wb.sheetName(), 4);
    // The range passed with n covers sheet rows 4 and 5, the two header rows.
    return finishReportSheet(wb, grid, {n, 4, 4 + kUnreceivedHeaderRows - 1}, unreceivedPrintHeading(cut, today),
                             chosenName, progress);
}

PrintHeading unreceivedPrintHeading(const CutOff &cut, const QDate &today)
{
    return {QStringLiteral("项 目 应 收 未 收 款 明 细 表"),
            QStringLiteral("截止年月：") + cut.yearText(0) + QStringLiteral("年") + cut.month + QStringLiteral("月"), today,
            UnrecCol::Customer + 1};
}

} // namespace reports
