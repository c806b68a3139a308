#pragma once
// File names as the system holds them: bytes. A name that is not valid UTF-8 (typed on a system with
// another encoding, copied from an old archive) must still open the same file, so the bytes that do
// not decode are carried inside the QString as the lone code units U+DC80..U+DCFF, one per byte, and
// turned back into those bytes when the file is opened. Valid UTF-8 decodes as usual.
#include <QByteArray>
#include <QString>

namespace ui {

inline QString decodeLocalBytes(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    const auto *s = reinterpret_cast<const unsigned char *>(bytes.constData());
    const int n = int(bytes.size());
    int i = 0;
    while (i < n) {
        const unsigned char b = s[i];
        int len = 0;
        char32_t cp = 0, min = 0;
        if (b < 0x80) {
            out += QChar(b);
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            len = 2, cp = b & 0x1F, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3, cp = b & 0x0F, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4, cp = b & 0x07, min = 0x10000;
        }
        bool ok = len > 0 && i + len <= n;
        for (int k = 1; ok && k < len; ++k) {
            ok = (s[i + k] & 0xC0) == 0x80;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // overlong forms, surrogates and values past U+10FFFF are not UTF-8
        ok = ok && cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        if (!ok) {
            out += QChar(char16_t(0xDC00 + b));
            ++i;
            continue;
        }
        out += QString::fromUcs4(&cp, 1);
        i += len;
    }
    return out;
}

inline QByteArray encodeLocalPath(const QString &path)
{
    QByteArray out;
    out.reserve(path.size() * 3);
    int start = 0;
    for (int i = 0; i < path.size(); ++i) {
        const char16_t u = path.at(i).unicode();
        const bool carriedByte = u >= 0xDC80 && u <= 0xDCFF && !(i > 0 && path.at(i - 1).isHighSurrogate());
        if (!carriedByte)
            continue;
        out += path.mid(start, i - start).toUtf8();
        out += char(u - 0xDC00);
        start = i + 1;
    }
    out += path.mid(start).toUtf8();
    return out;
}

// A text for a terminal or a log: control characters (which could move the cursor, clear the screen
// or forge a line) and carried bytes are written as \xNN escapes; line breaks are kept only when asked.
inline QString printableText(const QString &text, bool keepLineBreaks = false)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        const bool carriedByte = u >= 0xDC80 && u <= 0xDCFF && !(i > 0 && text.at(i - 1).isHighSurrogate());
        const bool control = u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029;
        if (keepLineBreaks && u == u'\n') {
            out += QLatin1Char('\n');
        } else if (carriedByte) {
            out += QStringLiteral("\\x%1").arg(int(u - 0xDC00), 2, 16, QLatin1Char('0'));
        } else if (control) {
            out += u > 0xFF ? QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'))
                            : QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
        } else {
            out += text.at(i);
        }
    }
    return out;
}

} // namespace ui
