/*
 * Escapes text for HTML by swapping each of five markup characters for a character reference, one
 * QChar at a time, and escapes text for URL queries through QUrl's UTF-8 percent-encoding.
 */
#include "web/WebText.h"

#include <QUrl>

namespace web {

QString htmlEscape(const QString &text)
{
    QString out;
    // Leaves room for a few references; QString grows past this as needed.
    out.reserve(text.size() + text.size() / 8);
    for (const QChar ch : text) {
        switch (ch.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&#39;"); break;
        default: out += ch;
        }
    }
    return out;
}

QString queryEscape(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace web
