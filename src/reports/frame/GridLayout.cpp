#include "reports/frame/GridLayout.h"

#include "ui/Twips.h"

#include <QFontMetrics>

#include <memory>
#include <unordered_map>
#include <QStringList>

namespace reports {

TextWidth fontTextWidth(const QFont &font)
{
    const QFontMetrics fm(font);
    // Report texts repeat a lot (categories, validity, dates): measure each once. A plain FNV-1a
    // over the UTF-16 units keeps the look-up much cheaper than the measuring.
    struct Fnv {
        size_t operator()(const QString &s) const noexcept
        {
            size_t h = 1469598103934665603ull;
            for (const QChar c : s)
                h = (h ^ c.unicode()) * 1099511628211ull;
            return h;
        }
    };
    auto cache = std::make_shared<std::unordered_map<QString, int, Fnv>>();
    return [fm, cache](const QString &text) {
        const auto it = cache->find(text);
        if (it != cache->end())
            return it->second;
        const int w = ui::toTwips(fm.horizontalAdvance(text));
        if (cache->size() < 100000)
            cache->emplace(text, w);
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
