#include "reports/output/ReportSheet.h"

#include "reports/frame/ExportProgress.h"
#include "reports/list/ProjectListExport.h"
#include "spreadsheet/Workbook.h"
#include "ui/GridData.h"

#include <QDir>

namespace reports {

const QString &reportSheetFont()
{
    static const QString font = QStringLiteral("微软雅黑");
    return font;
}

void writeReportTitle(sheet::Workbook &wb, int lastCol, const QString &title, const QString &row3Text)
{
    wb.mergeCells({1, 1, 1, lastCol});
    wb.setHorizontalAlignment({1, 1, 1, lastCol}, sheet::HAlign::Center);
    wb.setCell(1, 1, title);
    wb.mergeCells({2, 1, 2, 3});
    wb.setCell(2, 1, companyHeading());
    wb.mergeCells({3, 1, 3, 3});
    wb.setCell(3, 1, row3Text);
}

void writeReportDateRight(sheet::Workbook &wb, int lastCol, const QDate &today)
{
    wb.mergeCells({3, lastCol - 2, 3, lastCol});
    wb.setHorizontalAlignment({3, lastCol - 2, 3, lastCol}, sheet::HAlign::Right);
    wb.setCell(3, lastCol - 2, QStringLiteral("制表日期：") + today.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' '));
}

void writeReportHeaderRow(sheet::Workbook &wb, const ui::GridData &grid, int lastCol)
{
    wb.setHorizontalAlignment({4, 1, 4, lastCol}, sheet::HAlign::Center);
    for (int c = 0; c < lastCol; ++c) {
        wb.setColumnWidth(c + 1, qMax(0, grid.colWidth(c)) / 110.0);
        wb.setCell(4, c + 1, grid.text(0, c));
    }
    wb.setInteriorColor({4, 1, 4, lastCol}, kReportSheetFill);
    // two-line headers need the grid's own header height, or their first line sits above the cell
    if (grid.rowHeight(0) > 0)
        wb.setRowHeight(4, grid.rowHeight(0) / 20.0);
    setReportPageSetup(wb, 4);
}

void setReportPageSetup(sheet::Workbook &wb, int lastHeaderRow)
{
    wb.setLandscapeA4();
    wb.setFitToPages(1, 0);
    wb.setRepeatRows(4, lastHeaderRow);
    wb.freezePanes(lastHeaderRow + 1, 1);
}

QString sheetText(const QString &text)
{
    return text.isEmpty() ? text : QLatin1Char('\'') + text;
}

QString finishReportSheet(sheet::Workbook &wb, int rows, int lastCol, const QString &chosenName,
                          ExportProgress *progress)
{
    wb.setInteriorColor({rows + 3, 1, rows + 3, lastCol}, kReportSheetFill);
    wb.setFontName({1, 1, 1, lastCol}, reportSheetFont());
    wb.setFontBold({1, 1, 1, lastCol}, true);
    wb.setFontName({2, 1, rows + 4, lastCol}, reportSheetFont());
    wb.setFontSize({2, 1, rows + 4, lastCol}, 9);
    wb.setBorders({4, 1, rows + 3, lastCol});

    const QString written = wb.saveAs(chosenName);
    if (progress)
        progress->finish();
    return written;
}

QString exportTargetName(const QString &chosenName)
{
    return sheet::Workbook::targetName(chosenName);
}

QString exportedMessage(const QString &successText, const QString &writtenFile)
{
    return successText + QStringLiteral("\n文件：") + QDir::toNativeSeparators(writtenFile);
}

} // namespace reports
