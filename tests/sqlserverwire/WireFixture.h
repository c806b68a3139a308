#pragma once
// Shared pieces of the wire tests: texts that must cross the wire unchanged.
#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << (s.size() > 200 ? s.left(200) + QStringLiteral("...(%1)").arg(s.size()) : s).toStdString() << '"';
}

namespace wire {

// `length` UTF-16 units made of `unit` repeated (a unit of two units, e.g. 𠮷, fills two).
inline QString makeText(const QString &unit, int length)
{
    QString s;
    while (s.size() + unit.size() <= length)
        s += unit;
    while (s.size() < length)
        s += QLatin1Char('x');
    return s;
}

struct NamedText {
    const char *name;
    QString text;
};

// ASCII, Chinese, Latin letters outside code page 936, a character beyond the BMP, an emoji, and
// lengths either side of what drivers treat specially (127, 255 bytes; 4,000 characters).
inline QList<NamedText> texts()
{
    return {
        {"ascii", QStringLiteral("Joe's Cafe 12")},
        {"chinese", QStringLiteral("紫荆国际中心物业费")},
        {"latin", QStringLiteral("Muñoz José")},
        {"rare cjk", QStringLiteral("𠮷野家")},
        {"emoji", QStringLiteral("好评😀")},
        {"127", makeText(QStringLiteral("a"), 127)},
        {"128", makeText(QStringLiteral("a"), 128)},
        {"255", makeText(QStringLiteral("b"), 255)},
        {"256", makeText(QStringLiteral("b"), 256)},
        {"chinese 255", makeText(QStringLiteral("中"), 255)},
        {"mixed 127", makeText(QStringLiteral("ñ中"), 127)},
        {"3999", makeText(QStringLiteral("é"), 3999)},
        {"4000", makeText(QStringLiteral("文"), 4000)},
        {"4001", makeText(QStringLiteral("文"), 4001)},
        {"4000 with 𠮷", makeText(QStringLiteral("𠮷"), 4000)},
    };
}

} // namespace wire
