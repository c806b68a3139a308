/*
 * Collects a one-sheet workbook, and an optional chart sheet, into Impl from WorkbookImpl.h. Each
 * row, column, size and name is checked against the sheet's limits when it is given, so a bad
 * value throws at that call. Cell texts pass through readCellText and then Impl::fitted, which
 * cuts texts that are too long and counts them for warnings(). Range settings go through
 * Impl::apply, which sets one field of each covered cell's Style. A later call on an overlapping
 * range therefore changes only that field and leaves the others in place.
 */
#include "spreadsheet/Workbook.h"

#include "spreadsheet/WorkbookImpl.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace sheet {

Workbook::Workbook(const QString &sheetName) : d(std::make_unique<Impl>())
{
    setSheetName(sheetName);
}

Workbook::~Workbook() = default;

void Workbook::setSheetName(const QString &name)
{
    checkSheetName(name);
    d->sheetName = name;
}

QString Workbook::sheetName() const
{
    return d->sheetName;
}

void Workbook::setCell(int row, int col, const QString &value)
{
    checkedRange(Range::cell(row, col));
    // operator[] reuses the cell if it already exists, so only the content is replaced and any
    // style set earlier stays. cellKey puts the row above the low 16 bits, so the map holds rows
    // in order, then columns.
    d->cells[cellKey(row, col)].content = d->fitted(readCellText(value));
}

void Workbook::mergeCells(const Range &range)
{
    const Range r = checkedRange(range);
    // A single cell returns before the list is searched, so it is never stored as a merge.
    if (r.row1 == r.row2 && r.col1 == r.col2)
        return;   // one cell is already "merged"
    // Stored merges never overlap one another. A range equal to a stored one therefore overlaps no
    // other, and returning at the first equal range is enough.
    for (const Range &m : d->merges) {
        if (m.row1 == r.row1 && m.col1 == r.col1 && m.row2 == r.row2 && m.col2 == r.col2)
            return;
        if (overlaps(m, r))
            throw SpreadsheetError(QStringLiteral("合并区域重叠：(%1, %2) - (%3, %4)")
                                       .arg(r.row1).arg(r.col1).arg(r.row2).arg(r.col2));
    }
    d->merges.push_back(r);
}

void Workbook::setHorizontalAlignment(const Range &r, HAlign a)
{
    d->apply(r, [a](Style &s) { s.align = a; });
}

void Workbook::setNumberFormat(const Range &r, const QString &format)
{
    d->apply(r, [&format](Style &s) { s.numFormat = format; });
}

void Workbook::setColumnWidth(int col, double characters)
{
    checkedRange(Range::cell(1, col));
    // The negated test also rejects NaN, because every comparison with NaN is false.
    if (!(characters >= 0 && characters <= kMaxColumnWidth))
        throw SpreadsheetError(QStringLiteral("列宽无效：%1").arg(characters));
    d->widths[col] = characters;
}

void Workbook::setInteriorColor(const Range &r, quint32 bgr)
{
    if (bgr > 0xFFFFFFu)
        throw SpreadsheetError(QStringLiteral("颜色值无效：&H%1").arg(bgr, 8, 16, QLatin1Char('0')));
    // Swaps the low and high bytes: 0x00BBGGRR becomes 0xRRGGBB. For example, 0x0000FF becomes
    // 0xFF0000.
    const int rgb = int(((bgr & 0xFFu) << 16) | (bgr & 0xFF00u) | ((bgr >> 16) & 0xFFu));
    d->apply(r, [rgb](Style &s) { s.fillRgb = rgb; });
}

void Workbook::setFontName(const Range &r, const QString &name)
{
    d->apply(r, [&name](Style &s) { s.fontName = name; });
}

void Workbook::setFontBold(const Range &r, bool bold)
{
    d->apply(r, [bold](Style &s) { s.bold = bold; });
}

void Workbook::setFontSize(const Range &r, double points)
{
    if (!(points >= 1 && points <= kMaxFontSize))
        throw SpreadsheetError(QStringLiteral("字号无效：%1").arg(points));
    d->apply(r, [points](Style &s) { s.fontSize = points; });
}

void Workbook::setBorders(const Range &r)
{
    d->apply(r, [](Style &s) { s.border = true; });
}

void Workbook::setWrapText(const Range &r, bool wrap)
{
    d->apply(r, [wrap](Style &s) { s.wrap = wrap; });
}

void Workbook::setRowHeight(int row, double points)
{
    checkedRange(Range::cell(row, 1));
    if (!(points >= 0 && points <= kMaxRowHeight))
        throw SpreadsheetError(QStringLiteral("行高无效：%1").arg(points));
    d->heights[row] = points;
}

void Workbook::setLandscapeA4()
{
    d->landscapeA4 = true;
}

void Workbook::setFitToPages(int wide, int high)
{
    if (wide < 0 || wide > 0xFFFF || high < 0 || high > 0xFFFF)
        throw SpreadsheetError(QStringLiteral("页数无效：%1 × %2").arg(wide).arg(high));
    d->fitWide = wide;
    d->fitHigh = high;
    // Clearing printScale makes the last of setFitToPages and setPrintScale win. setPrintScale
    // clears fitWide in the same way.
    d->printScale = 0;
}

void Workbook::setRepeatRows(int first, int last)
{
    // checkedRange puts first and last in order. The column is fixed at 1, so only the rows are
    // checked.
    const Range r = checkedRange({first, 1, last, 1});
    d->repeatFirst = r.row1;
    d->repeatLast = r.row2;
}

void Workbook::freezePanes(int row, int col)
{
    checkedRange(Range::cell(row, col));
    d->freezeRow = row;
    d->freezeCol = col;
}

void Workbook::setRepeatColumns(int first, int last)
{
    const Range r = checkedRange({1, first, 1, last});
    d->repeatColFirst = r.col1;
    d->repeatColLast = r.col2;
}

void Workbook::setPrintScale(int percent)
{
    if (percent < 10 || percent > 400)
        throw SpreadsheetError(QStringLiteral("打印缩放比例无效：%1%").arg(percent));
    d->printScale = percent;
    d->fitWide = -1;   // a scale and fitting to pages exclude each other
}

void Workbook::setPrintAcross()
{
    d->printAcross = true;
}

void Workbook::setHeaderFooter(const QString &header, const QString &footer)
{
    for (const QString &t : {header, footer})
        if (t.toUtf8().size() > kMaxHeaderChars)
            throw SpreadsheetError(QStringLiteral("页眉或页脚过长：") + t);
    d->header = header;
    d->footer = footer;
}

QString Workbook::headerText(const QString &text)
{
    QString t = text;
    // Each '&' is doubled, so "R&D" becomes "R&&D" and is not read as a code.
    t.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return t;
}

void Workbook::setChartSheetNumberFormat(const Range &range, const QString &format)
{
    const Range r = checkedRange(range);
    for (int row = r.row1; row <= r.row2; ++row)
        for (int col = r.col1; col <= r.col2; ++col)
            d->chartFormats[cellKey(row, col)] = format;
}

void Workbook::setChartSheetPrintArea(const Range &range)
{
    d->chartPrintArea = checkedRange(range);
}

void Workbook::addChartSheet(const QString &name)
{
    checkSheetName(name);
    if (name == d->sheetName)
        throw SpreadsheetError(QStringLiteral("工作表名称重复：") + name);
    d->chartSheetName = name;
}

void Workbook::setChartSheetCell(int row, int col, const QString &value)
{
    checkedRange(Range::cell(row, col));
    // A chart-sheet position holds either a plain cell or a formula. Setting one erases the other
    // at the same key.
    d->chartFormulas.erase(cellKey(row, col));
    d->chartCells[cellKey(row, col)] = d->fitted(readCellText(value));
}

void Workbook::setChartSheetFormula(int row, int col, const QString &formula, const QString &value)
{
    checkedRange(Range::cell(row, col));
    if (!formula.startsWith(QLatin1Char('=')))
        throw SpreadsheetError(QStringLiteral("公式须以“=”开始：") + formula);
    d->chartCells.erase(cellKey(row, col));
    d->chartFormulas[cellKey(row, col)] = {formula, readCellText(value)};
}

void Workbook::setChartSheetColumnWidth(int col, double characters)
{
    checkedRange(Range::cell(1, col));
    if (!(characters >= 0 && characters <= kMaxColumnWidth))
        throw SpreadsheetError(QStringLiteral("列宽无效：%1").arg(characters));
    d->chartWidths[col] = characters;
}

void Workbook::addChart(const Chart &chart)
{
    checkedRange(Range::cell(chart.row, chart.col));
    if (chart.series.isEmpty())
        throw SpreadsheetError(QStringLiteral("图表没有数据系列：") + chart.title);
    d->charts.push_back(chart);
}

QString Workbook::rangeFormula(const QString &sheetName, const Range &range)
{
    const Range r = checkedRange(range);
    const auto cell = [](int row, int col) {
        QString letters;
        // Bijective base 26, with no zero digit. For column 28: (27 % 26) gives 'B', c becomes 27
        // / 26 = 1, then (0 % 26) gives 'A', which yields "AB".
        for (int c = col; c > 0; c = (c - 1) / 26)
            letters.prepend(QChar(u'A' + (c - 1) % 26));
        return QStringLiteral("$%1$%2").arg(letters).arg(row);
    };
    QString quoted = sheetName;
    // A quote is doubled inside the quoted name, so Bob's becomes 'Bob''s'.
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    QString f = QStringLiteral("='%1'!").arg(quoted) + cell(r.row1, r.col1);
    if (r.row1 != r.row2 || r.col1 != r.col2)
        f += QLatin1Char(':') + cell(r.row2, r.col2);
    return f;
}

QStringList Workbook::warnings() const
{
    QStringList list;
    if (d->cutCells > 0)
        list << QStringLiteral("有 %1 个单元格的文字超过电子表每格 %2 个字符的上限，已截断，截断处标有“%3”。")
                    .arg(d->cutCells)
                    .arg(kMaxCellChars)
                    .arg(cutMark());
    return list;
}

const QString &Workbook::cutMark()
{
    // The mark is built once. Impl::fitted subtracts its length so that a cut text plus the mark
    // still fits the cell's limit.
    static const QString mark = QStringLiteral("…（已截断）");
    return mark;
}

QString Workbook::targetName(const QString &chosenName)
{
    // With no slash, slash is -1, so mid(0) takes the whole name and left(0) adds no folder.
    int slash = chosenName.lastIndexOf(QLatin1Char('/'));
#ifdef Q_OS_WIN
    slash = std::max(slash, int(chosenName.lastIndexOf(QLatin1Char('\\'))));
#endif
    // Only the file name is cut: a dot in a folder name belongs to the folder.
    QString file = chosenName.mid(slash + 1);
    // Cuts at the first dot, so "q1.final.xls" becomes "q1.xlsx". A file name starting with a dot
    // leaves only ".xlsx".
    const int dot = file.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        file.truncate(dot);
    return chosenName.left(slash + 1) + file + QStringLiteral(".xlsx");
}

} // namespace sheet
