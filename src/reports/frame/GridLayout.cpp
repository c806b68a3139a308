#include "reports/frame/GridLayout.h"

#include "ui/Twips.h"

#include <QFontMetrics>

#include <QHash>
#include <QMutex>
#include <QStringList>

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

namespace reports {

namespace {
std::atomic<quint64> g_measured{0};

// Widths measured with one font, shared by every TextWidth of that font: a window makes a new
// engine for each run, and its texts (categories, dates, names) are the same run after run.
// A text's hash is computed once per look-up, eight bytes at a time.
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

// Open addressing over slots of one cache line each that hold the hash, the width and the text
// itself when it is short (most report texts are): a look-up of a known text reads one line, where
// a hash of nodes reads the node, then the text. Longer texts are kept aside and compared there.
class WidthTable {
public:
    static constexpr int kInline = 24;
    static constexpr int kMaxEntries = 100000;

    // The width known for the text, or -1.
    int find(const QString &text, quint64 hash) const
    {
        if (m_slots.empty())
            return -1;
        const size_t mask = m_slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot &s = m_slots[i];
            if (s.width < 0)
                return -1;
            if (s.hash == hash && s.size == text.size() && sameText(s, text))
                return s.width;
        }
    }

    void insert(const QString &text, quint64 hash, int width)
    {
        if (m_count >= kMaxEntries)
            return;
        if ((m_count + 1) * 4 > m_slots.size() * 3)
            grow();
        Slot s;
        s.hash = hash;
        s.width = width;
        s.size = qint32(text.size());
        if (text.size() <= kInline) {
            std::memcpy(s.text.chars, text.constData(), size_t(text.size()) * sizeof(QChar));
        } else {
            s.text.longIndex = qint32(m_longTexts.size());
            m_longTexts.push_back(text);
        }
        place(s);
        ++m_count;
    }

private:
    struct alignas(64) Slot {
        quint64 hash = 0;
        qint32 width = -1;   // -1: empty
        qint32 size = 0;
        union {
            char16_t chars[kInline];
            qint32 longIndex;
        } text{};
    };
    static_assert(sizeof(Slot) == 64, "one slot, one cache line");

    bool sameText(const Slot &s, const QString &text) const
    {
        if (s.size <= kInline)
            return std::memcmp(s.text.chars, text.constData(), size_t(s.size) * sizeof(QChar)) == 0;
        return m_longTexts[size_t(s.text.longIndex)] == text;
    }
    void place(const Slot &s)
    {
        const size_t mask = m_slots.size() - 1;
        size_t i = s.hash & mask;
        while (m_slots[i].width >= 0)
            i = (i + 1) & mask;
        m_slots[i] = s;
    }
    void grow()
    {
        std::vector<Slot> old(m_slots.empty() ? 0 : m_slots.size() * 2);
        old.swap(m_slots);
        if (m_slots.empty())
            m_slots.resize(1024);
        for (const Slot &s : old)
            if (s.width >= 0)
                place(s);
    }

    std::vector<Slot> m_slots;
    std::vector<QString> m_longTexts;
    size_t m_count = 0;
};

struct WidthCache {
    explicit WidthCache(const QFont &font) : metrics(font) {}
    QFontMetrics metrics;
    WidthTable widths;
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
        const quint64 hash = textHash(text);
        const int known = cache->widths.find(text, hash);
        if (known >= 0)
            return known;
        g_measured.fetch_add(1, std::memory_order_relaxed);
        const int w = ui::toTwips(cache->metrics.horizontalAdvance(text));
        if (w >= 0)
            cache->widths.insert(text, hash, w);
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

void growColumnsToFit(ui::GridData &grid, int row, const TextWidth &width, int fittedRow)
{
    const bool compare = fittedRow >= 0 && fittedRow < grid.rows() && fittedRow != row;
    for (int c = 0; c < grid.cols(); ++c) {
        if (grid.colWidth(c) == 0)
            continue;   // hidden
        const QString &text = grid.text(row, c);
        if (text.isEmpty() || (compare && text == grid.text(fittedRow, c)))
            continue;
        const int needed = width(text) + kCellMarginTwips;
        if (needed > grid.colWidth(c))
            grid.setColWidth(c, needed);
    }
}

} // namespace reports
