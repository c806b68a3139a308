/*
 * Imitates a SQL server's database on SQLite for tests. Database parses the server schema script
 * into SchemaTable records and creates matching SQLite tables in a temporary file. It also adds
 * AFTER INSERT/UPDATE triggers that bring datetime, money and decimal values to what the server
 * would store, and copyFrom fills it from an embedded file. Each DatabaseSession opens its own
 * handle on that file and runs a T-SQL batch statement by statement: server-only forms (Set, table
 * variables, Output, lock hints, Cast, @@RowCount) are handled or rewritten, the rest translated,
 * and SQLite's codes turned into server error numbers and typed Result sets. Database's mutex
 * guards its own handle and the set of counting-trigger tables; holdLock keeps the write lock on a
 * separate handle so that sessions have to wait.
 */
#include "TdsDatabase.h"

#include "db/Dialect.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <sqlite3.h>

#include <cmath>
#include <functional>
#include <iconv.h>

namespace tds {

namespace {

// Double quotes make the name an SQLite identifier; inner quotes are doubled, so a"b becomes
// "a""b".
QString quoted(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// ---- values as the database holds them ----
// A datetime is held as text with seven fraction digits, the exact value of its 1/300 s step
// (.003 is .0033333), as the server converts a datetime to datetime2 for a comparison: a datetime2
// parameter of .003 then equals no stored value, and Cast(? As datetime) on both sides does.

// "yyyy-MM-dd HH:mm:ss[.f...]" -> the day and the time in 100 ns units; false when unreadable.
bool parseDateTime(const QString &text, QDate *day, qint64 *ticks)
{
    // Accepts a date alone, or a date with hours and minutes, optional seconds and up to nine
    // fraction digits, with a space or T between, after trimming.
    static const QRegularExpression re(
        QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,9}))?)?)?$"));
    const QRegularExpressionMatch m = re.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    *day = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // Dates that do not exist, such as February 30, are refused here.
    if (!day->isValid())
        return false;
    QString fraction = m.captured(7);
    // The fraction is padded and cut to seven digits of 100 ns each: ".003" becomes "0030000",
    // 30000 ticks, and digits beyond seven are dropped, not rounded. For 03:04:05.003 the total is
    // 11045 s times 10^7 plus 30000. Missing hours, minutes or seconds read as 0, so a bare date
    // is midnight.
    fraction = QString(fraction + QStringLiteral("0000000")).left(7);
    *ticks = ((m.captured(4).toLongLong() * 60 + m.captured(5).toLongLong()) * 60 + m.captured(6).toLongLong()) * 10000000LL
        + fraction.toLongLong();
    return true;
}

// The datetime nearest to the value, in 1/300 s steps (the server rounds .0015 up to .003).
qint64 toDatetimeSteps(qint64 ticks)
{
    // One step is 10^7/300 ticks; multiplying by 3 and dividing by 10^5 avoids the fraction, and
    // adding half the divisor rounds to nearest. For example, .005 s is 50000 ticks, and
    // (150000+50000)/100000 = 2 steps.
    return (ticks * 3 + 50000) / 100000; // ticks / (10^7 / 300), rounded
}

QString datetimeText(const QDate &day, qint64 steps)
{
    QDate d = day;
    // A time that rounds up to a full day, such as 23:59:59.999 (863999990000 ticks, 25920000
    // steps), becomes 00:00:00 of the next day.
    if (steps >= 300LL * 86400) {
        d = d.addDays(1);
        steps -= 300LL * 86400;
    }
    // The +1 before dividing by 3 rounds to nearest: 1 step gives 100001/3 = 33333 ticks, shown as
    // .0033333; 2 steps give 66667; 300 steps give exactly one second.
    const qint64 ticks = (steps * 100000 + 1) / 3; // exact to 100 ns, rounded
    const qint64 secs = ticks / 10000000;
    return QStringLiteral("%1 %2:%3:%4.%5")
        .arg(d.toString(QStringLiteral("yyyy-MM-dd")))
        .arg(secs / 3600, 2, 10, QLatin1Char('0'))
        .arg((secs / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(secs % 60, 2, 10, QLatin1Char('0'))
        .arg(ticks % 10000000, 7, 10, QLatin1Char('0'));
}

QString asDatetime(const QString &text, bool *ok)
{
    QDate day;
    qint64 ticks = 0;
    *ok = parseDateTime(text, &day, &ticks);
    // Unreadable text gives an empty string with *ok false; callers check ok rather than the text.
    return *ok ? datetimeText(day, toDatetimeSteps(ticks)) : QString();
}

// The value of a decimal or money column: the shortest digits of the value, rounded half away from
// zero to the column's scale (as the server converts a text or a number into it).
double roundedToScale(double v, int scale)
{
    // Works on decimal text, so a value like 2.675, whose double lies just below it, still rounds
    // on its shortest written digits.
    QString digits = QString::number(v, 'f', QLocale::FloatingPointShortest);
    const bool negative = digits.startsWith(QLatin1Char('-'));
    if (negative)
        digits.remove(0, 1);
    const int dot = int(digits.indexOf(QLatin1Char('.')));
    // Values with no fraction, or with no more fraction digits than the scale, are returned
    // unchanged.
    if (dot < 0 || digits.size() - dot - 1 <= scale)
        return v;
    // digits kept, then one more up when the first dropped digit is 5 or more
    QString kept = digits.left(dot) + digits.mid(dot + 1, scale);
    // The first dropped digit decides: 2.675 at scale 2 keeps "267" and sees '5', so it becomes
    // "268", read as 2.68. The sign was stripped earlier, so -2.675 gives -2.68, half away from
    // zero.
    const bool up = digits.at(dot + 1 + scale) >= QLatin1Char('5');
    for (int i = int(kept.size()) - 1; up && i >= 0; --i) {
        // A 9 turns to 0 and carries left, and a carry out of the first digit prepends a 1: 9.995
        // at scale 2 becomes "1000", read as 10.00.
        if (kept.at(i) == QLatin1Char('9')) {
            kept[i] = QLatin1Char('0');
            if (i == 0)
                kept.prepend(QLatin1Char('1'));
            continue;
        }
        kept[i] = QChar(kept.at(i).unicode() + 1);
        break;
    }
    // The scale's digits are counted from the right, so the longer string after a carry still
    // splits at the right place.
    const int intDigits = int(kept.size()) - scale;
    const QString text = kept.left(intDigits) + QLatin1Char('.') + kept.mid(intDigits);
    return (negative ? -1.0 : 1.0) * text.toDouble();
}

void fnDatetime(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // NULL passes through; anything else is read as text, so a value stored as a number is
    // formatted by SQLite before parsing.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[0])));
    bool ok = false;
    const QByteArray out = asDatetime(text, &ok).toUtf8();
    if (!ok) {
        // Text that cannot be read fails the whole statement with the server's conversion message.
        const QByteArray msg = "Conversion failed when converting date and/or time from character string.";
        sqlite3_result_error(ctx, msg.constData(), int(msg.size()));
        return;
    }
    sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

void fnRound(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // The second argument is the scale, as the triggers from createStatements pass it: 4 for
    // money, the declared scale for decimal.
    sqlite3_result_double(ctx, roundedToScale(sqlite3_value_double(argv[0]), sqlite3_value_int(argv[1])));
}

void fnGetDate(sqlite3_context *ctx, int, sqlite3_value **)
{
    const QDateTime now = QDateTime::currentDateTime();
    // The local clock's milliseconds become ticks (times 10000) and go through the same step
    // rounding as stored values, so getdate() compares like a stored datetime.
    const QByteArray out = datetimeText(now.date(), toDatetimeSteps(qint64(now.time().msecsSinceStartOfDay()) * 10000)).toUtf8();
    sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

QByteArray toCodePage936(const QString &s)
{
    // characters the code page lacks become '?', as the server stores them in a varchar column
    iconv_t cd = iconv_open("GBK", "UTF-8");
    const QByteArray in = s.toUtf8();
    // When the conversion cannot be opened, the UTF-8 bytes are returned as they are.
    if (cd == iconv_t(-1))
        return in;
    QByteArray out(in.size() * 2 + 8, '\0');
    char *ip = const_cast<char *>(in.constData());
    size_t inLeft = size_t(in.size());
    char *op = out.data();
    size_t outLeft = size_t(out.size());
    // Whenever iconv stops at a character GBK lacks, one '?' is written. That character is skipped
    // by its UTF-8 lead byte (F0 and above: four bytes, E0: three, C0: two, otherwise one), and
    // conversion continues with the rest.
    while (inLeft > 0) {
        if (iconv(cd, &ip, &inLeft, &op, &outLeft) == size_t(-1)) {
            if (outLeft < 2)
                break;
            // skip one UTF-8 character
            int len = 1;
            const unsigned char c = static_cast<unsigned char>(*ip);
            if (c >= 0xF0)
                len = 4;
            else if (c >= 0xE0)
                len = 3;
            else if (c >= 0xC0)
                len = 2;
            len = int(qMin<size_t>(size_t(len), inLeft));
            ip += len;
            inLeft -= size_t(len);
            *op++ = '?';
            --outLeft;
        }
    }
    iconv_close(cd);
    // The buffer is trimmed to the bytes iconv actually wrote.
    out.resize(int(op - out.data()));
    return out;
}

// ---- the script ----

QList<SchemaTable> parseSchema(const QString &script, QSet<QString> *triggerTables)
{
    QList<SchemaTable> tables;
    // A table's body runs lazily up to the first line that begins with ");", which is why the
    // script's line endings are normalised to \n before parsing.
    static const QRegularExpression createTable(QStringLiteral("CREATE\\s+TABLE\\s+(\\S+)\\s*\\((.*?)\\n\\);"),
                                                QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    // Captures the name, the type, an optional length or precision (a number or max) with an
    // optional scale, and the rest of the line, which is later searched for IDENTITY.
    static const QRegularExpression columnRe(QStringLiteral("^\\s*(\\S+)\\s+(\\w+)\\s*(?:\\(\\s*(\\d+|max)\\s*(?:,\\s*(\\d+)\\s*)?\\))?(.*)$"),
                                             QRegularExpression::CaseInsensitiveOption);
    auto it = createTable.globalMatch(script);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        SchemaTable t;
        t.name = m.captured(1);
        for (const QString &line : m.captured(2).split(QLatin1Char('\n'))) {
            QString l = line.trimmed();
            if (l.endsWith(QLatin1Char(',')))
                l.chop(1);
            const QRegularExpressionMatch c = columnRe.match(l);
            // Blank lines, -- comments and lines that do not fit the column form are skipped.
            if (l.isEmpty() || l.startsWith(QLatin1String("--")) || !c.hasMatch())
                continue;
            SchemaColumn col;
            col.name = c.captured(1);
            col.type = c.captured(2).toLower();
            const QString a = c.captured(3);
            if (col.type == QLatin1String("decimal") || col.type == QLatin1String("numeric")) {
                col.type = QStringLiteral("decimal");
                // decimal and numeric become one type; a missing precision reads as 18 and a
                // missing scale as 0, so decimal(10,2) gives precision 10, scale 2.
                col.precision = a.isEmpty() ? 18 : a.toInt();
                col.scale = c.captured(4).toInt();
            } else {
                // A length of max is stored as 0; varchar(max) later reports 8000 through the
                // result-set typing.
                col.length = a.compare(QLatin1String("max"), Qt::CaseInsensitive) == 0 ? 0 : a.toInt();
            }
            col.identity = c.captured(5).contains(QLatin1String("IDENTITY"), Qt::CaseInsensitive);
            t.columns << col;
        }
        tables << t;
    }
    // Only the table names of CREATE TRIGGER statements are collected, lower-cased, into
    // *triggerTables.
    static const QRegularExpression trigger(QStringLiteral("CREATE\\s+TRIGGER\\s+\\S+\\s+ON\\s+(\\S+)"), QRegularExpression::CaseInsensitiveOption);
    auto tt = trigger.globalMatch(script);
    while (tt.hasNext())
        triggerTables->insert(tt.next().captured(1).toLower());
    return tables;
}

bool isText(const QString &type)
{
    return type == QLatin1String("char") || type == QLatin1String("varchar") || type == QLatin1String("nvarchar") ||
           type == QLatin1String("nchar") || type == QLatin1String("ntext") || type == QLatin1String("text");
}

QString sqliteType(const SchemaColumn &c)
{
    // Text columns take the collation named by db::kServerCollation, which registerFunctions
    // registers on every handle, so comparisons and ordering follow it.
    if (isText(c.type))
        return QStringLiteral("TEXT COLLATE ") + QString::fromLatin1(db::kServerCollation);
    if (c.type == QLatin1String("int") || c.type == QLatin1String("smallint") || c.type == QLatin1String("bit") ||
        c.type == QLatin1String("bigint") || c.type == QLatin1String("tinyint"))
        return QStringLiteral("INTEGER");
    // datetime is kept as text in the fixed seven-digit form, which compares correctly as text;
    // every type not listed, money and decimal among them, becomes REAL.
    if (c.type == QLatin1String("datetime"))
        return QStringLiteral("TEXT");
    return QStringLiteral("REAL");
}

QStringList createStatements(const SchemaTable &t)
{
    QStringList cols;
    QStringList normalised;
    for (const SchemaColumn &c : t.columns) {
        if (c.identity) {
            // An identity column becomes SQLite's auto-increment rowid alias whatever its declared
            // type, and gets no normalising expression.
            cols << quoted(c.name) + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
            continue;
        }
        cols << quoted(c.name) + QLatin1Char(' ') + sqliteType(c);
        if (c.type == QLatin1String("datetime"))
            normalised << quoted(c.name) + QStringLiteral(" = tds_datetime(") + quoted(c.name) + QLatin1Char(')');
        else if (c.type == QLatin1String("money") || c.type == QLatin1String("smallmoney"))
            normalised << quoted(c.name) + QStringLiteral(" = tds_round(") + quoted(c.name) + QStringLiteral(", 4)");
        else if (c.type == QLatin1String("decimal"))
            normalised << quoted(c.name) + QStringLiteral(" = tds_round(") + quoted(c.name) + QStringLiteral(", %1)").arg(c.scale);
    }
    QStringList out;
    out << QStringLiteral("CREATE TABLE ") + quoted(t.name) + QStringLiteral(" (") + cols.join(QStringLiteral(", ")) + QLatin1Char(')');
    // For a table with a datetime column Made and a money column Price, the INSERT trigger runs
    // SET "Made" = tds_datetime("Made"), "Price" = tds_round("Price", 4) on the new row. The
    // trigger's own UPDATE does not fire the UPDATE trigger again, under SQLite's default of no
    // recursive triggers.
    if (!normalised.isEmpty()) {
        // what a datetime, money or decimal column keeps of a value written into it
        for (const char *when : {"INSERT", "UPDATE"}) {
            out << QStringLiteral("CREATE TRIGGER ") + quoted(QStringLiteral("tds_%1_%2").arg(t.name, QString::fromLatin1(when)))
                       + QStringLiteral(" AFTER ") + QString::fromLatin1(when) + QStringLiteral(" ON ") + quoted(t.name)
                       + QStringLiteral(" BEGIN UPDATE ") + quoted(t.name) + QStringLiteral(" SET ")
                       + normalised.join(QStringLiteral(", ")) + QStringLiteral(" WHERE rowid = new.rowid; END");
        }
    }
    return out;
}

bool registerFunctions(sqlite3 *h)
{
    // Functions are registered per connection, so every handle opened by openHandle gets them;
    // getdate is not marked deterministic because its value changes between calls.
    return db::registerTsqlFunctions(h) && db::registerServerCollation(h)
        && sqlite3_create_function_v2(h, "tds_datetime", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, fnDatetime, nullptr,
                                      nullptr, nullptr) == SQLITE_OK
        && sqlite3_create_function_v2(h, "tds_round", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, fnRound, nullptr,
                                      nullptr, nullptr) == SQLITE_OK
        && sqlite3_create_function_v2(h, "getdate", 0, SQLITE_UTF8, nullptr, fnGetDate, nullptr, nullptr, nullptr) == SQLITE_OK;
}

QString sqliteError(sqlite3 *h)
{
    return QString::fromUtf8(sqlite3_errmsg(h));
}

void bindVariant(sqlite3_stmt *st, int i, const QVariant &v)
{
    // NULL and invalid variants bind as SQL NULL.
    if (v.isNull() || !v.isValid()) {
        sqlite3_bind_null(st, i);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        sqlite3_bind_int64(st, i, v.toLongLong());
        return;
    case QMetaType::Bool:
        sqlite3_bind_int(st, i, v.toBool() ? 1 : 0);
        return;
    case QMetaType::Double:
        sqlite3_bind_double(st, i, v.toDouble());
        return;
    case QMetaType::QDate: {
        // A date binds as midnight in the fixed form, for example "2024-01-02 00:00:00.0000000".
        const QByteArray t = datetimeText(v.toDate(), 0).toUtf8();
        sqlite3_bind_text(st, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        return;
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // Milliseconds plus four zeros make the seven-digit fraction, so 03:04:05.003 becomes
        // .0030000; the trigger or tds_datetime then rounds it to a step.
        const QByteArray t = (dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + QStringLiteral("0000")).toUtf8();
        sqlite3_bind_text(st, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        return;
    }
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        sqlite3_bind_blob(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        return;
    }
    // Everything else, strings included, binds as UTF-8 text.
    default: {
        const QByteArray t = v.toString().toUtf8();
        sqlite3_bind_text(st, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        return;
    }
    }
}

QVariant columnValue(sqlite3_stmt *st, int i)
{
    // Each SQLite storage class maps to one variant type: integers to qlonglong, reals to double,
    // and NULL to an invalid QVariant.
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
        return qlonglong(sqlite3_column_int64(st, i));
    case SQLITE_FLOAT:
        return sqlite3_column_double(st, i);
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i));
    default:
        return QVariant();
    }
}

// A parameter's value as the database takes it: by its declared type.
QVariant paramValue(const Param &p)
{
    // A NULL parameter binds as NULL whatever its declared type.
    if (p.isNull)
        return QVariant();
    const QString d = p.declared.toLower();
    if (d.startsWith(QLatin1String("datetime")) || d == QLatin1String("date") || d.startsWith(QLatin1String("smalldatetime")))
        return p.text; // the fixed form: "2024-01-02 03:04:05.0030000"
    if (p.value.typeId() == QMetaType::QTime)
        return p.text;
    return p.value;
}

// ---- statement texts ----

// The statements of a batch, split at top-level semicolons (texts, names and parentheses kept whole).
QStringList splitBatch(const QString &sql)
{
    QStringList out;
    QString cur;
    int depth = 0;
    for (int i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        // A quote, bracket or double quote opens a span that is copied whole up to its closer.
        // Inside ' and ", a doubled closer counts as escaped, but ] is never treated as doubled.
        // An unclosed span runs to the end of the text.
        if (c == QLatin1Char('\'') || c == QLatin1Char('[') || c == QLatin1Char('"')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            int j = i + 1;
            while (j < sql.size()) {
                if (sql.at(j) == close) {
                    if (close != QLatin1Char(']') && j + 1 < sql.size() && sql.at(j + 1) == close) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            cur += sql.mid(i, j - i + 1);
            i = j;
            continue;
        }
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        // Only semicolons outside parentheses split: "Set NoCount On; Select 'a;b'" gives two
        // statements, the second keeping its quoted semicolon. Each statement is trimmed and empty
        // ones are dropped.
        if (c == QLatin1Char(';') && depth == 0) {
            if (!cur.trimmed().isEmpty())
                out << cur.trimmed();
            cur.clear();
            continue;
        }
        cur += c;
    }
    if (!cur.trimmed().isEmpty())
        out << cur.trimmed();
    return out;
}

// Cast(<expr> As <type>) with <expr> balanced: the expression given to `rewrite` for the types it takes.
QString rewriteCasts(const QString &sql, const std::function<QString(const QString &expr, const QString &type, bool *done)> &rewrite)
{
    static const QRegularExpression castRe(QStringLiteral("\\bCast\\s*\\("), QRegularExpression::CaseInsensitiveOption);
    QString s = sql;
    int from = 0;
    for (;;) {
        // Each pass finds the next Cast( at or after from; from only moves forward, so the loop
        // ends.
        const QRegularExpressionMatch m = castRe.match(s, from);
        if (!m.hasMatch())
            return s;
        const int open = m.capturedEnd() - 1;
        int depth = 0;
        int asAt = -1;
        int close = -1;
        for (int i = open; i < s.size(); ++i) {
            const QChar c = s.at(i);
            // A quoted text is skipped up to its next quote, so parentheses or " As " inside it
            // are ignored, and a doubled quote reads as a close followed by a reopen. An unclosed
            // quote returns the text as it stands.
            if (c == QLatin1Char('\'')) {
                i = s.indexOf(QLatin1Char('\''), i + 1);
                if (i < 0)
                    return s;
                continue;
            }
            // Depth counts from the Cast's own parenthesis. The first " As " at depth 1, with a
            // space on both sides, separates expression from type, and the matching ) ends the
            // cast.
            if (c == QLatin1Char('('))
                ++depth;
            else if (c == QLatin1Char(')') && --depth == 0) {
                close = i;
                break;
            } else if (depth == 1 && asAt < 0 && s.mid(i, 4).compare(QLatin1String(" As "), Qt::CaseInsensitive) == 0)
                asAt = i;
        }
        // A Cast that is unbalanced or has no " As " is left alone, and the search moves past its
        // opening.
        if (close < 0 || asAt < 0) {
            from = m.capturedEnd();
            continue;
        }
        // Inner casts are rewritten first: Cast(Cast(x As int) As datetime) becomes
        // tds_datetime(Cast(x As INTEGER)).
        const QString expr = rewriteCasts(s.mid(open + 1, asAt - open - 1), rewrite);
        const QString type = s.mid(asAt + 4, close - asAt - 4).trimmed().toLower();
        bool done = false;
        const QString replacement = rewrite(expr, type, &done);
        // When rewrite declines the type, the original text stays, inner casts included, and later
        // passes of the loop reach those.
        if (!done) {
            from = m.capturedEnd();
            continue;
        }
        s = s.left(m.capturedStart()) + replacement + s.mid(close + 1);
        // The search resumes after the replacement, so a replacement that itself contains Cast( is
        // not processed again.
        from = m.capturedStart() + int(replacement.size());
    }
}

} // namespace

const SchemaColumn *SchemaTable::column(const QString &n) const
{
    // Names compare case-insensitively; the returned pointer points into columns and stays valid
    // while the table is unchanged.
    for (const SchemaColumn &c : columns)
        if (c.name.compare(n, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// The path is fixed at build time by OPS_SERVER_SCHEMA.
QString serverSchemaPath()
{
    return QStringLiteral(OPS_SERVER_SCHEMA);
}

Database::Database(const QString &schemaScript)
{
    QFile f(schemaScript);
    // A missing temporary folder or an unreadable script leaves m_error set and m_own null.
    if (!m_dir.isValid() || !f.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("cannot read ") + schemaScript;
        return;
    }
    QString script = QString::fromUtf8(f.readAll());
    // A leading byte-order mark and CRLF line ends are removed so that the schema patterns, which
    // expect \n before ");", match.
    if (script.startsWith(QChar(0xFEFF)))
        script.remove(0, 1);
    script.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QSet<QString> triggers;
    m_tables = parseSchema(script, &triggers);
    // Every parsed table starts in the counting-trigger set; setCountingTriggers replaces the
    // whole set.
    for (const SchemaTable &t : m_tables)
        m_countingTriggers.insert(t.name.toLower());
    m_own = openHandle(&m_error);
    if (!m_own)
        return;
    // Write-ahead logging lets session handles read while another handle holds a write
    // transaction, as holdLock and the sessions' own transactions do.
    exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    // exec throws on any statement SQLite rejects, so a schema it cannot create ends construction
    // with an exception.
    for (const SchemaTable &t : m_tables)
        for (const QString &st : createStatements(t))
            exec(st);
}

Database::~Database()
{
    // The lock handle is released before the main handle closes; the two are separate connections
    // on the same file.
    releaseLock();
    if (m_own)
        sqlite3_close_v2(m_own);
}

QString Database::file() const
{
    // The file lives in the object's own temporary folder, so each Database has a separate file
    // that goes away with the folder.
    return m_dir.filePath(QStringLiteral("server.db"));
}

sqlite3 *Database::openHandle(QString *error) const
{
    sqlite3 *h = nullptr;
    const QByteArray path = file().toUtf8();
    // FULLMUTEX puts the handle in serialised mode, so it can be used from several threads. A
    // handle that opened but could not take the functions is closed as well, and error gets
    // SQLite's message whenever a handle exists.
    if (sqlite3_open_v2(path.constData(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK
        || !registerFunctions(h)) {
        if (error)
            *error = h ? sqliteError(h) : QStringLiteral("cannot open ") + file();
        sqlite3_close_v2(h);
        return nullptr;
    }
    return h;
}

const SchemaTable *Database::table(const QString &name) const
{
    QString n = name;
    // Brackets are removed so that "[Orders]" finds the table Orders; the match ignores case.
    n.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    for (const SchemaTable &t : m_tables)
        if (t.name.compare(n, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

QHash<QString, QString> Database::columnTypes() const
{
    QHash<QString, QString> out;
    // Keys are "table.column", lower-cased; values are the parsed type names, such as decimal or
    // nvarchar.
    for (const SchemaTable &t : m_tables)
        for (const SchemaColumn &c : t.columns)
            out.insert((t.name + QLatin1Char('.') + c.name).toLower(), c.type);
    return out;
}

namespace {
struct Prepared {
    // Finalises the statement when the scope ends, on a normal return or when rows() throws.
    sqlite3_stmt *st = nullptr;
    ~Prepared() { sqlite3_finalize(st); }
};
} // namespace

void Database::exec(const QString &sqliteSql, const QVariantList &params)
{
    // Runs through rows() and discards the rows, so it holds the mutex and throws in the same way.
    rows(sqliteSql, params);
}

QVector<QVariantList> Database::rows(const QString &sqliteSql, const QVariantList &params)
{
    // The mutex serialises use of m_own and is held until every row has been read.
    std::lock_guard<std::mutex> lock(m_mutex);
    Prepared p;
    const QByteArray sql = sqliteSql.toUtf8();
    // A statement that cannot be prepared or stepped throws std::runtime_error carrying SQLite's
    // message and the statement text. Parameters bind by position, starting from 1.
    if (sqlite3_prepare_v2(m_own, sql.constData(), int(sql.size()), &p.st, nullptr) != SQLITE_OK)
        throw std::runtime_error(QString(sqliteError(m_own) + QStringLiteral(": ") + sqliteSql).toStdString());
    for (int i = 0; i < params.size(); ++i)
        bindVariant(p.st, i + 1, params.at(i));
    QVector<QVariantList> out;
    for (;;) {
        const int rc = sqlite3_step(p.st);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            throw std::runtime_error(QString(sqliteError(m_own) + QStringLiteral(": ") + sqliteSql).toStdString());
        QVariantList row;
        for (int i = 0; i < sqlite3_column_count(p.st); ++i)
            row << columnValue(p.st, i);
        out << row;
    }
    return out;
}

QVariant Database::scalar(const QString &sqliteSql, const QVariantList &params)
{
    const QVector<QVariantList> r = rows(sqliteSql, params);
    // Returns the first column of the first row; no rows or no columns give an invalid QVariant.
    return r.isEmpty() || r.first().isEmpty() ? QVariant() : r.first().first();
}

void Database::copyFrom(const QString &embeddedFile)
{
    // The embedded file is attached under the name embedded for the copy and detached afterwards.
    exec(QStringLiteral("ATTACH DATABASE ? AS embedded"), {embeddedFile});
    for (const SchemaTable &t : m_tables) {
        QSet<QString> theirs;
        for (const QVariantList &col : rows(QStringLiteral("PRAGMA embedded.table_info(") + quoted(t.name) + QLatin1Char(')')))
            theirs.insert(col.value(1).toString().toLower());
        QStringList common;
        // Only columns present in both, matched case-insensitively, are copied, and a table with
        // none in common is skipped. Copied rows pass through the INSERT triggers, so datetime,
        // money and decimal values are normalised as they arrive, and identity values are kept.
        for (const SchemaColumn &c : t.columns)
            if (theirs.contains(c.name.toLower()))
                common << quoted(c.name);
        if (common.isEmpty())
            continue;
        const QString cols = common.join(QStringLiteral(", "));
        exec(QStringLiteral("INSERT INTO main.") + quoted(t.name) + QStringLiteral(" (") + cols + QStringLiteral(") SELECT ") + cols
             + QStringLiteral(" FROM embedded.") + quoted(t.name));
    }
    exec(QStringLiteral("DETACH DATABASE embedded"));
}

void Database::setCountingTriggers(const QSet<QString> &tables)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Names are lower-cased here and in hasCountingTrigger, so lookups ignore case.
    m_countingTriggers.clear();
    for (const QString &t : tables)
        m_countingTriggers.insert(t.toLower());
}

bool Database::hasCountingTrigger(const QString &table) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_countingTriggers.contains(table.toLower());
}

void Database::holdLock()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A second call while the lock is already held does nothing.
    if (m_locker)
        return;
    m_locker = openHandle(nullptr);
    if (m_locker)
        sqlite3_exec(m_locker, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
}

void Database::releaseLock()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_locker)
        return;
    // Rolling back ends the empty transaction and frees the write lock.
    sqlite3_exec(m_locker, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(m_locker);
    m_locker = nullptr;
}

// ---------------------------------------------------------------------------------------------

DatabaseSession::DatabaseSession(Database &db) : m_db(db)
{
    // Each session has its own connection on the database file, so its transaction is separate
    // from other sessions'. A failed open leaves m_h null, and run then answers with an error.
    m_h = db.openHandle(nullptr);
    // The session starts with the database's NoCount setting; a Set NoCount in a batch changes
    // only this session.
    m_noCount = db.noCount();
}

DatabaseSession::~DatabaseSession()
{
    if (m_h) {
        // A transaction still open when the session ends is rolled back.
        if (m_started)
            sqlite3_exec(m_h, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(m_h);
    }
}

void DatabaseSession::begin()
{
    // Only marks the transaction as wanted; the SQLite transaction starts with the next statement.
    m_inTransaction = true;
}

void DatabaseSession::commit()
{
    // COMMIT and ROLLBACK reach SQLite only when a statement has started the transaction; either
    // way, the session is out of its transaction afterwards.
    if (m_started)
        sqlite3_exec(m_h, "COMMIT", nullptr, nullptr, nullptr);
    m_started = false;
    m_inTransaction = false;
}

void DatabaseSession::rollback()
{
    if (m_started)
        sqlite3_exec(m_h, "ROLLBACK", nullptr, nullptr, nullptr);
    m_started = false;
    m_inTransaction = false;
}

namespace {
// Msg 1222; without a lock timeout of the session's own the server would have waited for ever.
Answer lockTimeout(int sessionTimeout)
{
    Answer a = Answer::error(1222, QStringLiteral("Lock request time out period exceeded."), 51);
    // A negative session timeout means the session set none; the answer then also records a fault.
    if (sessionTimeout < 0)
        a.faults << QStringLiteral("lock: the session set no Lock_Timeout and would wait for ever behind another connection");
    return a;
}

int waitFor(int lockTimeout, int longest)
{
    // Gives the busy wait in ms: a Lock_Timeout of 5000 with a longest wait of 2000 gives 2000,
    // and no Lock_Timeout (negative) gives the longest wait.
    return lockTimeout < 0 ? longest : qMin(lockTimeout, longest);
}
} // namespace

bool DatabaseSession::ensureTransactionStarted(QString *error)
{
    // The client's transaction takes the write lock with its first statement, as the rows it reads
    // with UpdLock and writes are locked on the server; another session's lock makes it wait.
    if (!m_inTransaction || m_started)
        return true;
    // The busy timeout is set before BEGIN IMMEDIATE so that the begin waits behind a holding
    // connection for up to that time before failing.
    sqlite3_busy_timeout(m_h, waitFor(m_lockTimeout, m_db.longestWait()));
    const int rc = sqlite3_exec(m_h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    // The caller answers a failure here with Msg 1222, and the SQLite text goes unused.
    if (rc != SQLITE_OK) {
        *error = sqliteError(m_h);
        return false;
    }
    m_started = true;
    return true;
}

Answer DatabaseSession::run(const Request &r)
{
    if (!m_h)
        return Answer::error(50000, QStringLiteral("the endpoint's database is not open"));
    QList<Result> results;
    // Parameters are read once for the whole batch and shared by all its statements.
    const QList<Param> values = r.values();
    m_tableVariables.clear(); // a table variable lives for its batch
    // Statements run in order; the first error is the whole answer, and results from earlier
    // statements are dropped.
    for (const QString &st : splitBatch(r.statement)) {
        Answer failed = statement(st, values, results);
        if (failed.errorNumber)
            return failed;
    }
    Answer a;
    a.results = results;
    return a;
}

Answer DatabaseSession::statement(const QString &tsqlIn, const QList<Param> &values, QList<Result> &results)
{
    QString tsql = tsqlIn;
    static const QRegularExpression setNoCount(QStringLiteral("^Set\\s+NoCount\\s+(On|Off)$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression setLockTimeout(QStringLiteral("^Set\\s+Lock_Timeout\\s+(-?\\d+)$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression setOther(QStringLiteral("^Set\\s+\\w+"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression declareTable(QStringLiteral("^Declare\\s+@(\\w+)\\s+Table\\s*\\((.*)\\)$"),
                                                 QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression outputRe(
        QStringLiteral("^(Insert\\s+Into\\s+\\S+\\s*\\([^)]*\\))\\s*Output\\s+((?:Inserted\\.\\w+)(?:\\s*,\\s*Inserted\\.\\w+)*)(?:\\s+Into\\s+@(\\w+))?\\s+(.*)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression lockHint(QStringLiteral("\\s*With\\s*\\(\\s*(?:UpdLock|HoldLock|RowLock|XLock|Serializable)(?:\\s*,\\s*\\w+)*\\s*\\)"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tableVariable(QStringLiteral("\\b(From|Join|Into|Update)\\s+@(\\w+)"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression rowCount(QStringLiteral("@@RowCount"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression writeRe(QStringLiteral("^(Insert|Update|Delete)\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression targetRe(QStringLiteral("^(?:Insert\\s+Into|Update|Delete\\s+From|Delete)\\s+([^\\s(]+)"),
                                             QRegularExpression::CaseInsensitiveOption);

    // Set NoCount, Set Lock_Timeout and any other Set change session state only; each resets
    // @@RowCount to 0 and adds no result.
    QRegularExpressionMatch m = setNoCount.match(tsql);
    if (m.hasMatch()) {
        m_noCount = m.captured(1).compare(QLatin1String("On"), Qt::CaseInsensitive) == 0;
        m_rowCount = 0;
        return {};
    }
    m = setLockTimeout.match(tsql);
    if (m.hasMatch()) {
        m_lockTimeout = m.captured(1).toInt();
        m_rowCount = 0;
        return {};
    }
    if (setOther.match(tsql).hasMatch()) {
        m_rowCount = 0;
        return {};
    }
    m = declareTable.match(tsql);
    if (m.hasMatch()) {
        const QString name = m.captured(1).toLower();
        // A table variable @Ids becomes the temporary table tv_ids. It is dropped first so that a
        // declaration repeated in a later batch starts empty, and the column list is passed to
        // SQLite as written.
        const QString sql = QStringLiteral("DROP TABLE IF EXISTS temp.") + quoted(QStringLiteral("tv_") + name) + QStringLiteral("; CREATE TEMP TABLE ")
            + quoted(QStringLiteral("tv_") + name) + QStringLiteral(" (") + m.captured(2) + QLatin1Char(')');
        if (sqlite3_exec(m_h, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            return Answer::error(102, QStringLiteral("Incorrect syntax near '%1': %2").arg(m.captured(2), sqliteError(m_h)));
        // Names are lower-cased; the set is cleared at the start of every batch.
        m_tableVariables.insert(name);
        m_rowCount = 0;
        return {};
    }

    // Output Inserted.x [Into @t]: the insert returns the columns, which go into the table variable
    QString outputColumns, outputInto;
    m = outputRe.match(tsql);
    if (m.hasMatch()) {
        outputColumns = m.captured(2);
        outputColumns.replace(QRegularExpression(QStringLiteral("Inserted\\."), QRegularExpression::CaseInsensitiveOption), QString());
        outputInto = m.captured(3).toLower();
        if (!outputInto.isEmpty() && !m_tableVariables.contains(outputInto))
            return Answer::error(1087, QStringLiteral("Must declare the table variable \"@%1\".").arg(m.captured(3)), 1, 15);
        // Insert Into T (a) Output Inserted.Id Into @ids Values (1) becomes Insert Into T (a)
        // Values (1) RETURNING Id, with outputInto set to ids.
        tsql = m.captured(1) + QLatin1Char(' ') + m.captured(4) + QStringLiteral(" RETURNING ") + outputColumns;
    }
    // the locking hint: the transaction holds the write lock from here (see ensureTransactionStarted)
    tsql.remove(lockHint);
    // a table variable: its temporary table, when declared in this session
    QString undeclared;
    {
        QString s;
        int last = 0;
        auto it = tableVariable.globalMatch(tsql);
        // Every reference after From, Join, Into or Update becomes temp."tv_name"; the rewrite
        // continues past an undeclared name, and the last such name is the one reported.
        while (it.hasNext()) {
            const QRegularExpressionMatch v = it.next();
            const QString name = v.captured(2).toLower();
            if (!m_tableVariables.contains(name))
                undeclared = v.captured(2);
            s += tsql.mid(last, v.capturedStart() - last) + v.captured(1) + QStringLiteral(" temp.") + quoted(QStringLiteral("tv_") + name);
            last = v.capturedEnd();
        }
        tsql = s + tsql.mid(last);
    }
    if (!undeclared.isEmpty())
        return Answer::error(1087, QStringLiteral("Must declare the table variable \"@%1\".").arg(undeclared), 1, 15);
    // @@RowCount becomes the previous statement's count, as a literal.
    tsql.replace(rowCount, QString::number(m_rowCount));

    // The target is the first word after Insert Into, Update or Delete [From]; it is empty for
    // other statements.
    const QString target = targetRe.match(tsql).captured(1);
    const bool isWrite = writeRe.match(tsql).hasMatch();
    // Output without Into on a table that has a counting trigger is refused, as the server refuses
    // it.
    if (!outputColumns.isEmpty() && outputInto.isEmpty() && hasCountingTriggerOn(target))
        return Answer::error(334, QStringLiteral("The target table '%1' of the DML statement cannot have any enabled triggers if the "
                                                 "statement contains an OUTPUT clause without INTO clause.").arg(target));

    // the server's Cast forms
    tsql = rewriteCasts(tsql, [](const QString &expr, const QString &type, bool *done) -> QString {
        *done = true;
        if (type == QLatin1String("datetime") || type == QLatin1String("smalldatetime"))
            return QStringLiteral("tds_datetime(") + expr + QLatin1Char(')');
        if (type.startsWith(QLatin1String("nvarchar")) || type.startsWith(QLatin1String("varchar")) ||
            type.startsWith(QLatin1String("nchar")) || type.startsWith(QLatin1String("char")))
            return QLatin1Char('(') + expr + QLatin1Char(')'); // keeps the column's collation
        if (type == QLatin1String("bigint") || type == QLatin1String("int"))
            return QStringLiteral("Cast(") + expr + QStringLiteral(" As INTEGER)");
        if (type == QLatin1String("float") || type == QLatin1String("money") || type.startsWith(QLatin1String("decimal")))
            return QStringLiteral("Cast(") + expr + QStringLiteral(" As REAL)");
        *done = false;
        return QString();
    });
    // The rewritten T-SQL is then translated by db::tsqlToSqlite.
    const QString sqlite = db::tsqlToSqlite(tsql);

    QString error;
    if (!ensureTransactionStarted(&error))
        return lockTimeout(m_lockTimeout);
    // Set again for statements outside a transaction, which take SQLite's locks only as they run.
    sqlite3_busy_timeout(m_h, waitFor(m_lockTimeout, m_db.longestWait()));

    Prepared p;
    const QByteArray utf8 = sqlite.toUtf8();
    int rc = sqlite3_prepare_v2(m_h, utf8.constData(), int(utf8.size()), &p.st, nullptr);
    // Preparation can also meet a lock; that too answers as a lock timeout.
    if (rc == SQLITE_BUSY)
        return lockTimeout(m_lockTimeout);
    if (rc != SQLITE_OK) {
        const QString e = sqliteError(m_h);
        // SQLite's "no such table: X" and "no such column: X" become Msg 208 and 207, with the
        // part after the colon as the name; any other failure is Msg 102 with the translated SQL.
        if (e.startsWith(QLatin1String("no such table")))
            return Answer::error(208, QStringLiteral("Invalid object name '%1'.").arg(e.section(QLatin1Char(':'), 1).trimmed()));
        if (e.startsWith(QLatin1String("no such column")))
            return Answer::error(207, QStringLiteral("Invalid column name '%1'.").arg(e.section(QLatin1Char(':'), 1).trimmed()));
        return Answer::error(102, QStringLiteral("Incorrect syntax: %1 in %2").arg(e, sqlite));
    }
    for (int i = 1; i <= sqlite3_bind_parameter_count(p.st); ++i) {
        const QString name = QString::fromUtf8(sqlite3_bind_parameter_name(p.st, i));
        bool ok = false;
        // Parameters are named @P1, @P2, ... and bound by their number, so @P2 takes values[1].
        // Any other name, or a number beyond the values given, is Msg 137. A name used twice is
        // one SQLite parameter and binds once.
        const int n = name.startsWith(QLatin1String("@P"), Qt::CaseInsensitive) ? name.mid(2).toInt(&ok) : 0;
        if (!ok || n < 1 || n > values.size())
            return Answer::error(137, QStringLiteral("Must declare the scalar variable \"%1\".").arg(name), 2, 15);
        bindVariant(p.st, i, paramValue(values.at(n - 1)));
    }

    // the result set's columns, typed as the server declares them
    Result res;
    const int columns = sqlite3_column_count(p.st);
    QVector<const SchemaColumn *> origins(columns, nullptr);
    for (int i = 0; i < columns; ++i) {
        // For a column read straight from a table, SQLite names its table and column; expression
        // columns give null and keep no origin.
        const char *table = sqlite3_column_table_name(p.st, i);
        const char *origin = sqlite3_column_origin_name(p.st, i);
        if (table && origin)
            if (const SchemaTable *t = m_db.table(QString::fromUtf8(table)))
                origins[i] = t->column(QString::fromUtf8(origin));
    }
    QVector<QVariantList> rows;
    for (;;) {
        rc = sqlite3_step(p.st);
        if (rc == SQLITE_DONE)
            break;
        // A lock met while stepping, including one held by holdLock's connection, answers as a
        // lock timeout.
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            return lockTimeout(m_lockTimeout);
        if (rc != SQLITE_ROW) {
            const QString e = sqliteError(m_h);
            // Constraint failures are recognised by SQLite's message text: UNIQUE gives 2627, NOT
            // NULL gives 515, and anything else gives 50000 with the message.
            if (e.contains(QLatin1String("UNIQUE constraint")))
                return Answer::error(2627, QStringLiteral("Violation of PRIMARY KEY or UNIQUE KEY constraint: %1").arg(e), 1, 14);
            if (e.contains(QLatin1String("NOT NULL constraint")))
                return Answer::error(515, QStringLiteral("Cannot insert the value NULL into column: %1").arg(e), 2, 16);
            return Answer::error(50000, e);
        }
        QVariantList row;
        for (int i = 0; i < columns; ++i)
            row << columnValue(p.st, i);
        rows << row;
    }
    // A write counts the rows SQLite changed and a read the rows returned; the figure becomes
    // @@RowCount for the next statement.
    const qint64 changed = isWrite ? sqlite3_changes(m_h) : rows.size();
    m_rowCount = changed;

    // With NoCount off and rows changed in a table that has a counting trigger, an extra count is
    // placed before the statement's own results.
    if (isWrite && !target.isEmpty() && hasCountingTriggerOn(target) && !m_noCount && changed > 0) {
        // the audit trigger's own insert reports its count first (it does not set NoCount)
        Result t;
        t.count = changed;
        results << t;
    }
    if (!outputInto.isEmpty()) {
        // Rows returned by RETURNING are inserted one by one into the table variable's temporary
        // table, with one ? per returned column, and step results are not checked. The statement
        // then answers with a count only, -1 when NoCount is on.
        const QString insert = QStringLiteral("INSERT INTO temp.") + quoted(QStringLiteral("tv_") + outputInto) + QStringLiteral(" VALUES (")
            + QStringList(QList<QString>(columns, QStringLiteral("?"))).join(QStringLiteral(", ")) + QLatin1Char(')');
        for (const QVariantList &row : rows) {
            Prepared ins;
            const QByteArray u = insert.toUtf8();
            if (sqlite3_prepare_v2(m_h, u.constData(), int(u.size()), &ins.st, nullptr) != SQLITE_OK)
                return Answer::error(213, QStringLiteral("Column name or number of supplied values does not match table definition."));
            for (int i = 0; i < row.size(); ++i)
                bindVariant(ins.st, i + 1, row.at(i));
            sqlite3_step(ins.st);
        }
        Result c;
        c.count = m_noCount ? -1 : changed;
        results << c;
        return {};
    }
    // Statements without columns, and writes without Output, answer with a count only.
    if (columns == 0 || (isWrite && outputColumns.isEmpty())) {
        Result c;
        c.count = m_noCount ? -1 : changed;
        results << c;
        return {};
    }
    for (int i = 0; i < columns; ++i) {
        const QString name = QString::fromUtf8(sqlite3_column_name(p.st, i));
        const SchemaColumn *o = origins.at(i);
        Column col(name, NVarChar);
        if (o) {
            const QString &t = o->type;
            // Columns read from a table take the wire type of their schema type. tinyint goes as
            // Int, varchar(max) (length 0) as VarChar 8000, and char and varchar keep their
            // lengths; anything not listed stays NVarChar.
            if (t == QLatin1String("int") || t == QLatin1String("tinyint"))
                col.type = Int;
            else if (t == QLatin1String("smallint"))
                col.type = SmallInt;
            else if (t == QLatin1String("bigint"))
                col.type = BigInt;
            else if (t == QLatin1String("bit"))
                col.type = Bit;
            else if (t == QLatin1String("float") || t == QLatin1String("real"))
                col.type = Float;
            else if (t == QLatin1String("money"))
                col.type = Money;
            else if (t == QLatin1String("decimal"))
                col = Column(name, Decimal, 0, o->precision, o->scale);
            else if (t == QLatin1String("datetime"))
                col.type = DateTime;
            else if (t == QLatin1String("char"))
                col = Column(name, Char, o->length);
            else if (t == QLatin1String("varchar"))
                col = Column(name, VarChar, o->length ? o->length : 8000);
        } else {
            // an expression: typed by its values (count(1) and the like are int)
            ColType ct = NVarChar;
            // The first non-null value sets the type. Int widens to BigInt for a value beyond
            // 2147483647 in magnitude, and Int or BigInt widen to Float when a double appears.
            // Values 1 then 3000000000 give BigInt; a column of only NULLs stays NVarChar.
            bool any = false;
            for (const QVariantList &row : rows) {
                const QVariant &v = row.at(i);
                if (v.isNull() || !v.isValid())
                    continue;
                const ColType vt = v.typeId() == QMetaType::LongLong ? (std::llabs(v.toLongLong()) > 2147483647LL ? BigInt : Int)
                    : v.typeId() == QMetaType::Double                ? Float
                                                                      : NVarChar;
                if (!any || (ct == Int && vt == BigInt) || ((ct == Int || ct == BigInt) && vt == Float))
                    ct = vt;
                any = true;
            }
            col.type = ct;
        }
        res.columns << col;
    }
    // values in the column's form
    for (QVariantList &row : rows)
        for (int i = 0; i < columns; ++i) {
            QVariant &v = row[i];
            if (v.isNull() || !v.isValid())
                continue;
            // DateTime values are sent as QDateTime with milliseconds truncated from the ticks, so
            // ".0033333" becomes 3 ms. Text that does not parse is left as text.
            if (res.columns.at(i).type == DateTime) {
                QDate day;
                qint64 ticks = 0;
                if (parseDateTime(v.toString(), &day, &ticks))
                    v = QDateTime(day, QTime::fromMSecsSinceStartOfDay(int(ticks / 10000)));
            }
        }
    res.rows = rows;
    res.noCount = m_noCount;
    // With Output and NoCount off, the rows are followed by a count of the changed rows.
    if (!outputColumns.isEmpty() && !m_noCount) {
        Result c;
        c.count = changed;
        results << res << c;
        return {};
    }
    results << res;
    return {};
}

bool DatabaseSession::hasCountingTriggerOn(const QString &table) const
{
    QString t = table;
    // Brackets are removed so that "[T]" matches the name stored for T.
    t.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    return m_db.hasCountingTrigger(t);
}

QByteArray codePage936(const QString &s)
{
    return toCodePage936(s);
}

} // namespace tds
