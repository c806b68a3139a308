#include "reports/frame/GridLayout.h"

#include "ui/Twips.h"

#include <QFontMetrics>

#include <QHash>
#include <QMutex>
#include <QStringList>

#include <atomic>
#include <memory>

namespace reports {

namespace {
std::atomic<quint64> g_measured{0};

// Widths measured with one font, shared by every TextWidth of that font: a window makes a new
// engine for each run, and its texts (categories, dates, names) are the same run after run.
struct WidthCache {
    explicit WidthCache(const QFont &font) : metrics(font) {}
    QFontMetrics metrics;
    QHash<QString, int> widths;
};

std::shared_ptr<WidthCache> widthCache(const QFont &font)
{
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<WidthCache>> caches;
    const QMutexLocker lock(&mutex);
    std::shared_ptr<WidthCache> &c = caches[font.key()];
    if (!c)
        c = std::make_shared<WidthCache>(font);
    return c;
}
} // namespace

quint64 textsMeasured()
{
    return g_measured.load(std::memory_order_relaxed);
}

TextWidth fontTextWidth(const QFont &font)
{
    // Report texts repeat a lot: each is measured once (measuring shapes the text, a look-up
    // hashes it). Widths are asked on the GUI thread only, as the font metrics are.
    std::shared_ptr<WidthCache> cache = widthCache(font);
    return [cache](const QString &text) {
        const auto it = cache->widths.constFind(text);
        if (it != cache->widths.constEnd())
            return *it;
        g_measured.fetch_add(1, std::memory_order_relaxed);
        const int w = ui::toTwips(cache->metrics.horizontalAdvance(text));
        if (cache->widths.size() < 100000)
            cache->widths.insert(text, w);
        return w;
    };
}

QFont reportFont()
{
    QFont f(QStringLiteral("微软雅黑"));
    f.setPointSizeF(9);
    return f;
}

ui::GridData gridFromLayout(const QString &layout, const TextWidth &width)
{
    const QStringList parts = layout.split(QLatin1Char('|'));
    ui::GridData g(1, int(parts.size()));
    g.setFixedRows(1);
    g.setFixedCols(1);
    for (int c = 0; c < parts.size(); ++c) {
        QString header = parts.at(c);
        ui::GridData::Align align = ui::GridData::AlignLeft;
        if (header.startsWith(QLatin1Char('<')) || header.startsWith(QLatin1Char('>'))) {
            align = header.at(0) == QLatin1Char('>') ? ui::GridData::AlignRight : ui::GridData::AlignLeft;
            header.remove(0, 1);
        }
        g.setColAlignment(c, align);
        g.setText(0, c, header.trimmed());
        const bool last = c == parts.size() - 1;
        g.setColWidth(c, last ? 0 : width(header) + kCellMarginTwips);
    }
    return g;
}

void growColumnsToFit(ui::GridData &grid, int row, const TextWidth &width)
{
    for (int c = 0; c < grid.cols(); ++c) {
        if (grid.colWidth(c) == 0)
            continue;   // hidden
        const QString &text = grid.text(row, c);
        if (text.isEmpty())
            continue;
        const int needed = width(text) + kCellMarginTwips;
        if (needed > grid.colWidth(c))
            grid.setColWidth(c, needed);
    }
}

} // namespace reports
