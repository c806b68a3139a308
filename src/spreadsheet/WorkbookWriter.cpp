/*
 * Saves a Workbook as an .xlsx file through libxlsxwriter. Workbook::saveAs picks the target name,
 * and output::writeOutputFile supplies a temporary path. A Writer opens a library workbook on that
 * path, Impl::write passes it the sheet settings, the cells and the merged ranges, then the
 * optional chart sheet, and Writer::close finishes the file. Writer turns the model's 1-based rows
 * and columns into the library's 0-based ones, makes one format per distinct FormatKey, and keeps
 * UTF-8 copies of strings alive until close. Each sheet call acts on the sheet added last, so
 * addSheet comes first and close comes last.
 */
#include "spreadsheet/WorkbookImpl.h"

#include "spreadsheet/OutputFile.h"
#include "ui/LocalPath.h"
#include "ui/Platform.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

namespace sheet {

namespace {

// HAlign::General gets LXW_ALIGN_NONE, so the cell keeps the viewer's default alignment.
lxw_format_alignments toLxw(HAlign a)
{
    switch (a) {
    case HAlign::Left: return LXW_ALIGN_LEFT;
    case HAlign::Center: return LXW_ALIGN_CENTER;
    case HAlign::Right: return LXW_ALIGN_RIGHT;
    case HAlign::General: break;
    }
    return LXW_ALIGN_NONE;
}

// The library's failures in the program's language; the system's reason is added where there is one.
QString libraryReason(lxw_error e)
{
    // Codes without a message of their own fall to the default case, which shows the library's
    // error number.
    switch (e) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        return QStringLiteral("内存不足");
    case LXW_ERROR_CREATING_XLSX_FILE:
        return QStringLiteral("无法创建文件");
    case LXW_ERROR_CREATING_TMPFILE:
        return QStringLiteral("无法创建临时文件");
    case LXW_ERROR_READING_TMPFILE:
        return QStringLiteral("无法读取临时文件");
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_FILE_ADD:
        return QStringLiteral("写入失败");
    case LXW_ERROR_ZIP_CLOSE:
        return QStringLiteral("无法完成文件");
    case LXW_ERROR_ZIP_PARAMETER_ERROR:
    case LXW_ERROR_ZIP_BAD_ZIP_FILE:
    case LXW_ERROR_ZIP_INTERNAL_ERROR:
        return QStringLiteral("压缩时出错");
    default:
        return QStringLiteral("电子表程序库错误 %1").arg(int(e));
    }
}

} // namespace

// One save: owns the libxlsxwriter workbook until it is closed, and turns every error into a
// SpreadsheetError.
class Writer {
public:
    // Writes the file `path`; messages name `target`, the file the user asked for.
    Writer(const QString &path, const QString &target) : m_path(path), m_target(target)
    {
        // The library opens the file by its own path, so the path is handed over in the form
        // ui::encodeLocalPath produces.
        m_wb = workbook_new(ui::encodeLocalPath(path).constData());
        if (!m_wb)
            throw SpreadsheetError(QStringLiteral("无法创建电子表：") + target);
    }
    ~Writer()
    {
        // close sets m_wb to null, so a workbook is freed here only when close was never reached.
        if (m_wb)
            lxw_workbook_free(m_wb);   // abandoned after an error: nothing is written
    }
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    void addSheet(const QString &name)
    {
        const QByteArray utf8 = name.toUtf8();
        // The name is checked before the sheet is added, so a refused name produces a message
        // naming it instead of a null sheet.
        check(workbook_validate_sheet_name(m_wb, utf8.constData()), QStringLiteral("工作表名称 ") + name);
        // m_ws becomes the current sheet: every later cell, page and chart call writes to it until
        // the next addSheet.
        m_ws = workbook_add_worksheet(m_wb, utf8.constData());
        if (!m_ws)
            throw SpreadsheetError(QStringLiteral("无法添加工作表：") + name);
    }

    // Returns null for a default key, so the cell takes the library's default format. Otherwise
    // each distinct key makes one library format, which m_formats then hands back for every later
    // cell with the same key.
    lxw_format *format(const FormatKey &key)
    {
        if (isDefault(key))
            return nullptr;
        auto it = m_formats.find(key);
        if (it != m_formats.end())
            return it->second;
        lxw_format *f = workbook_add_format(m_wb);
        if (!f)
            throw SpreadsheetError(QStringLiteral("无法创建单元格格式"));
        // The binding follows FormatKey's member order; a new or reordered member must be mirrored
        // here.
        const auto &[align, numFormat, fillRgb, fontName, bold, fontSize, border, wrap] = key;
        if (align != int(HAlign::General))
            format_set_align(f, toLxw(HAlign(align)));
        if (!numFormat.isEmpty())
            format_set_num_format(f, numFormat.toUtf8().constData());
        // A negative fillRgb means no fill; zero and above means a solid fill of that colour.
        if (fillRgb >= 0) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            // 0 means "unset" to libxlsxwriter; black has its own value.
            format_set_bg_color(f, fillRgb == 0 ? lxw_color_t(LXW_COLOR_BLACK) : lxw_color_t(fillRgb));
        }
        if (!fontName.isEmpty())
            format_set_font_name(f, fontName.toUtf8().constData());
        if (bold)
            format_set_bold(f);
        // A size of zero or less keeps the library's default font size.
        if (fontSize > 0)
            format_set_font_size(f, fontSize);
        if (border)
            format_set_border(f, LXW_BORDER_THIN);
        if (wrap)
            format_set_text_wrap(f);
        m_formats.emplace(key, f);
        return f;
    }

    // The row and column are 1-based. For example, row 1, column 1 becomes (0, 0).
    void write(int row, int col, const CellContent &content, lxw_format *f)
    {
        const lxw_row_t r = lxw_row_t(row - 1);
        const lxw_col_t c = lxw_col_t(col - 1);
        switch (content.kind) {
        case CellContent::Number:
            check(worksheet_write_number(m_ws, r, c, content.number, f), cellName(row, col));
            break;
        case CellContent::Text:
            check(worksheet_write_string(m_ws, r, c, content.text.toUtf8().constData(), f), cellName(row, col));
            break;
        case CellContent::Empty:
            // An empty cell is written only when it has a format, so a blank bordered or filled
            // cell keeps its look, and an unstyled empty cell writes nothing.
            if (f)
                check(worksheet_write_blank(m_ws, r, c, f), cellName(row, col));
            break;
        }
    }

    void merge(const Range &m, lxw_format *f)
    {
        // The range is written with an empty string. Impl::write puts the top-left value in
        // afterwards, with an ordinary write.
        check(worksheet_merge_range(m_ws, lxw_row_t(m.row1 - 1), lxw_col_t(m.col1 - 1), lxw_row_t(m.row2 - 1),
                                    lxw_col_t(m.col2 - 1), "", f),
              QStringLiteral("合并区域"));
    }

    void setColumnWidth(int col, double width)
    {
        // A width of 0 hides the column; say so explicitly, not every reader infers it.
        lxw_row_col_options hidden = {};
        hidden.hidden = 1;
        check(worksheet_set_column_opt(m_ws, lxw_col_t(col - 1), lxw_col_t(col - 1), width, nullptr,
                                       width == 0 ? &hidden : nullptr),
              QStringLiteral("列宽"));
    }

    void setRowHeight(int row, double points)
    {
        // No format is passed, so the row keeps its cells' own formats.
        check(worksheet_set_row(m_ws, lxw_row_t(row - 1), points, nullptr), QStringLiteral("行高"));
    }

    void setPage(bool landscapeA4, int fitWide, int fitHigh)
    {
        if (landscapeA4) {
            worksheet_set_landscape(m_ws);
            worksheet_set_paper(m_ws, 9);   // A4
        }
        // A negative fitWide means no fit-to-pages setting; fitHigh is passed only together with
        // it.
        if (fitWide >= 0)
            worksheet_fit_to_pages(m_ws, uint16_t(fitWide), uint16_t(fitHigh));
    }

    void setPrintScale(int percent)
    {
        // The percentage is cast to uint16_t unchecked. Impl::write calls this only for values
        // above zero.
        worksheet_set_print_scale(m_ws, uint16_t(percent));
    }

    void setPrintAcross()
    {
        worksheet_print_across(m_ws);
    }

    void setHeaderFooter(const QString &header, const QString &footer)
    {
        // An empty header or footer is not set at all, so the sheet keeps none.
        if (!header.isEmpty())
            check(worksheet_set_header(m_ws, keep(header)), QStringLiteral("页眉"));
        if (!footer.isEmpty())
            check(worksheet_set_footer(m_ws, keep(footer)), QStringLiteral("页脚"));
    }

    void setRepeatColumns(int first, int last)
    {
        check(worksheet_repeat_columns(m_ws, lxw_col_t(first - 1), lxw_col_t(last - 1)), QStringLiteral("打印标题列"));
    }

    void setPrintArea(const Range &r)
    {
        check(worksheet_print_area(m_ws, lxw_row_t(r.row1 - 1), lxw_col_t(r.col1 - 1), lxw_row_t(r.row2 - 1),
                                   lxw_col_t(r.col2 - 1)),
              QStringLiteral("打印区域"));
    }

    void setRepeatRows(int first, int last)
    {
        check(worksheet_repeat_rows(m_ws, lxw_row_t(first - 1), lxw_row_t(last - 1)), QStringLiteral("打印标题行"));
    }

    void freezePanes(int row, int col)
    {
        worksheet_freeze_panes(m_ws, lxw_row_t(row - 1), lxw_col_t(col - 1));
    }

    void writeFormula(int row, int col, const QString &formula, const CellContent &value, lxw_format *fmt)
    {
        const QByteArray f = formula.toUtf8();
        const lxw_row_t r = lxw_row_t(row - 1);
        const lxw_col_t c = lxw_col_t(col - 1);
        // a formula without a figure (a blank rate) keeps an empty value, not a 0
        if (value.kind == CellContent::Text || value.kind == CellContent::Empty)
            check(worksheet_write_formula_str(m_ws, r, c, f.constData(), fmt, value.text.toUtf8().constData()),
                  cellName(row, col));
        else
            check(worksheet_write_formula_num(m_ws, r, c, f.constData(), fmt, value.number), cellName(row, col));
    }

    void insertChart(const Chart &chart)
    {
        // StackedColumn and Line get their own library types; any other kind becomes a plain
        // column chart.
        const uint8_t type = chart.kind == Chart::Kind::StackedColumn ? LXW_CHART_COLUMN_STACKED
                             : chart.kind == Chart::Kind::Line       ? LXW_CHART_LINE
                                                                     : LXW_CHART_COLUMN;
        lxw_chart *main = newChart(type);
        for (const ChartSeries &s : chart.series)
            addSeries(main, s, chart.kind == Chart::Kind::Line);
        // Every string handed to the chart goes through keep, because the library holds the
        // pointer until the workbook is closed.
        lxw_chart_font font = chartFont(11, true);
        if (!chart.title.isEmpty()) {
            chart_title_set_name(main, keep(chart.title));
            chart_title_set_name_font(main, &font);
        }
        lxw_chart_font axisFont = chartFont(9, false);
        // Both axes take the 9-point font, and so do the value-axis title and the legend.
        chart_axis_set_num_font(main->x_axis, &axisFont);
        chart_axis_set_num_font(main->y_axis, &axisFont);
        if (!chart.valueAxisTitle.isEmpty()) {
            chart_axis_set_name(main->y_axis, keep(chart.valueAxisTitle));
            chart_axis_set_name_font(main->y_axis, &axisFont);
        }
        if (!chart.valueFormat.isEmpty())
            chart_axis_set_num_format(main->y_axis, keep(chart.valueFormat));
        chart_legend_set_position(main, LXW_CHART_LEGEND_BOTTOM);
        chart_legend_set_font(main, &axisFont);
        // libxlsxwriter's charts are 480 x 288 pixels before scaling.
        lxw_chart_options place = {};
        // For example, a chart 960 pixels wide and 288 high gets x_scale 2.0 and y_scale 1.0.
        place.x_scale = chart.width / 480.0;
        place.y_scale = chart.height / 288.0;
        check(worksheet_insert_chart_opt(m_ws, lxw_row_t(chart.row - 1), lxw_col_t(chart.col - 1), main, &place),
              QStringLiteral("图表"));
    }

    void close()
    {
        lxw_error e;
        int systemError = 0;   // the library's text for a full disk is only "ZIP_ERRNO"
        {
            const platform::QuietStandardError quiet;   // the library prints its failure in English
            // errno is cleared first, so a non-zero value afterwards comes from the close and not
            // from an earlier call.
            errno = 0;
            e = workbook_close(m_wb);   // frees the workbook whatever the outcome
            systemError = errno;
        }
        // The library has already freed the workbook, so the pointer is cleared to keep the
        // destructor from freeing it a second time.
        m_wb = nullptr;
        if (e == LXW_NO_ERROR)
            return;
        // the file that was not completed is the caller's pending file, which removes it
        throw SpreadsheetError(QStringLiteral("无法保存电子表 ") + m_target + QStringLiteral("：")
                               + libraryReason(e)
                               + (systemError ? QStringLiteral("（") + QString::fromLocal8Bit(std::strerror(systemError))
                                                    + QStringLiteral("）")
                                              : QString()));
    }

private:
    // Names the cell by the same 1-based row and column the caller passed.
    static QString cellName(int row, int col) { return QStringLiteral("单元格(%1, %2)").arg(row).arg(col); }

    lxw_chart *newChart(uint8_t type)
    {
        lxw_chart *c = workbook_add_chart(m_wb, type);
        if (!c)
            throw SpreadsheetError(QStringLiteral("无法创建图表"));
        return c;
    }

    // libxlsxwriter takes C strings; they stay alive until the workbook is closed.
    const char *keep(const QString &text)
    {
        // A deque keeps its earlier elements in place when one is appended, so pointers returned
        // by earlier calls stay valid.
        m_texts.push_back(text.toUtf8());
        return m_texts.back().constData();
    }

    lxw_chart_font chartFont(double size, bool bold)
    {
        lxw_chart_font f;
        std::memset(&f, 0, sizeof f);
        // The font name also goes through keep, so it lives as long as the chart that uses it.
        f.name = const_cast<char *>(keep(QStringLiteral("微软雅黑")));
        f.size = size;
        f.bold = bold ? LXW_TRUE : LXW_FALSE;
        return f;
    }

    void addSeries(lxw_chart *chart, const ChartSeries &s, bool line = false)
    {
        // A series without a categories reference passes null, and the library then uses its
        // default categories.
        lxw_chart_series *series =
            chart_add_series(chart, s.categories.isEmpty() ? nullptr : keep(s.categories), keep(s.values));
        if (!series)
            throw SpreadsheetError(QStringLiteral("无法添加图表系列：") + s.name);
        if (!s.name.isEmpty())
            chart_series_set_name(series, keep(s.name));
        if (!s.cachedValues.isEmpty())
            storeCache(series->values, s.cachedValues.size(), [&](lxw_series_data_point *p, int i) {
                // no figure (NaN): a gap, which a viewer draws as nothing rather than as 0
                if (std::isnan(s.cachedValues.at(i)))
                    p->no_data = LXW_TRUE;
                else
                    p->number = s.cachedValues.at(i);
            });
        // Category text is stored only when the library made a categories range for the series.
        if (!s.cachedCategories.isEmpty() && series->categories)
            storeCache(series->categories, s.cachedCategories.size(), [&](lxw_series_data_point *p, int i) {
                p->is_string = LXW_TRUE;
                // Each category gets its own heap copy, because the UTF-8 array is temporary.
                p->string = ::strdup(s.cachedCategories.at(i).toUtf8().constData());
            });
        // An rgb above 0xFFFFFF means no colour was chosen, and the library's colour is kept.
        if (s.rgb <= 0xFFFFFFu) {
            lxw_chart_fill f;
            std::memset(&f, 0, sizeof f);
            // 0 means "unset" to libxlsxwriter; black has its own value.
            f.color = s.rgb == 0 ? lxw_color_t(LXW_COLOR_BLACK) : lxw_color_t(s.rgb);
            // Line series get a 2.25-point line in the colour; every other kind is filled with it.
            if (line) {
                lxw_chart_line l;
                std::memset(&l, 0, sizeof l);
                l.color = f.color;
                l.width = 2.25;
                chart_series_set_line(series, &l);
            } else {
                chart_series_set_fill(series, &f);
            }
        }
    }

    // The library fills a series' stored values from the cells at close, and takes a formula cell
    // for 0: the values are stored here instead, and the library told to leave them.
    template <typename Fill>
    static void storeCache(lxw_series_range *range, int n, Fill &&fill)
    {
        // The cache is not touched when there is no range, when the range already holds points, or
        // when there are more than 0xFFFF points, since num_data_points is a uint16_t.
        if (!range || !range->data_cache || !STAILQ_EMPTY(range->data_cache) || n > 0xFFFF)
            return;
        for (int i = 0; i < n; ++i) {
            auto *p = static_cast<lxw_series_data_point *>(std::calloc(1, sizeof(lxw_series_data_point)));
            if (!p)
                throw SpreadsheetError(QStringLiteral("内存不足"));
            fill(p, i);
            if (p->is_string)
                range->has_string_cache = LXW_TRUE;
            STAILQ_INSERT_TAIL(range->data_cache, p, list_pointers);
        }
        range->num_data_points = uint16_t(n);
        // This marks the stored points as final, so the library does not refill them from the
        // cells at close.
        range->ignore_cache = LXW_TRUE;
    }

    // Owns every string given to the library through keep, until the Writer is destroyed.
    std::deque<QByteArray> m_texts;

    // Every checked call reports as the subject, a colon and the library's reason, in one
    // SpreadsheetError.
    void check(lxw_error e, const QString &what) const
    {
        if (e != LXW_NO_ERROR)
            throw SpreadsheetError(what + QStringLiteral("：") + libraryReason(e));
    }

    QString m_path, m_target;
    lxw_workbook *m_wb = nullptr;
    lxw_worksheet *m_ws = nullptr;
    std::map<FormatKey, lxw_format *> m_formats;
};

// Sheet settings come before the cells. Cells inside a merged range are skipped in the first pass
// and written by the merge loop, so each cell is written once.
void Workbook::Impl::write(Writer &w) const
{
    w.addSheet(sheetName);
    for (const auto &[col, width] : widths)
        w.setColumnWidth(col, width);
    for (const auto &[row, height] : heights)
        w.setRowHeight(row, height);
    w.setPage(landscapeA4, fitWide, fitHigh);
    if (printScale > 0)
        w.setPrintScale(printScale);
    if (printAcross)
        w.setPrintAcross();
    if (!header.isEmpty() || !footer.isEmpty())
        w.setHeaderFooter(header, footer);
    if (repeatFirst > 0)
        w.setRepeatRows(repeatFirst, repeatLast);
    if (repeatColFirst > 0)
        w.setRepeatColumns(repeatColFirst, repeatColLast);
    // (1, 1) means nothing is frozen. For example, freezeRow 2 with freezeCol 1 freezes the first
    // row only.
    if (freezeRow > 1 || freezeCol > 1)
        w.freezePanes(freezeRow, freezeCol);

    // Each cell searches every merged range in turn; the first range that contains it counts.
    const auto mergeOf = [this](int row, int col) -> const Range * {
        for (const Range &m : merges)
            if (contains(m, row, col))
                return &m;
        return nullptr;
    };
    for (const auto &[key, cell] : cells) {
        // A key holds the row above bit 16 and the column in the low 16 bits. For example,
        // 0x00030002 is row 3, column 2.
        const int row = int(key >> 16), col = int(key & 0xFFFF);
        if (!mergeOf(row, col))
            w.write(row, col, cell.content, w.format(formatKey(cell)));
    }
    // A merged range shows its top-left value; every cell keeps its own formats, so that borders
    // and fills cover the whole range.
    for (const Range &m : merges) {
        const auto topLeft = cells.find(cellKey(m.row1, m.col1));
        // Without a stored top-left cell, a default Cell supplies the range's format.
        const Cell first = topLeft == cells.end() ? Cell() : topLeft->second;
        w.merge(m, w.format(formatKey(first)));
        for (int row = m.row1; row <= m.row2; ++row) {
            for (int col = m.col1; col <= m.col2; ++col) {
                const auto it = cells.find(cellKey(row, col));
                if (it == cells.end())
                    continue;
                Cell cell = it->second;
                // Only the top-left cell keeps its content; the others are written empty with
                // their own format.
                if (row != m.row1 || col != m.col1)
                    cell.content = CellContent();
                w.write(row, col, cell.content, w.format(formatKey(cell)));
            }
        }
    }
    writeChartSheet(w);
}

// Does nothing without a chart sheet name. Its cells take only a number format, looked up per key
// in chartFormats.
void Workbook::Impl::writeChartSheet(Writer &w) const
{
    if (chartSheetName.isEmpty())
        return;
    w.addSheet(chartSheetName);
    // the charts print on one landscape page (the print area, when given, holds only them)
    w.setPage(true, 1, 1);
    // A print area counts as given only when its first row is above zero.
    if (chartPrintArea.row1 > 0)
        w.setPrintArea(chartPrintArea);
    for (const auto &[col, width] : chartWidths)
        w.setColumnWidth(col, width);
    // Builds a Cell whose style has only the number format, so equal formats share one library
    // format through Writer::format.
    const auto formatAt = [&](quint64 key) -> lxw_format * {
        const auto it = chartFormats.find(key);
        if (it == chartFormats.end())
            return nullptr;
        Cell styled;
        styled.style.numFormat = it->second;
        return w.format(formatKey(styled));
    };
    for (const auto &[key, content] : chartCells)
        w.write(int(key >> 16), int(key & 0xFFFF), content, formatAt(key));
    for (const auto &[key, cell] : chartFormulas)
        w.writeFormula(int(key >> 16), int(key & 0xFFFF), cell.formula, cell.value, formatAt(key));
    for (const Chart &c : charts)
        w.insertChart(c);
}

QString Workbook::saveAs(const QString &chosenName)
{
    const QString target = targetName(chosenName);
    const QFileInfo info(target);
    // A name with an empty base name, such as one that is only an extension, is refused before
    // anything is written.
    if (info.completeBaseName().isEmpty())
        throw SpreadsheetError(QStringLiteral("文件名无效：") + chosenName);

    const auto fail = [&target](const QString &why) {
        return SpreadsheetError(QStringLiteral("无法保存电子表 ") + target + QStringLiteral("：") + why);
    };
    try {
        // Written beside the target under a name of its own (libxlsxwriter opens it by its path); it
        // takes the target's place only when it is complete, so a failed save leaves an existing file as it was.
        output::writeOutputFile(target, [this, &target](QIODevice &, const QString &temporaryPath) {
            Writer w(temporaryPath, target);
            d->write(w);
            w.close();
        });
    } catch (const output::OutputFailure &e) {
        // A failure of the temporary file itself is reported with the target's name.
        throw fail(e.reason);
    }
    // Returns the name actually written, which targetName may have derived from the chosen name.
    return target;
}

} // namespace sheet
