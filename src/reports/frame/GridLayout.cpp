#include "reports/frame/GridLayout.h"

#include "ui/Twips.h"

#include <QFontMetrics>

#include <QHash>
#include <QMutex>
#include <QStringList>

#include <atomic>
#include <cstring>
#include <memory>

namespace reports {

namespace {
std::atomic<quint64> g_measured{0};

// Widths measured with one font, shared by every TextWidth of that font: a window makes a new
// engine for each run, and its texts (categories, dates, names) are the same run after run.
// A text with its hash, computed once per look-up eight bytes at a time; probing compares the hashes
// before the texts.
struct TextKey {
    QString text;
    size_t hash;
    bool operator==(const TextKey &o) const { return hash == o.hash && text == o.text; }
};
size_t qHash(const TextKey &k, size_t seed) noexcept
{
    return k.hash ^ seed;
}
size_t textHash(const QString &s)
{
    const char *p = reinterpret_cast<const char *>(s.constData());
    size_t n = size_t(s.size()) * sizeof(QChar);
    quint64 h = 0x9e3779b97f4a7c15ull ^ n;
    const auto mix = [&h](quint64 v) {
        h = (h ^ v) * 0xff51afd7ed558ccdull;
        h ^= h >> 32;
    };
    for (; n >= 8; n -= 8, p += 8) {
        quint64 v;
        std::memcpy(&v, p, 8);
        mix(v);
    }
    if (n) {
        quint64 v = 0;
        std::memcpy(&v, p, n);
        mix(v);
    }
    return size_t(h);
}

struct WidthCache {
    explicit WidthCache(const QFont &font) : metrics(font) {}
    QFontMetrics metrics;
    QHash<TextKey, int> widths;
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
        TextKey key{text, textHash(text)};
        const auto it = cache->widths.constFind(key);
        if (it != cache->widths.constEnd())
            return *it;
        g_measured.fetch_add(1, std::memory_order_relaxed);
        const int w = ui::toTwips(cache->metrics.horizontalAdvance(text));
        if (cache->widths.size() < 100000)
            cache->widths.insert(std::move(key), w);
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
