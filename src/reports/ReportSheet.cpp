#include "reports/ReportSheet.h"

#include "reports/ExportProgress.h"
#include "spreadsheet/Workbook.h"

namespace reports {

const QString &reportSheetFont()
{
    static const QString font = QStringLiteral("微软雅黑");
    return font;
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

} // namespace reports
