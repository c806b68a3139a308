/*
 * Names, run text, print heading and workbook export of the reminder register.
 * ExportReminderRegister copies the grid's header row to sheet row 1 and each grid row r to sheet
 * row r + 1, styles the sheet, and leaves the saving to saveReportSheet together with the heading.
 */
#include "reports/reminders/ReminderExport.h"

#include "reports/output/ReportSheet.h"
#include "spreadsheet/Workbook.h"

namespace reports {

QString reminderRegisterExportName(const QDate &today)
{
    return QStringLiteral("催缴通知登记表_") + today.toString(QStringLiteral("yyyyMMdd"));
}

QString reminderRegisterExportedMessage()
{
    return QStringLiteral("催缴通知登记表导出成功！");
}

QString reminderRunText(const CutOff &cut, const ReminderFilter &filter)
{
    // The amount always shows two decimals, so a filter of 5 prints as "5.00".
    return QStringLiteral("截止年月：%1年%2月；欠费月数不少于 %3 个月，欠费金额不少于 %4 元")
        .arg(cut.yearText(0), cut.month)
        .arg(filter.minMonths)
        .arg(QString::number(filter.minAmount, 'f', 2));
}

PrintHeading reminderRegisterPrintHeading(const CutOff &cut, const ReminderFilter &filter, const QDate &today)
{
    return {QStringLiteral("催 缴 通 知 登 记 表"), reminderRunText(cut, filter), today, 3};
}

QString ExportReminderRegister(const ui::GridData &grid, const QString &chosenName, const PrintHeading &heading,
                               ExportProgress *progress)
{
    const int n = RegisterCol::Count;
    const int rows = grid.rows();
    sheet::Workbook wb(QStringLiteral("催缴登记"));
    for (int c = 0; c < n; ++c) {
        // Grid widths are divided by 110 to get sheet widths; for example 2800 gives about 25.5,
        // and a negative width gives 0.
        wb.setColumnWidth(c + 1, qMax(0, grid.colWidth(c)) / 110.0);
        wb.setCell(1, c + 1, grid.text(0, c));
    }
    wb.setHorizontalAlignment({1, 1, 1, n}, sheet::HAlign::Center);
    wb.setInteriorColor({1, 1, 1, n}, kReportSheetFill);
    // Progress is started with the grid's row count, header included, and stepped from 0 for each
    // data row.
    if (progress)
        progress->start(rows);
    for (int r = 1; r < rows; ++r) {
        if (progress)
            progress->step(r - 1);
        const int sr = r + 1;
        for (int c = 0; c < n; ++c) {
            const QString &text = grid.text(r, c);
            // The months and amount cells take the grid text directly, while the other columns go
            // through sheetText. The amount cell's "#0.00" format is set before its value.
            if (c == RegisterCol::Months) {
                wb.setCell(sr, c + 1, text);
            } else if (c == RegisterCol::Amount) {
                wb.setNumberFormat(sheet::Range::cell(sr, c + 1), QStringLiteral("#0.00"));
                wb.setCell(sr, c + 1, text);
            } else {
                wb.setCell(sr, c + 1, sheetText(text));
            }
        }
    }
    wb.setFontName({1, 1, rows, n}, reportSheetFont());
    wb.setFontSize({1, 1, rows, n}, 9);
    wb.setFontBold({1, 1, 1, n}, true);
    wb.setBorders({1, 1, rows, n});
    return saveReportSheet(wb, grid, {n, 1, 1}, heading, chosenName, progress);
}

} // namespace reports
