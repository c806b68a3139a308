#include "reports/output/ReportSheet.h"

#include "reports/frame/ExportProgress.h"
#include "reports/output/ReportPrint.h"
#include "spreadsheet/Workbook.h"
#include "ui/GridData.h"

#include "ui/Dialogs.h"

#include <QDir>

#include <cmath>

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

void setReportColumnWidth(sheet::Workbook &wb, const ui::GridData &grid, int c, int firstHeaderRow)
{
    const double width = qMax(0, grid.colWidth(c)) / 110.0;
    if (width <= kMaxSheetColumnChars) {
        wb.setColumnWidth(c + 1, width);
        return;
    }
    // A column sized to a very long text (an address, a contract name) would be wider than a screen
    // or a page, and than the spreadsheet allows: it keeps a readable width and its texts wrap.
    wb.setColumnWidth(c + 1, kMaxSheetColumnChars);
    const int lastRow = firstHeaderRow + grid.rows() - 1;
    if (lastRow > firstHeaderRow)
        wb.setWrapText({firstHeaderRow + grid.fixedRows(), c + 1, lastRow, c + 1}, true);
}

void writeReportHeaderRow(sheet::Workbook &wb, const ui::GridData &grid, int lastCol)
{
    wb.setHorizontalAlignment({4, 1, 4, lastCol}, sheet::HAlign::Center);
    for (int c = 0; c < lastCol; ++c) {
        setReportColumnWidth(wb, grid, c, 4);
        wb.setCell(4, c + 1, grid.text(0, c));
    }
    wb.setInteriorColor({4, 1, 4, lastCol}, kReportSheetFill);
    // two-line headers need the grid's own header height, or their first line sits above the cell
    if (grid.rowHeight(0) > 0)
        wb.setRowHeight(4, grid.rowHeight(0) / 20.0);
}

namespace {

double sheetColumnPoints(const ui::GridData &grid, int c)
{
    // a column of w characters is 7w + 5 pixels (0.75 pt each) in the default font
    const double chars = qMin(qMax(0, grid.colWidth(c)) / 110.0, kMaxSheetColumnChars);
    return chars > 0 ? (chars * 7 + 5) * 0.75 : 0;
}

double printableSheetPoints()
{
    return (297.0 / 25.4 - 2 * kSheetSideMarginInches) * 72;   // A4 landscape
}

} // namespace

int reportFirstPageColumns(const ui::GridData &grid, int lastCol)
{
    const double scale = reportPrintScale(grid, lastCol) / 100.0;
    double points = 0;
    int c = 0;
    for (; c < lastCol && c < grid.cols(); ++c) {
        points += sheetColumnPoints(grid, c) * scale;
        if (points > printableSheetPoints())
            break;
    }
    return qMax(1, c);
}

int reportPrintScale(const ui::GridData &grid, int lastCol)
{
    // Printed as the PDF prints the grid: full size when it fits the width, else smaller down to the
    // PDF's smallest readable size, never below; what is still too wide goes on further pages.
    // A column of w characters is 7w + 5 pixels (0.75 pt each) in the default font.
    double points = 0;
    for (int c = 0; c < lastCol && c < grid.cols(); ++c) {
        const double chars = qMin(qMax(0, grid.colWidth(c)) / 110.0, kMaxSheetColumnChars);
        if (chars > 0)
            points += (chars * 7 + 5) * 0.75;
    }
    const double printable = (297.0 / 25.4 - 2 * kSheetSideMarginInches) * 72;   // A4 landscape
    const int floor = int(std::ceil(100 * kMinPrintFontPoints / kPrintGridFontPoints));
    if (points <= printable)
        return 100;
    return qMax(floor, int(100 * printable / points));
}

void setReportPageSetup(sheet::Workbook &wb, const ui::GridData &grid, int lastCol, int firstHeaderRow,
                        int lastHeaderRow, const PrintHeading &heading)
{
    using sheet::Workbook;
    wb.setLandscapeA4();
    wb.setPrintScale(reportPrintScale(grid, lastCol));
    wb.setPrintAcross();
    wb.setRepeatRows(firstHeaderRow, lastHeaderRow);
    if (heading.repeatCols > 0)
        wb.setRepeatColumns(1, qMin(heading.repeatCols, lastCol));
    wb.setHeaderFooter(reportSheetHeader(heading), QStringLiteral("&C第 &P 页 / 共 &N 页"));
    wb.freezePanes(lastHeaderRow + 1, 1);
}

QString reportSheetHeader(const PrintHeading &heading)
{
    using sheet::Workbook;
    QString h;
    if (!heading.period.isEmpty())
        h += QStringLiteral("&L") + Workbook::headerText(heading.period.trimmed());
    h += QStringLiteral("&C&B") + Workbook::headerText(heading.title) + QStringLiteral("&B");
    h += QStringLiteral("&R") + Workbook::headerText(QStringLiteral("制表日期：") +
                                                      heading.date.toString(QStringLiteral("yyyy-MM-dd")));
    return h;
}

QString companyHeading()
{
    return QStringLiteral(" 制表单位：青岚湾物业");
}

QString sheetText(const QString &text)
{
    return text.isEmpty() ? text : QLatin1Char('\'') + text;
}

QString saveReportSheet(sheet::Workbook &wb, const ui::GridData &grid, const ReportSheetArea &area,
                        const PrintHeading &heading, const QString &chosenName, ExportProgress *progress)
{
    setReportPageSetup(wb, grid, area.lastCol, area.firstHeaderRow, area.lastHeaderRow, heading);
    const QString written = wb.saveAs(chosenName);
    if (progress)
        progress->finish();
    // said once, after the file is there: what it lost
    for (const QString &warning : wb.warnings())
        ui::dialogs().message(QDir::toNativeSeparators(written) + QStringLiteral("：") + warning,
                              QStringLiteral("系统提示"), ui::Icon::Warning);
    return written;
}

QString finishReportSheet(sheet::Workbook &wb, const ui::GridData &grid, const ReportSheetArea &area,
                          const PrintHeading &heading, const QString &chosenName, ExportProgress *progress)
{
    const int rows = grid.rows();
    const int lastCol = area.lastCol;
    wb.setInteriorColor({rows + 3, 1, rows + 3, lastCol}, kReportSheetFill);
    wb.setFontName({1, 1, 1, lastCol}, reportSheetFont());
    wb.setFontBold({1, 1, 1, lastCol}, true);
    wb.setFontName({2, 1, rows + 4, lastCol}, reportSheetFont());
    wb.setFontSize({2, 1, rows + 4, lastCol}, 9);
    wb.setBorders({4, 1, rows + 3, lastCol});
    return saveReportSheet(wb, grid, area, heading, chosenName, progress);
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
