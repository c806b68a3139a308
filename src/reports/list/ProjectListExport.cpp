/*
 * Writes the projects-list grid to a workbook sheet: a title over the first printed page's
 * columns, the header row, then every data row with per-column formatting. A chart sheet and the
 * shared finishing step that saves the file follow. Grid row r lands on sheet row r + 4 and grid
 * column c on sheet column c + 1. The last grid column is not written. Progress, when given,
 * starts with the row count and steps once per grid row.
 */
#include "reports/output/ReportChart.h"
#include "reports/output/ReportChartSheet.h"
#include "reports/list/ProjectListExport.h"

#include "reports/list/ProjectListEngine.h"
#include "reports/output/ReportPrint.h"
#include "reports/output/ReportSheet.h"
#include "spreadsheet/Workbook.h"
#include "reports/list/ProjectListChart.h"

namespace reports {

namespace {


// Packs red into the low byte and blue into the high byte, the reverse of QRgb, and drops alpha;
// e.g. qRgb(0x10, 0x20, 0x30) gives 0x302010.
quint32 toBgr(QRgb c)
{
    return (quint32(qBlue(c)) << 16) | (quint32(qGreen(c)) << 8) | quint32(qRed(c));
}

// A text formatted with a number format as the spreadsheet's Format does: numbers get the fixed
// decimals, any other text is written unchanged.
QString formatted(const QString &text, int decimals)
{
    bool ok = false;
    // Surrounding blanks don't stop a number being recognised, but a non-number comes back with
    // its own text, blanks included.
    const double v = text.trimmed().toDouble(&ok);
    if (!ok)
        return text;
    QString s = QString::number(v, 'f', decimals);
    // e.g. -0.001 with 2 decimals gives "-0.00"; without the sign and the zeros only "." is left,
    // so the sign is dropped.
    if (s.startsWith(QLatin1Char('-')) && s.mid(1).remove(QLatin1Char('0')) == QLatin1String("."))
        s.remove(0, 1);   // no "-0.00"
    return s;
}

} // namespace

QString projectListExportedMessage()
{
    return QStringLiteral("运营信息统计表导出成功！");
}

QString ExportProjectListSheet(const ui::GridData &grid, const QString &chosenName, const QDate &today,
                               ExportProgress *progress)
{
    const int lastCol = grid.cols() - 1;   // sheet columns 1..lastCol hold grid columns 0..lastCol-1
    const int rows = grid.rows();
    sheet::Workbook wb(QStringLiteral("项目运营信息表"));

    // the title over the columns of the first printed page, so that it prints whole there
    writeReportTitle(wb, reportFirstPageColumns(grid, lastCol), QStringLiteral("项 目 运 营 信 息 统 计 表"),
                     QStringLiteral(" 制表日期：") + today.toString(QStringLiteral("yyyy-MM-dd")));

    writeReportHeaderRow(wb, grid, lastCol);

    if (progress)
        progress->start(rows);
    // Row 0 is the header, already written. Rows with an empty name cell stay blank on the sheet,
    // while the totals row carries 合计 and is written.
    for (int r = 1; r < rows; ++r) {
        if (progress)
            progress->step(r);
        if (grid.text(r, ListCol::Name).isEmpty())
            continue;
        // e.g. grid row 1 goes to sheet row 5.
        const int sr = r + 4;
        for (int c = 0; c < lastCol; ++c) {
            const QString &text = grid.text(r, c);
            const sheet::Range cell = sheet::Range::cell(sr, c + 1);
            switch (c) {
            case ListCol::BuildingArea:
            case ListCol::LettableArea:
            case ListCol::LetArea:
            case ListCol::VacantArea:
                wb.setNumberFormat(cell, QStringLiteral("#0.0000"));
                wb.setCell(sr, c + 1, formatted(text, 4));
                wb.setHorizontalAlignment(cell, sheet::HAlign::Right);
                break;
            case ListCol::Amount:
            case ListCol::UnitPrice:
            case ListCol::Profit:
                wb.setNumberFormat(cell, QStringLiteral("#0.00"));
                wb.setCell(sr, c + 1, formatted(text, 2));
                wb.setHorizontalAlignment(cell, sheet::HAlign::Right);
                break;
            case ListCol::Start:
            case ListCol::End:
                // The leading apostrophe keeps the date as text, as when typed into a spreadsheet;
                // an empty date stays empty.
                wb.setCell(sr, c + 1, text.isEmpty() ? text : QLatin1Char('\'') + text);
                break;
            case ListCol::Validity:
                wb.setCell(sr, c + 1, sheetText(text));
                // Only a non-zero back colour is copied, so uncoloured cells keep the sheet's
                // fill.
                if (const QRgb back = grid.backColor(r, c))
                    wb.setInteriorColor(cell, toBgr(back));
                break;
            // Serial numbers and customer counts are written as they are, not passed through
            // sheetText as names are.
            case ListCol::Serial:
            case ListCol::Customers:
                wb.setCell(sr, c + 1, text);
                break;
            default:   // names and classifications
                wb.setCell(sr, c + 1, sheetText(text));
            }
        }
    }
    // the totals row is the grid's last row
    addReportChartSheet(wb, projectListChart(grid, today), wb.sheetName(), 4);
    return finishReportSheet(wb, grid, {lastCol, 4, 4}, projectListPrintHeading(today), chosenName, progress);
}

PrintHeading projectListPrintHeading(const QDate &today)
{
    return {QStringLiteral("在 管 项 目 一 览 表"), QString(), today, ListCol::Name + 1};
}

} // namespace reports
