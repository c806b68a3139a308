#include "reports/output/ReportChart.h"
#include "reports/output/ReportChartSheet.h"
#include "reports/ledger/LedgerExport.h"

#include "reports/output/ReportPrint.h"
#include "reports/output/ReportSheet.h"
#include "spreadsheet/Workbook.h"
#include "reports/ledger/LedgerChart.h"

namespace reports {

namespace {

const QString kMoneyFormat = QStringLiteral("#0.00");

// A cell text formatted "#0.00" as the spreadsheet's Format does: a number gets two decimals, any
// other text (the contract names) is written unchanged, an empty text stays empty.
QString money(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok)
        return text;
    const QString s = QString::number(v, 'f', 2);
    return s == QLatin1String("-0.00") ? QStringLiteral("0.00") : s;
}

} // namespace

QString ledgerPeriodText(const LedgerPeriod &p)
{
    return QStringLiteral(" 台账年月：") + p.yearText() + QStringLiteral("年") + p.fromMonth + QStringLiteral("月至") +
           p.toMonth + QStringLiteral("月");
}

QString ledgerExportedMessage()
{
    return QStringLiteral("运营台账分析表导出成功！");
}

QString ExportLedgerSheet(const ui::GridData &grid, const QString &chosenName, const LedgerPeriod &period,
                          const QDate &today, ExportProgress *progress)
{
    const int lastCol = grid.cols() - 1;   // sheet columns 1..lastCol hold grid columns 0..lastCol-1
    const int rows = grid.rows();
    sheet::Workbook wb(QStringLiteral("项目运营分析台账"));

    writeReportTitle(wb, lastCol, QStringLiteral("项 目 运 营 分 析 台 账"), ledgerPeriodText(period));
    writeReportDateRight(wb, lastCol, today);

    writeReportHeaderRow(wb, grid, lastCol);

    if (progress)
        progress->start(rows);
    for (int r = 1; r < rows; ++r) {
        if (progress)
            progress->step(r);
        // data rows carry their number, the totals row its "合计"; a row with neither is blank
        if (grid.text(r, LedgerCol::Serial).isEmpty() && grid.text(r, LedgerCol::Categories).isEmpty())
            continue;
        const int sr = r + 4;
        for (int c = 0; c < lastCol; ++c) {
            const QString &text = grid.text(r, c);
            const bool name = c == LedgerCol::Categories || c == LedgerCol::Managers || c == LedgerCol::Name ||
                              c == LedgerCol::MasterContracts;
            if (c < LedgerCol::PropertyBilled) {
                wb.setCell(sr, c + 1, name ? sheetText(text) : text);
                continue;
            }
            const sheet::Range cell = sheet::Range::cell(sr, c + 1);
            wb.setNumberFormat(cell, kMoneyFormat);
            wb.setCell(sr, c + 1, name ? sheetText(text) : money(text));
            wb.setHorizontalAlignment(cell, sheet::HAlign::Right);
        }
    }
    // the totals row is the grid's last row
    addReportChartSheet(wb, ledgerChart(grid, period), wb.sheetName(), 4);
    return finishReportSheet(wb, grid, {lastCol, 4, 4}, ledgerPrintHeading(period, today), chosenName, progress);
}

PrintHeading ledgerPrintHeading(const LedgerPeriod &period, const QDate &today)
{
    return {QStringLiteral("项 目 运 营 分 析 台 账"), ledgerPeriodText(period).trimmed(), today, LedgerCol::Name + 1};
}

} // namespace reports
