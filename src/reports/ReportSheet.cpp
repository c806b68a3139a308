/*
 * Holds the formatting that the report exports share. writeReportHeaderRow copies grid row 0 to
 * sheet row 4 and sets column widths; finishReportSheet then styles the filled range, saves and
 * ends the progress.
 */
#include "reports/ReportSheet.h"

#include "reports/ExportProgress.h"
#include "spreadsheet/Workbook.h"
#include "ui/GridData.h"

namespace reports {

const QString &reportSheetFont()
{
    static const QString font = QStringLiteral("微软雅黑");
    return font;
}

void writeReportHeaderRow(sheet::Workbook &wb, const ui::GridData &grid, int lastCol)
{
    wb.setHorizontalAlignment({4, 1, 4, lastCol}, sheet::HAlign::Center);
    for (int c = 0; c < lastCol; ++c) {
        // Negative grid widths are clamped to 0 before scaling. Sheet columns are 1-based, so grid
        // column c maps to sheet column c + 1.
        wb.setColumnWidth(c + 1, qMax(0, grid.colWidth(c)) / 110.0);
        wb.setCell(4, c + 1, grid.text(0, c));
    }
    wb.setInteriorColor({4, 1, 4, lastCol}, kReportSheetFill);
}

QString finishReportSheet(sheet::Workbook &wb, int rows, int lastCol, const QString &chosenName,
                          ExportProgress *progress)
{
    // Grid row 0 sits on sheet row 4, so grid row rows - 1, the last one, lands on sheet row rows
    // + 3, and that row gets the fill.
    wb.setInteriorColor({rows + 3, 1, rows + 3, lastCol}, kReportSheetFill);
    wb.setFontName({1, 1, 1, lastCol}, reportSheetFont());
    wb.setFontBold({1, 1, 1, lastCol}, true);
    wb.setFontName({2, 1, rows + 4, lastCol}, reportSheetFont());
    wb.setFontSize({2, 1, rows + 4, lastCol}, 9);
    wb.setBorders({4, 1, rows + 3, lastCol});

    const QString written = wb.saveAs(chosenName);
    // Progress is optional; it is finished only after saveAs returns.
    if (progress)
        progress->finish();
    return written;
}

} // namespace reports
