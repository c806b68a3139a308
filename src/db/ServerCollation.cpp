#include "db/ServerCollation.h"

#include <QByteArray>

#include <unicode/ucol.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace db {

namespace {

thread_local CollationCounts counts;

// Full-width forms (U+FF01..U+FF5E, the ideographic space U+3000) as their half-width letters,
// digits, signs and blank: the server's collation does not tell the widths apart.
QString halfWidth(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (u >= 0xFF01 && u <= 0xFF5E)
            c = QChar(char16_t(u - 0xFEE0));
        else if (u == 0x3000)
            c = QLatin1Char(' ');
    }
    return out;
}

// Trailing blanks of a UTF-8 text, ideographic blanks (E3 80 80) included.
int withoutTrailingBlanks(const char *t, int n)
{
    for (;;) {
        if (n > 0 && t[n - 1] == ' ')
            --n;
        else if (n >= 3 && uchar(t[n - 3]) == 0xE3 && uchar(t[n - 2]) == 0x80 && uchar(t[n - 1]) == 0x80)
            n -= 3;
        else
            return n;
    }
}

// ICU's Chinese (pinyin) collation at secondary strength: case and width are tertiary differences
// there, accents secondary. Its Chinese tailoring puts Han before Latin; the server's Chinese
// collations put Latin letters (and, as everywhere, digits) first, so the scripts are reordered.
class ServerOrder {
public:
    ServerOrder()
    {
        UErrorCode status = U_ZERO_ERROR;
        m_collator = ucol_open("zh", &status);
        if (U_FAILURE(status) || !m_collator) {
            status = U_ZERO_ERROR;
            m_collator = ucol_open("", &status);
        }
        ucol_setStrength(m_collator, UCOL_SECONDARY);
        const int32_t scripts[] = {USCRIPT_LATIN, USCRIPT_HAN};
        status = U_ZERO_ERROR;
        ucol_setReorderCodes(m_collator, scripts, 2, &status);

        // The rank table of printable ASCII (upper case as lower case), from the collator itself.
        std::vector<char> chars;
        for (int c = 0x20; c < 0x7f; ++c)
            if (c < 'A' || c > 'Z')
                chars.push_back(char(c));
        auto cmp = [this](char a, char b) {
            const UChar ua = UChar(uchar(a)), ub = UChar(uchar(b));
            return ucol_strcoll(m_collator, &ua, 1, &ub, 1);
        };
        std::stable_sort(chars.begin(), chars.end(), [&](char a, char b) { return cmp(a, b) == UCOL_LESS; });
        quint8 r = 1;
        for (size_t i = 0; i < chars.size(); ++i) {
            // two characters the collator finds equal would make the table disagree with the keys
            if (i > 0 && cmp(chars[i - 1], chars[i]) == UCOL_EQUAL)
                m_asciiTable = false;
            m_rank[uchar(chars[i])] = r++;
        }
        for (int c = 'A'; c <= 'Z'; ++c)
            m_rank[c] = m_rank[c - 'A' + 'a'];
    }
    ~ServerOrder() { ucol_close(m_collator); }
    ServerOrder(const ServerOrder &) = delete;
    ServerOrder &operator=(const ServerOrder &) = delete;

    static bool printable(uchar c) { return c >= 0x20 && c <= 0x7e; }

    // One pass over both texts: bytes equal up to the first difference, then the rank table, as long
    // as both texts are printable ASCII; anything else goes through the collator's sort keys.
    int compare(const char *a, int na, const char *b, int nb) const
    {
        ++counts.comparisons;
        na = withoutTrailingBlanks(a, na);
        nb = withoutTrailingBlanks(b, nb);
        const auto *ua = reinterpret_cast<const uchar *>(a), *ub = reinterpret_cast<const uchar *>(b);
        const int n = std::min(na, nb);
        bool ascii = m_asciiTable;
        int i = 0;
        for (; i < n && ua[i] == ub[i]; ++i)
            ascii = ascii && printable(ua[i]);
        if (i == na && i == nb)
            return 0;
        if (ascii) {
            int result = 0;
            for (int k = i; k < n && ascii; ++k) {
                ascii = printable(ua[k]) && printable(ub[k]);
                if (result == 0 && m_rank[ua[k] & 0x7f] != m_rank[ub[k] & 0x7f])
                    result = m_rank[ua[k] & 0x7f] < m_rank[ub[k] & 0x7f] ? -1 : 1;
            }
            const uchar *tail = na > nb ? ua : ub;
            for (int k = n; k < std::max(na, nb) && ascii; ++k)
                ascii = printable(tail[k]);
            if (ascii)
                return result != 0 ? result : (na < nb ? -1 : (na > nb ? 1 : 0));
        }
        ++counts.sortKeyComparisons;
        FoldedCache &cache = foldedCache();
        if (cache.size() > 200000)
            cache.clear();
        // both entries stay where they are while the other is added
        const Folded &fa = folded(cache, a, na), &fb = folded(cache, b, nb);
        const int c = fa.sortKey.compare(fb.sortKey);
        if (c != 0)
            return c < 0 ? -1 : 1;
        // Keys the collator finds equal (spellings it treats alike) are ordered by their code
        // units, so that only equal keys compare equal and the order stays total.
        const int d = fa.key.compare(fb.key);
        return d < 0 ? -1 : (d > 0 ? 1 : 0);
    }

private:
    // A text's key and the collator's sort key of it: a sort or grouping compares the same few
    // names (customers, projects) over and over.
    struct Folded {
        QString key;
        QByteArray sortKey;
    };
    Folded make(const char *t, int bytes) const
    {
        Folded f;
        f.key = serverTextKey(QString::fromUtf8(t, bytes));
        const auto *u = reinterpret_cast<const UChar *>(f.key.utf16());
        const int32_t len = int32_t(f.key.size());
        QByteArray sortKey(64, Qt::Uninitialized);
        int32_t need = ucol_getSortKey(m_collator, u, len, reinterpret_cast<uint8_t *>(sortKey.data()),
                                       int32_t(sortKey.size()));
        if (need > sortKey.size()) {
            sortKey.resize(need);
            need = ucol_getSortKey(m_collator, u, len, reinterpret_cast<uint8_t *>(sortKey.data()), need);
        }
        sortKey.resize(std::max(0, need - 1));   // without the terminating zero
        f.sortKey = sortKey;
        return f;
    }
    // Keyed by the text's own bytes; an entry keeps its address until the cache is cleared. A sort
    // or grouping compares each row with a few others in turn, so the last two entries are tried first.
    struct Entry {
        std::string bytes;
        Folded folded;
    };
    struct FoldedCache {
        std::unordered_map<std::string_view, std::unique_ptr<Entry>> entries;
        std::array<const Entry *, 2> recent{};
        size_t size() const { return entries.size(); }
        void clear()
        {
            entries.clear();
            recent = {};
        }
    };
    static FoldedCache &foldedCache()
    {
        thread_local FoldedCache cache;
        return cache;
    }
    const Folded &folded(FoldedCache &cache, const char *t, int bytes) const
    {
        const std::string_view text(t, size_t(bytes));
        for (const Entry *e : cache.recent)
            if (e && std::string_view(e->bytes) == text)
                return e->folded;
        auto it = cache.entries.find(text);
        if (it == cache.entries.end()) {
            auto e = std::make_unique<Entry>();
            e->bytes.assign(t, size_t(bytes));
            e->folded = make(t, bytes);
            const std::string_view key(e->bytes);
            it = cache.entries.emplace(key, std::move(e)).first;
        }
        cache.recent[1] = cache.recent[0];
        cache.recent[0] = it->second.get();
        return it->second->folded;
    }

    UCollator *m_collator = nullptr;
    std::array<quint8, 128> m_rank{};
    bool m_asciiTable = true;
};

const ServerOrder &serverOrder()
{
    static const ServerOrder order;
    return order;
}

} // namespace

QString serverTextKey(const QString &text)
{
    const QString half = halfWidth(text);
    qsizetype n = half.size();
    while (n > 0 && half.at(n - 1) == QLatin1Char(' '))
        --n;
    return half.left(n).toCaseFolded();
}

CollationCounts collationCounts()
{
    return counts;
}

int compareServerText(const char *a, int na, const char *b, int nb)
{
    return serverOrder().compare(a, na, b, nb);
}

int compareServerText(const QString &a, const QString &b)
{
    const QByteArray ua = a.toUtf8(), ub = b.toUtf8();
    return compareServerText(ua.constData(), int(ua.size()), ub.constData(), int(ub.size()));
}

} // namespace db
