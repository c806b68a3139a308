/*
 * Reads and rewrites one section of INI text, leaving the other lines as they were.
 * decodeSettingsText turns file bytes into text and reports the encoding it found. readSection
 * gathers a section's keys through keyLine and readValue. replaceInSection drops listed key lines
 * and inserts new ones, with writeValue choosing each value's form: it quotes a value whenever the
 * bare form, read back by readValue, would lose or change part of it, and readQuoted undoes its
 * escapes.
 */
#include "db/IniSection.h"

#include <QStringDecoder>

namespace db::ini {

namespace {

QStringList splitLines(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    return lines;
}

// True for a "[name]" line, with its name.
bool sectionLine(const QString &line, QString *name)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return false;
    // The name ends at the first ']' and the rest of the line is ignored, so "[DBConfig] ; note"
    // names DBConfig.
    const int close = t.indexOf(QLatin1Char(']'));
    if (close < 0)
        return false;
    *name = t.mid(1, close - 1).trimmed();
    return true;
}

// Key and the text after '=' of a "key=value" line; false for comments, blanks and other lines.
bool keyLine(const QString &line, QString *key, QString *rest)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')))
        return false;
    // The first '=' in the untrimmed line splits it, so a key never holds '=' while a value may;
    // rest keeps its leading blanks for readValue to skip.
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    *key = line.left(eq).trimmed();
    *rest = line.mid(eq + 1);
    return !key->isEmpty();
}

bool isControl(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7f;
}

int hexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// Reads from just after the opening quote to the first unescaped quote, or to the end when none
// closes it; anything after the closing quote is dropped.
QString readQuoted(const QString &s, int i)
{
    QString out;
    const int n = s.size();
    while (i < n) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('"'))
            break;
        if (c != QLatin1Char('\\') || i + 1 >= n) {
            out += c;
            ++i;
            continue;
        }
        const QChar e = s.at(i + 1);
        switch (e.unicode()) {
        case '\\': out += QLatin1Char('\\'); i += 2; continue;
        case '"': out += QLatin1Char('"'); i += 2; continue;
        case 'n': out += QLatin1Char('\n'); i += 2; continue;
        case 'r': out += QLatin1Char('\r'); i += 2; continue;
        case 't': out += QLatin1Char('\t'); i += 2; continue;
        case 'x': {
            int j = i + 2;
            uint code = 0;
            // At most four hex digits make one UTF-16 unit; writeValue always writes four, so in
            // \x0001a the a is not absorbed.
            while (j < n && j < i + 6 && hexDigit(s.at(j)) >= 0)
                code = code * 16 + uint(hexDigit(s.at(j++)));
            if (j > i + 2) {
                out += QChar(char16_t(code));
                i = j;
                continue;
            }
            break;
        }
        default:
            break;
        }
        // any other backslash is an ordinary character ("dbserver\INSTANCE" written in quotes)
        out += c;
        ++i;
    }
    return out;
}

} // namespace

QString decodeSettingsText(const QByteArray &bytes, QString *encoding)
{
    const auto found = [encoding](const char *name) {
        if (encoding)
            *encoding = QString::fromLatin1(name);
    };
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        found("UTF-8");
        return QString::fromUtf8(bytes.mid(3));
    }
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        const bool little = bytes.at(0) == '\xFF';
        found(little ? "UTF-16LE" : "UTF-16BE");
        QStringDecoder d(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        return d.decode(bytes.mid(2));
    }
    // Strict UTF-8 is tried first, so plain ASCII is reported as UTF-8.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        found("UTF-8");
        return text;
    }
    // GB18030, a superset of GBK, is reported as GBK; if the codec is unavailable, the UTF-8 text
    // with replacement characters is returned.
    QStringDecoder gbk("GB18030");
    if (gbk.isValid()) {
        found("GBK");
        return gbk.decode(bytes);
    }
    found("UTF-8");
    return text;
}

QString readValue(const QString &s)
{
    int i = 0;
    const int n = s.size();
    while (i < n && s.at(i).isSpace())
        ++i;
    if (i < n && s.at(i) == QLatin1Char('"'))
        return readQuoted(s, i + 1);
    int end = n;
    for (int j = i; j < n; ++j) {
        // A ';' starts a trailing comment only at the value's start or after a blank: "sa ; note"
        // reads as sa, "Pass;word" stays whole.
        if (s.at(j) == QLatin1Char(';') && (j == i || s.at(j - 1).isSpace())) {
            end = j;
            break;
        }
    }
    while (end > i && s.at(end - 1).isSpace())
        --end;
    return s.mid(i, end - i);
}

QString writeValue(const QString &v)
{
    bool quote = false;
    // A value is quoted if reading it bare would alter it: end blanks would be trimmed, a leading
    // quote would start a quoted value, a leading ';' or one after a blank would cut it, and a
    // control character such as a line break would split the line. An empty value stays bare.
    if (!v.isEmpty()) {
        quote = v.front().isSpace() || v.back().isSpace() || v.front() == QLatin1Char('"')
            || v.front() == QLatin1Char(';');
        for (int i = 0; i < v.size() && !quote; ++i)
            quote = isControl(v.at(i)) || (v.at(i) == QLatin1Char(';') && i > 0 && v.at(i - 1).isSpace());
    }
    if (!quote)
        return v;
    QString out = QStringLiteral("\"");
    for (const QChar c : v) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '"': out += QLatin1String("\\\""); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default:
            if (isControl(c))
                out += QStringLiteral("\\x%1").arg(uint(c.unicode()), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

QMap<QString, QString> readSection(const QString &iniText, const QString &section)
{
    QMap<QString, QString> out;
    bool inside = false;
    QString text = iniText;
    if (text.startsWith(QChar(0xfeff)))
        text.remove(0, 1);
    for (const QString &line : splitLines(text)) {
        QString name;
        if (sectionLine(line, &name)) {
            // Every section of that name is read in turn, so a key repeated later in the file
            // overrides the earlier value.
            inside = name.compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        QString key, rest;
        if (inside && keyLine(line, &key, &rest))
            out.insert(key.toLower(), readValue(rest));
    }
    return out;
}

QString replaceInSection(const QString &iniText, const QString &section, const QList<QPair<QString, QString>> &values,
                         const QStringList &dropKeys)
{
    // The file's line ends are kept: CRLF if any line has one, else LF. The result always ends
    // with exactly one line end.
    const QString eol = iniText.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QStringList lines = splitLines(iniText);
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();   // the final line break

    QStringList out;
    int insertAt = -1;
    bool inside = false;
    bool first = false;   // inside the first section of that name
    for (const QString &line : lines) {
        QString name;
        if (sectionLine(line, &name)) {
            inside = name.compare(section, Qt::CaseInsensitive) == 0;
            // New keys go only into the first section of that name. insertAt follows its last
            // non-blank line: for [A], x=1, a blank line, [B], it is 1, then 2, and stays 2.
            first = inside && insertAt < 0;
            out << line;
            if (first)
                insertAt = int(out.size());
            continue;
        }
        QString key, rest;
        // Listed keys are dropped from every section of that name; a key in values but not in
        // dropKeys is added beside its old line.
        if (inside && keyLine(line, &key, &rest)
            && dropKeys.contains(key, Qt::CaseInsensitive))
            continue;
        out << line;
        if (first && !line.trimmed().isEmpty())
            insertAt = int(out.size());
    }
    // With no such section, a new header is appended after a separating blank line; empty text
    // yields just the header and the keys.
    if (insertAt < 0) {
        if (!out.isEmpty() && !out.back().trimmed().isEmpty())
            out << QString();
        out << QLatin1Char('[') + section + QLatin1Char(']');
        insertAt = int(out.size());
    }
    QStringList added;
    for (const auto &kv : values)
        added << kv.first + QLatin1Char('=') + writeValue(kv.second);
    for (int i = 0; i < added.size(); ++i)
        out.insert(insertAt + i, added.at(i));
    return out.join(eol) + eol;
}

} // namespace db::ini
