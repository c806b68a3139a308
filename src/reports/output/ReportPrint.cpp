#include "reports/output/ReportPrint.h"

#include "spreadsheet/OutputFile.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>

#include <cmath>

namespace reports {

namespace {

constexpr double kDefaultColPoints = 50;    // a column without a width of its own (1000 twips)
constexpr double kDefaultRowPoints = 15;    // a row without a height of its own (300 twips)
constexpr double kTitlePoints = 12;
constexpr double kTitleLine = 22, kSubLine = 16, kGapBelowHeading = 6, kFooterLine = 16;
constexpr double kCellPadding = 2.5;
constexpr double kTightCellPadding = 0.5;   // what a text that just does not fit keeps of it
const QColor kHeaderFill(192, 192, 255);   // the header rows' light blue, as in the sheets

double points(int twips) { return twips / 20.0; }

double colPoints(const ui::GridData &g, int c)
{
    const int w = g.colWidth(c);
    return w < 0 ? kDefaultColPoints : points(w);
}

double rowPoints(const ui::GridData &g, int r)
{
    const int h = g.rowHeight(r);
    return h < 0 ? kDefaultRowPoints : points(h);
}

// A PDF keeps the glyphs of the font it was painted with: the Chinese font must be one that is
// really there, or the text falls back to whatever fontconfig finds.
QFont printFont(double pointSize, bool bold = false)
{
    static const QString family = [] {
        const QStringList families = QFontDatabase::families();
        for (const QString &f : {QStringLiteral("微软雅黑"), QStringLiteral("Microsoft YaHei"),
                                 QStringLiteral("WenQuanYi Micro Hei")})
            if (families.contains(f))
                return f;
        return QStringLiteral("微软雅黑");
    }();
    QFont font(family);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

bool looksNumeric(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)%?\\s*$"));
    return number.match(text).hasMatch();
}

const ui::CellSpan *spanAt(const ui::GridData &g, int r, int c)
{
    for (const ui::CellSpan &s : g.spans())
        if (r >= s.row && r < s.row + s.rowSpan && c >= s.col && c < s.col + s.colSpan)
            return &s;
    return nullptr;
}

// Paints one page; all measures in points inside the printable area, turned into device units by k.
class PagePainter {
public:
    PagePainter(QPainter &p, double k, const ui::GridData &g, const PrintPlan &plan, const PrintHeading &h,
                const QSizeF &area)
        : m_p(p), m_k(k), m_g(g), m_plan(plan), m_h(h), m_area(area)
    {
    }

    void paint(int page)
    {
        paintHeading(page);
        const QVector<int> &cols = m_plan.bands.at(m_plan.bandOf(page));
        const QPair<int, int> block = m_plan.rows.at(m_plan.rowBlockOf(page));
        QVector<int> rows;
        for (int r = 0; r < m_g.fixedRows() && r < m_g.rows(); ++r)
            rows.append(r);
        for (int r = block.first; r <= block.second; ++r)
            rows.append(r);
        paintGrid(rows, cols);
    }

private:
    QRectF dev(const QRectF &pt) const
    {
        return QRectF(pt.x() * m_k, pt.y() * m_k, pt.width() * m_k, pt.height() * m_k);
    }

    void text(const QRectF &pt, int flags, const QString &s)
    {
        m_p.drawText(dev(pt), flags, s);
    }

    void paintHeading(int page)
    {
        m_p.setPen(Qt::black);
        m_p.setFont(printFont(kTitlePoints, true));
        text(QRectF(0, 0, m_area.width(), kTitleLine), Qt::AlignHCenter | Qt::AlignVCenter, m_h.title);
        m_p.setFont(printFont(kPrintGridFontPoints));
        const QRectF sub(0, kTitleLine, m_area.width(), kSubLine);
        text(sub, Qt::AlignLeft | Qt::AlignVCenter, m_h.period);
        text(sub, Qt::AlignRight | Qt::AlignVCenter,
             QStringLiteral("制表日期：") + m_h.date.toString(QStringLiteral("yyyy-MM-dd")));
        text(QRectF(0, m_area.height() - kFooterLine, m_area.width(), kFooterLine), Qt::AlignHCenter | Qt::AlignBottom,
             pageNumberText(page + 1, m_plan.pageCount()));
    }

    void paintGrid(const QVector<int> &rows, const QVector<int> &cols)
    {
        const double s = m_plan.scale;
        QVector<double> x(cols.size() + 1), y(rows.size() + 1);
        x[0] = 0;
        for (int i = 0; i < cols.size(); ++i)
            x[i + 1] = x[i] + colPoints(m_g, cols[i]) * s;
        y[0] = kTitleLine + kSubLine + kGapBelowHeading;
        for (int i = 0; i < rows.size(); ++i)
            y[i + 1] = y[i] + m_plan.rowHeight(m_g, rows[i]) * s;

        QPen grid(Qt::black);
        grid.setWidthF(0.5 * m_k);
        m_p.setFont(printFont(kPrintGridFontPoints * s));
        for (int ri = 0; ri < rows.size(); ++ri) {
            for (int ci = 0; ci < cols.size(); ++ci) {
                const int r = rows[ri], c = cols[ci];
                QRectF cell(x[ci], y[ri], x[ci + 1] - x[ci], y[ri + 1] - y[ri]);
                int textRow = r, textCol = c;
                if (const ui::CellSpan *span = spanAt(m_g, r, c)) {
                    // A merged cell is drawn once, from its first cell on this page, over the cells of
                    // the span that this page shows.
                    const bool firstRow = ri == 0 || rows[ri - 1] < span->row || rows[ri - 1] >= span->row + span->rowSpan;
                    const bool firstCol = ci == 0 || cols[ci - 1] < span->col || cols[ci - 1] >= span->col + span->colSpan;
                    if (!firstRow || !firstCol)
                        continue;
                    int ri2 = ri, ci2 = ci;
                    while (ri2 + 1 < rows.size() && rows[ri2 + 1] < span->row + span->rowSpan && rows[ri2 + 1] > rows[ri2])
                        ++ri2;
                    while (ci2 + 1 < cols.size() && cols[ci2 + 1] < span->col + span->colSpan && cols[ci2 + 1] > cols[ci2])
                        ++ci2;
                    cell = QRectF(QPointF(x[ci], y[ri]), QPointF(x[ci2 + 1], y[ri2 + 1]));
                    textRow = span->row;
                    textCol = span->col;
                }
                paintCell(cell, textRow, textCol, r < m_g.fixedRows(), grid);
            }
        }
    }

    void paintCell(const QRectF &cell, int r, int c, bool header, const QPen &gridPen)
    {
        const QRectF d = dev(cell);
        const QRgb back = m_g.backColor(r, c);
        if (back)
            m_p.fillRect(d, QColor(back));
        else if (header)
            m_p.fillRect(d, kHeaderFill);
        m_p.setPen(gridPen);
        m_p.drawRect(d);

        QString s = m_g.text(r, c);
        if (s.isEmpty())
            return;
        s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        int flags = Qt::AlignVCenter;
        if (header) {
            flags = Qt::AlignCenter | Qt::TextWordWrap;
        } else {
            switch (m_g.colAlignment(c)) {
            case ui::GridData::AlignLeft: flags |= Qt::AlignLeft; break;
            case ui::GridData::AlignCenter: flags |= Qt::AlignHCenter; break;
            case ui::GridData::AlignRight: flags |= Qt::AlignRight; break;
            case ui::GridData::AlignDefault: flags |= looksNumeric(s) ? Qt::AlignRight : Qt::AlignLeft; break;
            }
        }
        const QRgb fore = m_g.foreColor(r, c);
        m_p.setPen(fore ? QColor(fore) : QColor(Qt::black));
        double pad = kCellPadding * m_plan.scale;
        // the print font's widths differ a little from the screen's: a text that just fits its column
        // gives up its padding rather than a character
        if (QFontMetricsF(m_p.font(), m_p.device()).horizontalAdvance(s) > d.width() - 2 * pad * m_k)
            pad = kTightCellPadding * m_plan.scale;
        m_p.save();
        m_p.setClipRect(d);
        fitText(cell.adjusted(pad, 0, -pad, 0), flags, s);
        m_p.restore();
    }

    // A text wider than its cell is never cut silently: it is drawn smaller, down to the smallest
    // readable size, then wrapped within the cell, and what still does not fit ends in "…".
    void fitText(const QRectF &pt, int flags, const QString &s)
    {
        const QRectF area = dev(pt);
        QFont font = m_p.font();
        const auto metrics = [&] { return QFontMetricsF(font, m_p.device()); };
        const bool multiLine = s.contains(QLatin1Char('\n'));
        if (!multiLine && metrics().horizontalAdvance(s) <= area.width()) {
            m_p.drawText(area, flags, s);
            return;
        }
        const int wrap = (flags & ~Qt::AlignVertical_Mask) | Qt::AlignVCenter | Qt::TextWordWrap | Qt::TextWrapAnywhere;
        const auto fits = [&](const QString &t) {
            return metrics().boundingRect(area, wrap, t).height() <= area.height() + 0.5 &&
                   (t.contains(QLatin1Char('\n')) || metrics().boundingRect(area, wrap, t).width() <= area.width() + 0.5);
        };
        if (fits(s)) {
            m_p.drawText(area, wrap, s);
            return;
        }
        const double size = font.pointSizeF();
        if (!multiLine) {
            const double smaller = qMax(kMinPrintFontPoints, size * area.width() / metrics().horizontalAdvance(s));
            if (smaller < size) {
                font.setPointSizeF(smaller);
                if (metrics().horizontalAdvance(s) <= area.width()) {
                    m_p.setFont(font);
                    m_p.drawText(area, flags, s);
                    return;
                }
            }
        }
        font.setPointSizeF(qMin(size, kMinPrintFontPoints));
        m_p.setFont(font);
        if (fits(s)) {
            m_p.drawText(area, wrap, s);
            return;
        }
        // the longest beginning that fits with the mark
        const QString mark = QStringLiteral("…");
        int lo = 0, hi = int(s.size());
        while (lo < hi) {
            const int mid = (lo + hi + 1) / 2;
            if (fits(s.left(mid) + mark))
                lo = mid;
            else
                hi = mid - 1;
        }
        if (lo > 0 && s.at(lo - 1).isHighSurrogate())
            --lo;
        m_p.drawText(area, wrap, s.left(lo) + mark);
    }

    QPainter &m_p;
    double m_k;
    const ui::GridData &m_g;
    const PrintPlan &m_plan;
    const PrintHeading &m_h;
    QSizeF m_area;
};

// A data row whose text is wider than its column at the smallest readable size grows to hold the
// wrapped lines (heights at the design size, in points); other rows keep their own height.
QVector<double> wrappedRowHeights(const ui::GridData &g, const QVector<int> &visible, double scale)
{
    QVector<double> heights(g.rows());
    const QFont floorFont = printFont(kMinPrintFontPoints);
    const QFontMetricsF fm(floorFont);
    // the metrics are in the screen's pixels; the page is in points
    const double toPoints = 72.0 / (fm.fontDpi() > 0 ? fm.fontDpi() : 72.0);
    const double line = fm.lineSpacing() * toPoints;
    for (int r = 0; r < g.rows(); ++r) {
        double h = rowPoints(g, r);
        if (r >= g.fixedRows()) {
            for (int c : visible) {
                const QString text = g.text(r, c);
                if (text.isEmpty() || text.contains(QLatin1Char('\n')) || spanAt(g, r, c))
                    continue;
                // as the painter does it: a text that does not fit within the padding gives most of it up
                const double room = colPoints(g, c) * scale - 2 * kCellPadding * scale;
                const double tight = colPoints(g, c) * scale - 2 * kTightCellPadding * scale;
                if (room <= 0)
                    continue;
                const double width = fm.horizontalAdvance(text) * toPoints;   // at the floor size
                const double drawn = width * (kPrintGridFontPoints * scale) / kMinPrintFontPoints;
                if (drawn <= room || drawn <= tight)
                    continue;   // fits at the grid's size on the page
                if (width <= tight)
                    continue;   // fits once drawn smaller
                const int lines = qMin(8, int(std::ceil(width / room)) + 1);   // a spare for word breaks
                h = qMax(h, (lines * line + 2) / scale);
            }
        }
        heights[r] = h;
    }
    return heights;
}

} // namespace

double PrintPlan::rowHeight(const ui::GridData &g, int r) const
{
    return r >= 0 && r < rowHeights.size() ? rowHeights.at(r) : rowPoints(g, r);
}

double printHeadingPoints()
{
    return kTitleLine + kSubLine + kGapBelowHeading + kFooterLine;
}

QString pageNumberText(int page, int pages)
{
    return QStringLiteral("第 %1 页 / 共 %2 页").arg(page).arg(pages);
}

QPageLayout reportPageLayout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10),
                       QPageLayout::Millimeter);
}

PrintPlan planPrintPages(const ui::GridData &grid, const QSizeF &area, double heading, int repeatCols)
{
    PrintPlan plan;
    QVector<int> visible;
    double total = 0;
    for (int c = 0; c < grid.cols(); ++c) {
        if (grid.colWidth(c) == 0)
            continue;
        visible.append(c);
        total += colPoints(grid, c);
    }

    const double minScale = kMinPrintFontPoints / kPrintGridFontPoints;
    plan.scale = total > area.width() ? area.width() / total : 1.0;
    if (plan.scale >= minScale || visible.isEmpty()) {
        plan.bands.append(visible);
    } else {
        plan.scale = minScale;
        QVector<int> repeated;
        double repeatedWidth = 0;
        for (int c : visible)
            if (c < repeatCols) {
                repeated.append(c);
                repeatedWidth += colPoints(grid, c) * plan.scale;
            }
        // Repeated columns that fill the page leave nothing to repeat them for.
        if (repeatedWidth >= area.width() * 0.8) {
            repeated.clear();
            repeatedWidth = 0;
        }
        int i = 0;
        while (i < visible.size()) {
            if (repeated.contains(visible[i])) {
                ++i;
                continue;
            }
            QVector<int> band = repeated;
            double width = repeatedWidth;
            bool any = false;
            while (i < visible.size()) {
                const int c = visible[i];
                if (repeated.contains(c)) {
                    ++i;
                    continue;
                }
                const double w = colPoints(grid, c) * plan.scale;
                if (any && width + w > area.width())
                    break;
                band.append(c);
                width += w;
                any = true;
                ++i;
            }
            plan.bands.append(band);
        }
        if (plan.bands.isEmpty())
            plan.bands.append(repeated);
    }

    plan.rowHeights = wrappedRowHeights(grid, visible, plan.scale);

    const int fixed = qMin(grid.fixedRows(), grid.rows());
    double fixedHeight = 0;
    for (int r = 0; r < fixed; ++r)
        fixedHeight += plan.rowHeight(grid, r) * plan.scale;
    const double room = area.height() - heading - fixedHeight;
    int r = fixed;
    while (r < grid.rows()) {
        const int first = r;
        double used = 0;
        while (r < grid.rows()) {
            const double h = plan.rowHeight(grid, r) * plan.scale;
            if (r > first && used + h > room)
                break;
            used += h;
            ++r;
        }
        plan.rows.append({first, r - 1});
    }
    if (plan.rows.isEmpty())
        plan.rows.append({fixed, fixed - 1});   // the header rows alone
    return plan;
}

int paintReportPages(QPagedPaintDevice &device, const ui::GridData &grid, const PrintHeading &heading)
{
    const QSizeF area = device.pageLayout().paintRect(QPageLayout::Point).size();
    const PrintPlan plan = planPrintPages(grid, area, printHeadingPoints(), heading.repeatCols);
    QPainter p;
    if (!p.begin(&device))
        throw PrintError(QStringLiteral("无法开始打印"));
    // The painter works in device units with its origin at the printable area's corner.
    const double k = device.logicalDpiY() / 72.0;
    PagePainter pages(p, k, grid, plan, heading, area);
    for (int page = 0; page < plan.pageCount(); ++page) {
        if (page > 0 && !device.newPage())
            throw PrintError(QStringLiteral("无法开始新的一页"));
        pages.paint(page);
    }
    if (!p.end())
        throw PrintError(QStringLiteral("无法完成打印"));
    return plan.pageCount();
}

QString writeReportPdf(const ui::GridData &grid, const PrintHeading &heading, const QString &path)
{
    return writeReportPdf(grid, heading, path, reportPageLayout());
}

QString writeReportPdf(const ui::GridData &grid, const PrintHeading &heading, const QString &path, const QPageLayout &layout)
{
    const QString target = output::absolutePath(path);
    // every failure names the file it concerns
    const auto fail = [&target](const QString &why) { return PrintError(output::OutputFailure{target, why}.message()); };
    try {
        output::writeOutputFile(target, [&](QIODevice &device, const QString &) {
            try {
                QPdfWriter pdf(&device);
                pdf.setCreator(QStringLiteral("项目运营管理"));
                pdf.setTitle(heading.title);
                pdf.setResolution(600);
                if (!pdf.setPageLayout(layout))
                    throw PrintError(QStringLiteral("无法设置页面"));
                paintReportPages(pdf, grid, heading);
            } catch (const PrintError &e) {
                // a page that could not be begun or finished is mostly a file that could not be written
                const auto *file = qobject_cast<const QFileDevice *>(&device);
                throw fail(file && file->error() != QFileDevice::NoError ? file->errorString() : e.message());
            }
        });
    } catch (const output::OutputFailure &e) {
        throw PrintError(e.message());
    }
    return target;
}

} // namespace reports
