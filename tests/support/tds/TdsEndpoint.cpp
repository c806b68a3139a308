/*
 * A loopback TCP server that speaks enough of the TDS protocol for a SQL Server client driver to
 * log in and send batches, RPC calls, transaction requests and attentions. Endpoint::start binds
 * an ephemeral loopback port and runs an accept thread, and each connection gets its own thread
 * running a Session. A Session reassembles packets into messages, decodes them into Request
 * records, asks Endpoint::answer for an Answer (a test handler first, then an optional
 * DatabaseSession), lets refusals() turn the configured Rules into server-style errors, records
 * the Request and writes reply tokens. Handler, rules, database, login details and recorded
 * requests are shared across threads under m_mutex.
 */
#include "TdsEndpoint.h"

#include "TdsDatabase.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <arpa/inet.h>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <iconv.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace tds {

namespace {

// Packet types
constexpr quint8 kSqlBatch = 0x01, kRpc = 0x03, kReply = 0x04, kAttention = 0x06, kTransaction = 0x0E,
                 kLogin7 = 0x10, kPrelogin = 0x12;
// Tokens
constexpr quint8 kColMetadata = 0x81, kRow = 0xD1, kDone = 0xFD, kDoneProc = 0xFE, kDoneInProc = 0xFF,
                 kEnvChange = 0xE3, kLoginAck = 0xAD, kError = 0xAA, kReturnStatus = 0x79, kReturnValue = 0xAC;
// Status bits of a DONE token. They are OR'ed into the status word written by writeDone, for
// example an error bit plus the more bit on a failed RPC call that is not the last of its message.
constexpr quint16 kDoneMore = 0x01, kDoneError = 0x02, kDoneCount = 0x10, kDoneAttn = 0x20;
// Chinese_PRC_CI_AS: LCID 0x0804, ignore case, kana and width; sort id 0 (a Windows collation).
const QByteArray kCollation = QByteArray::fromHex("0408d00000");

// Thrown by Reader and by the decoders on malformed input; Session::run catches std::exception, so
// one bad message ends only that connection.
struct ProtocolError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Bounds-checked little-endian reader over one message.
class Reader {
public:
    // Holds a reference, not a copy, so the QByteArray must outlive the Reader; every read starts
    // at m_pos and advances it.
    explicit Reader(const QByteArray &b) : m_b(b) {}
    int pos() const { return m_pos; }
    int left() const { return m_b.size() - m_pos; }
    bool atEnd() const { return m_pos >= m_b.size(); }
    // Rejects negative counts as well as counts past the end, so a length decoded from the message
    // can never move the position backwards or past the data.
    void need(qint64 n) const
    {
        if (n < 0 || n > left())
            throw ProtocolError("message too short");
    }
    quint8 u8() { need(1); return quint8(m_b.at(m_pos++)); }
    quint8 peek() const { need(1); return quint8(m_b.at(m_pos)); }
    // Little-endian: the first byte read is the low byte, so bytes 0x34 0x12 give 0x1234; v takes
    // the first byte in its own statement, which fixes the order of the two reads.
    quint16 u16() { quint16 v = u8(); return quint16(v | (u8() << 8)); }
    quint32 u32() { quint32 v = u16(); return v | (quint32(u16()) << 16); }
    quint64 u64() { quint64 v = u32(); return v | (quint64(u32()) << 32); }
    // Big-endian, the byte order used by the PRELOGIN option table.
    quint16 u16be() { quint16 v = quint16(u8() << 8); return quint16(v | u8()); }
    QByteArray bytes(qint64 n) { need(n); QByteArray r = m_b.mid(m_pos, int(n)); m_pos += int(n); return r; }
    void skip(qint64 n) { need(n); m_pos += int(n); }
    // chars counts UTF-16 units, so 2*chars bytes are consumed and reinterpreted directly as QChar
    // data, which matches the wire only on a little-endian host.
    QString ucs2(int chars) { QByteArray b = bytes(qint64(chars) * 2); return QString(reinterpret_cast<const QChar *>(b.constData()), chars); }
    QString bVarchar() { return ucs2(u8()); }
    QString usVarchar() { return ucs2(u16()); }
    const QByteArray &data() const { return m_b; }

private:
    // Reference to the caller's message; see the constructor for the lifetime rule.
    const QByteArray &m_b;
    int m_pos = 0;
};

// The mirror of Reader: appends little-endian values to b, and the varchar helpers prefix a length
// counted in UTF-16 units, a byte for bVarchar and a ushort for usVarchar, not in bytes.
class Writer {
public:
    void u8(quint8 v) { b.append(char(v)); }
    void u16(quint16 v) { u8(quint8(v)); u8(quint8(v >> 8)); }
    void u32(quint32 v) { u16(quint16(v)); u16(quint16(v >> 16)); }
    void u64(quint64 v) { u32(quint32(v)); u32(quint32(v >> 32)); }
    void u16be(quint16 v) { u8(quint8(v >> 8)); u8(quint8(v)); }
    void raw(const QByteArray &d) { b.append(d); }
    void ucs2(const QString &s) { b.append(reinterpret_cast<const char *>(s.utf16()), s.size() * 2); }
    void bVarchar(const QString &s) { u8(quint8(s.size())); ucs2(s); }
    void usVarchar(const QString &s) { u16(quint16(s.size())); ucs2(s); }
    QByteArray b;
};

// Decodes single-byte text through iconv. If iconv cannot be opened, the bytes are taken as
// Latin-1. The output buffer holds four bytes per input byte, which covers the UTF-8 growth of any
// sequence.
QString fromCodePage936(const QByteArray &bytes)
{
    // GB18030 reads every GBK (code page 936) sequence and the four-byte ones beyond it.
    iconv_t cd = iconv_open("UTF-8", "GB18030");
    if (cd == iconv_t(-1))
        return QString::fromLatin1(bytes);
    QByteArray out(bytes.size() * 4 + 4, '\0');
    char *in = const_cast<char *>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char *o = out.data();
    size_t outLeft = size_t(out.size());
    while (inLeft > 0) {
        // On a conversion error one input byte is replaced by '?' and skipped, and conversion
        // resumes from the next byte.
        if (iconv(cd, &in, &inLeft, &o, &outLeft) == size_t(-1)) {
            // Stops once fewer than four output bytes remain, so the '?' and any later character
            // never write past the buffer.
            if (outLeft < 4)
                break;
            *o++ = '?'; // an incomplete or invalid sequence (a value cut inside a character)
            --outLeft;
            ++in;
            --inLeft;
        }
    }
    iconv_close(cd);
    // Shrinks the buffer to the bytes actually produced before the UTF-8 decode.
    out.resize(int(o - out.data()));
    return QString::fromUtf8(out);
}

// True when the bytes hold a character that code page 936 does not have: a GB18030 four-byte
// sequence (second byte a digit), or a lead byte with nothing after it (a character cut).
bool outsideCodePage936(const QByteArray &bytes)
{
    // Bytes below 0x80 stand alone; any other byte is taken as the lead of a pair. For example
    // 0xB0 0xA1 is skipped as a pair, while 0x81 0x30 returns true at once because the second byte
    // is a digit.
    for (int i = 0; i < bytes.size();) {
        const quint8 c = quint8(bytes.at(i));
        if (c < 0x80) {
            ++i;
            continue;
        }
        if (i + 1 >= bytes.size())
            return true;
        const quint8 d = quint8(bytes.at(i + 1));
        if (d >= 0x30 && d <= 0x39)
            return true;
        i += 2;
    }
    return false;
}

// Bytes of a DECIMALN value of this precision, its sign byte included.
quint8 decimalBytes(int precision)
{
    // Example: precision 18 gives 9 bytes, the sign byte plus 8 magnitude bytes; precision 30
    // gives 17.
    return precision <= 9 ? 5 : precision <= 19 ? 9 : precision <= 28 ? 13 : 17;
}

// The parsed TYPE_INFO of an RPC parameter. readTypeInfo fills it, readValue uses it to frame and
// decode the value, and wireDeclared turns it into a declaration name.
struct TypeInfo {
    quint8 id = 0;
    int maxLen = 0;     // bytes; 0xFFFF for (max)
    int precision = 0;
    int scale = 0;
    QByteArray collation;
    // The (max) forms of nvarchar, varchar and varbinary, marked by maxLen 0xFFFF, send their
    // value in PLP chunks instead of a single length-prefixed block.
    bool plp() const { return (id == 0xE7 || id == 0xA7 || id == 0xA5) && maxLen == 0xFFFF; }
};

// Types whose TYPE_INFO length and value length are both two bytes: per declaredType, nvarchar,
// nchar, varchar, char, varbinary and binary.
bool isUshortLen(quint8 id) { return id == 0xE7 || id == 0xEF || id == 0xA7 || id == 0xAF || id == 0xA5 || id == 0xAD; }
bool isCharType(quint8 id) { return id == 0xA7 || id == 0xAF || id == 0x27 || id == 0x2F || id == 0x23; }
bool isNCharType(quint8 id) { return id == 0xE7 || id == 0xEF || id == 0x63; }

// Value size of the types that carry no length byte, 0 for the null type and -1 for every type
// that has one. Per declaredType, tinyint and bit are 1 byte, smallint 2, int, smalldatetime, real
// and smallmoney 4, and money, datetime, float and bigint 8.
int fixedLength(quint8 id)
{
    switch (id) {
    case 0x1F: return 0;
    case 0x30: case 0x32: return 1;
    case 0x34: return 2;
    case 0x38: case 0x3A: case 0x3B: case 0x7A: return 4;
    case 0x3C: case 0x3D: case 0x3E: case 0x7F: return 8;
    default: return -1;
    }
}

// Reads the type id and only as much metadata as that id carries: nothing for fixed types, a byte
// length (plus collation for the byte-length char types), length, precision and scale for decimal
// and numeric, a scale for the time types, a four-byte length for text, ntext and image, or a
// ushort length otherwise.
TypeInfo readTypeInfo(Reader &r)
{
    TypeInfo t;
    t.id = r.u8();
    const int fixed = fixedLength(t.id);
    if (fixed >= 0) {
        t.maxLen = fixed;
        return t;
    }
    switch (t.id) {
    case 0x26: case 0x68: case 0x6D: case 0x6E: case 0x6F: case 0x24: case 0x25: case 0x2D: case 0x27: case 0x2F:
        t.maxLen = r.u8();
        if (t.id == 0x27 || t.id == 0x2F)
            t.collation = r.bytes(5);
        return t;
    case 0x37: case 0x3F: case 0x6A: case 0x6C:
        t.maxLen = r.u8();
        t.precision = r.u8();
        t.scale = r.u8();
        return t;
    // date has no length in its TYPE_INFO; its value still carries a length byte, which readValue
    // reads in its last branch.
    case 0x28:
        t.maxLen = 3;
        return t;
    case 0x29: case 0x2A: case 0x2B:
        t.scale = r.u8();
        // Scales above 7 are refused because readValue scales time units up to seven fraction
        // digits and timeText prints at most seven.
        if (t.scale > 7)
            throw ProtocolError("time scale above 7");
        return t;
    case 0x23: case 0x63: case 0x22:
        t.maxLen = int(r.u32());
        if (t.id != 0x22)
            t.collation = r.bytes(5);
        return t;
    default:
        if (isUshortLen(t.id)) {
            t.maxLen = r.u16();
            if (isCharType(t.id) || isNCharType(t.id))
                t.collation = r.bytes(5);
            return t;
        }
        throw ProtocolError(QStringLiteral("unsupported TDS type 0x%1").arg(t.id, 2, 16, QLatin1Char('0')).toStdString());
    }
}

// Sign-extends from the top bit of the last (most significant) byte when fewer than 8 bytes are
// given. For example FF FF gives 0xFFFF, the top bit is set and the high bits are filled, so the
// result is -1. An empty array gives 0.
qint64 leInt(const QByteArray &b)
{
    quint64 v = 0;
    for (int i = b.size() - 1; i >= 0; --i)
        v = (v << 8) | quint8(b.at(i));
    if (b.size() < 8 && b.size() > 0 && (quint8(b.at(b.size() - 1)) & 0x80))
        v |= ~quint64(0) << (8 * b.size());
    return qint64(v);
}

// Unsigned little-endian value of n bytes starting at from; from+n must lie within b.
quint64 leUnsigned(const QByteArray &b, int from, int n)
{
    quint64 v = 0;
    for (int i = from + n - 1; i >= from; --i)
        v = (v << 8) | quint8(b.at(i));
    return v;
}

// ticks are 100 ns units. For example ticks 452961234567 give 45296 seconds, printed as 12:34:56,
// and with digits 3 the seven-digit fraction 1234567 is truncated, not rounded, to ".123".
QString timeText(qint64 ticks, int digits)
{
    const qint64 secs = ticks / 10000000;
    QString s = QStringLiteral("%1:%2:%3")
                    .arg(secs / 3600, 2, 10, QLatin1Char('0'))
                    .arg((secs / 60) % 60, 2, 10, QLatin1Char('0'))
                    .arg(secs % 60, 2, 10, QLatin1Char('0'));
    if (digits > 0)
        s += QLatin1Char('.') + QStringLiteral("%1").arg(ticks % 10000000, 7, 10, QLatin1Char('0')).left(digits);
    return s;
}

// Keeps millisecond precision only; sub-millisecond ticks are dropped here but stay in
// Param::ticks.
QTime timeOf(qint64 ticks) { return QTime::fromMSecsSinceStartOfDay(int(ticks / 10000)); }

// Reads one value of the given type into p.
void readValue(Reader &r, const TypeInfo &t, Param &p)
{
    QByteArray v;
    // A PLP value is an 8-byte total, all ones meaning NULL, followed by chunks that each have a
    // u32 length and end with a zero-length chunk. The chunks are concatenated, and the total is
    // not used beyond the NULL test.
    if (t.plp()) {
        const quint64 total = r.u64();
        if (total == ~quint64(0)) {
            p.isNull = true;
            return;
        }
        for (int chunks = 0;; ++chunks) {
            const quint32 len = r.u32();
            if (len == 0)
                break;
            // Caps the joined size at kMaxMessage and the chunk count, so a stream of tiny chunks
            // cannot run on without end.
            if (qint64(v.size()) + len > Endpoint::kMaxMessage || chunks > 1000000)
                throw ProtocolError("PLP value too long");
            v += r.bytes(len);
        }
    } else if (isUshortLen(t.id)) {
        const quint16 len = r.u16();
        // For ushort-length types a length of 0xFFFF means NULL, so an empty string (length 0) is
        // still a value.
        if (len == 0xFFFF) {
            p.isNull = true;
            return;
        }
        v = r.bytes(len);
    } else if (t.id == 0x23 || t.id == 0x63 || t.id == 0x22) {
        const quint32 len = r.u32();
        if (len == 0xFFFFFFFFu) {
            p.isNull = true;
            return;
        }
        v = r.bytes(len);
    } else if (fixedLength(t.id) >= 0) {
        v = r.bytes(fixedLength(t.id));
    } else {
        // For the remaining byte-length types (intn, floatn, moneyn, datetimen, decimal, date,
        // time types, legacy char and binary) a zero length stands for NULL.
        const quint8 len = r.u8();
        if (len == 0) {
            p.isNull = true;
            return;
        }
        v = r.bytes(len);
    }
    // The undecoded bytes are kept so that refusals() can test varchar data against code page 936
    // by its bytes.
    p.raw = v;

    switch (t.id) {
    case 0xE7: case 0xEF: case 0x63:
        if (v.size() % 2)
            throw ProtocolError("odd UCS-2 length");
        p.value = QString(reinterpret_cast<const QChar *>(v.constData()), v.size() / 2);
        break;
    case 0xA7: case 0xAF: case 0x27: case 0x2F: case 0x23:
        p.value = fromCodePage936(v);
        break;
    case 0x30:
        p.value = qlonglong(quint8(v.at(0)));
        break;
    // A one-byte integer is read unsigned like tinyint; wider ones are sign-extended.
    case 0x26: case 0x34: case 0x38: case 0x7F:
        if (v.size() == 1)
            p.value = qlonglong(quint8(v.at(0)));
        else
            p.value = qlonglong(leInt(v));
        break;
    case 0x32: case 0x68:
        p.value = v.at(0) != 0;
        break;
    case 0x6D: case 0x3B: case 0x3E:
        if (v.size() == 4) {
            float f;
            std::memcpy(&f, v.constData(), 4);
            p.value = double(f);
        } else if (v.size() == 8) {
            double d;
            std::memcpy(&d, v.constData(), 8);
            p.value = d;
        } else {
            throw ProtocolError("float length");
        }
        break;
    // Money is a count of 1/10000 units, and its 8-byte form sends the high 32 bits first. For
    // example units 123456 print as "12.3456" and units -5 print as "-0.0005".
    case 0x6E: case 0x3C: case 0x7A: {
        qint64 units;
        if (v.size() == 8)
            units = qint64((quint64(leUnsigned(v, 0, 4)) << 32) | leUnsigned(v, 4, 4));
        else
            units = leInt(v);
        const qint64 a = units < 0 ? -units : units;
        p.value = QStringLiteral("%1%2.%3").arg(units < 0 ? QStringLiteral("-") : QString()).arg(a / 10000).arg(a % 10000, 4, 10, QLatin1Char('0'));
        break;
    }
    // The first byte is the sign (0 means negative) and the rest is a little-endian magnitude, cut
    // into 32-bit words and divided by 10 repeatedly so that each remainder is the next digit from
    // the right. Example: magnitude 12345 with scale 2 gives "12345", then "123.45".
    case 0x37: case 0x3F: case 0x6A: case 0x6C: {
        if (v.size() < 2 || v.size() > 17)
            throw ProtocolError("decimal length");
        // up to 128 bits: keep it exact with a digit string
        QByteArray mag = v.mid(1);
        QString digits;
        QVector<quint32> words;
        for (int i = 0; i < mag.size(); i += 4)
            words.append(quint32(leUnsigned(mag, i, qMin(4, mag.size() - i))));
        auto zero = [&] { for (quint32 w : words) if (w) return false; return true; };
        while (!zero()) {
            quint64 rem = 0;
            for (int i = words.size() - 1; i >= 0; --i) {
                const quint64 cur = (rem << 32) | words[i];
                words[i] = quint32(cur / 10);
                rem = cur % 10;
            }
            digits.prepend(QChar('0' + int(rem)));
        }
        // Pads to scale+1 digits so that a value below one keeps a leading zero: magnitude 5 with
        // scale 3 gives "0005", then "0.005", and a zero magnitude with scale 2 gives "0.00".
        while (digits.size() <= t.scale)
            digits.prepend(QLatin1Char('0'));
        if (t.scale > 0)
            digits.insert(digits.size() - t.scale, QLatin1Char('.'));
        if (v.at(0) == 0)
            digits.prepend(QLatin1Char('-'));
        p.value = digits;
        break;
    }
    case 0x6F: case 0x3D: case 0x3A: {
        QDate d;
        qint64 ticks;
        // datetime is a signed day count from 1900-01-01 plus 1/300 s steps, converted to 100 ns
        // ticks with rounding (300 steps make 1e7 ticks, one second). smalldatetime is an unsigned
        // two-byte day count plus minutes.
        if (v.size() == 8) {
            d = QDate(1900, 1, 1).addDays(qint32(leUnsigned(v, 0, 4)));
            const quint64 t300 = leUnsigned(v, 4, 4);
            ticks = qint64(std::llround(double(t300) * 1e7 / 300.0));
        } else {
            d = QDate(1900, 1, 1).addDays(qint64(leUnsigned(v, 0, 2)));
            ticks = qint64(leUnsigned(v, 2, 2)) * 60 * 10000000;
        }
        p.ticks = ticks;
        p.value = QDateTime(d, timeOf(ticks));
        p.text = d.toString(Qt::ISODate) + QLatin1Char(' ') + timeText(ticks, v.size() == 8 ? 3 : 0);
        // Returns here so the text built above, with three fraction digits for datetime and none
        // for smalldatetime, is not replaced by the generic text at the end.
        return;
    }
    case 0x28: {
        // A three-byte day count from 0001-01-01.
        const QDate d = QDate(1, 1, 1).addDays(qint64(leUnsigned(v, 0, 3)));
        p.value = d;
        p.text = d.toString(Qt::ISODate);
        return;
    }
    case 0x29: case 0x2A: case 0x2B: {
        // The time field is 3, 4 or 5 bytes for scales 0-2, 3-4 and 5-7, and it is scaled up to
        // seven digits. For example scale 3 with units 45296123 gives 452961230000 ticks,
        // 12:34:56.123. For datetime2 the three date bytes follow the time.
        const int tlen = t.scale <= 2 ? 3 : t.scale <= 4 ? 4 : 5;
        if (v.size() < tlen)
            throw ProtocolError("time length");
        qint64 units = qint64(leUnsigned(v, 0, tlen));
        for (int i = t.scale; i < 7; ++i)
            units *= 10;
        p.ticks = units;
        if (t.id == 0x29) {
            p.value = timeOf(units);
            p.text = timeText(units, t.scale);
        } else {
            if (v.size() < tlen + 3)
                throw ProtocolError("datetime2 length");
            const QDate d = QDate(1, 1, 1).addDays(qint64(leUnsigned(v, tlen, 3)));
            p.value = QDateTime(d, timeOf(units));
            p.text = d.toString(Qt::ISODate) + QLatin1Char(' ') + timeText(units, t.scale);
        }
        return;
    }
    default:
        // Binary and GUID values stay as bytes; their text is lower-case hex.
        p.value = v; // binary, guid
        p.text = QString::fromLatin1(v.toHex());
        return;
    }
    // Cases that break out of the switch get their text from the value; doubles use 17 significant
    // digits, which is enough to round-trip any double.
    if (p.value.typeId() == QMetaType::Double)
        p.text = QString::number(p.value.toDouble(), 'g', 17);
    else
        p.text = p.value.toString();
}

// The name of a type in an @params declaration, SQL Server's way ("nvarchar(4000)").
QString wireDeclared(const TypeInfo &t)
{
    // Uses the same naming as declared types parsed from the client's @params text, so the two can
    // be compared.
    return declaredType(t.id, t.maxLen, t.precision, t.scale);
}

// "@P1 nvarchar(4000),@P2 float" -> the declarations by position.
QStringList splitDeclarations(const QString &decl)
{
    QStringList out;
    int depth = 0, start = 0;
    // depth counts parentheses so the comma in "decimal(18,2)" does not split a declaration; i ==
    // size flushes the last piece.
    for (int i = 0; i <= decl.size(); ++i) {
        if (i == decl.size() || (decl.at(i) == QLatin1Char(',') && depth == 0)) {
            const QString piece = decl.mid(start, i - start).trimmed();
            if (!piece.isEmpty()) {
                // The type is everything after the first space. A piece with no space still yields
                // an empty entry, but an empty piece between two commas is dropped and does not
                // take a position.
                const int sp = piece.indexOf(QLatin1Char(' '));
                QString type = sp < 0 ? QString() : piece.mid(sp + 1).trimmed();
                // A trailing "output" is stripped, so "@P1 int output" yields "int".
                type.remove(QRegularExpression(QStringLiteral("\\s+output$"), QRegularExpression::CaseInsensitiveOption));
                out << type.toLower();
            }
            start = i + 1;
        } else if (decl.at(i) == QLatin1Char('(')) {
            ++depth;
        } else if (decl.at(i) == QLatin1Char(')')) {
            --depth;
        }
    }
    return out;
}

QString procName(quint16 id)
{
    static const char *names[] = {"",           "sp_cursor",      "sp_cursoropen",   "sp_cursorprepare",
                                  "sp_cursorexecute", "sp_cursorprepexec", "sp_cursorunprepare", "sp_cursorfetch",
                                  "sp_cursoroption",  "sp_cursorclose",    "sp_executesql",      "sp_prepare",
                                  "sp_execute",       "sp_prepexec",       "sp_prepexecrpc",     "sp_unprepare"};
    // Ids below 16 are the well-known procedure ids, index 0 has no name, and any other id becomes
    // "proc#N".
    return id < 16 ? QString::fromLatin1(names[id]) : QStringLiteral("proc#%1").arg(id);
}

QString bare(QString name)
{
    // Example: " [dbo].[Orders] " gives "orders": brackets and double quotes are removed, only the
    // part after the last dot is kept, and the result is lower case.
    name = name.trimmed();
    name.remove(QLatin1Char('[')).remove(QLatin1Char(']')).remove(QLatin1Char('"'));
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return (dot >= 0 ? name.mid(dot + 1) : name).toLower();
}

// The table an Insert, Update or Delete writes.
QString targetTable(const QString &sql)
{
    // Allows leading "Set NoCount On" and table-variable declarations whose column list has no
    // nested parentheses. For example "SET NOCOUNT ON; UPDATE dbo.T SET x = 1" gives "t", while a
    // Select, which matches nothing, gives an empty name.
    static const QRegularExpression re(
        QStringLiteral("^\\s*(?:(?:Set\\s+NoCount\\s+On\\s*;?)|(?:Declare\\s+@\\w+\\s+Table\\s*\\([^)]*\\)\\s*;?))*\\s*"
                       "(?:Insert\\s+(?:Into\\s+)?|Update\\s+|Delete\\s+(?:From\\s+)?)([\\w\\[\\]\\.\"]+)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    const auto m = re.match(sql);
    return m.hasMatch() ? bare(m.captured(1)) : QString();
}

// Splits at top-level commas.
QStringList topLevelItems(const QString &s)
{
    // Unlike splitDeclarations, this keeps empty items, so positions stay aligned; an empty string
    // gives one empty item.
    QStringList out;
    int depth = 0, start = 0;
    for (int i = 0; i <= s.size(); ++i) {
        if (i == s.size() || (s.at(i) == QLatin1Char(',') && depth == 0)) {
            out << s.mid(start, i - start).trimmed();
            start = i + 1;
        } else if (s.at(i) == QLatin1Char('(')) {
            ++depth;
        } else if (s.at(i) == QLatin1Char(')')) {
            --depth;
        }
    }
    return out;
}

// Where each parameter goes: parameter number -> (column, compared in a Where?, bare "col = @Pn").
struct Use {
    QString column;
    bool inWhere = false;
    bool bareEquality = false;
};

// Finds parameter uses in three passes: Insert column/value pairs, "column op @Pn" comparisons
// (with an optional Cast around the column) and "@Pn = column". For example "Update T Set a = @P1
// Where b = @P2" gives P1 as {a, not in Where, bare} and P2 as {b, in Where, bare}.
QMultiHash<int, Use> parameterUses(const QString &sql)
{
    QMultiHash<int, Use> uses;
    static const QRegularExpression paramRe(QStringLiteral("@P(\\d+)\\b"));
    // Insert Into T (a, b) [Output ...] Values (@P1, @P2)
    static const QRegularExpression insertRe(
        QStringLiteral("Insert\\s+(?:Into\\s+)?[\\w\\[\\]\\.\"]+\\s*\\(([^)]*)\\)(?:(?!Values).)*Values\\s*\\("),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption |
            QRegularExpression::DotMatchesEverythingOption);
    const auto im = insertRe.match(sql);
    if (im.hasMatch()) {
        const QStringList cols = topLevelItems(im.captured(1));
        // Starts just past "Values (" at depth 1 and scans to the matching ")", so the function
        // call in "Values (@P1, Lower(@P2))" stays inside one item.
        int depth = 1, i = im.capturedEnd(0);
        const int start = i;
        for (; i < sql.size() && depth > 0; ++i) {
            if (sql.at(i) == QLatin1Char('('))
                ++depth;
            else if (sql.at(i) == QLatin1Char(')'))
                --depth;
        }
        const QStringList vals = topLevelItems(sql.mid(start, i - 1 - start));
        // Columns and values are paired by position, and entries beyond the shorter list are
        // ignored. Every @Pn inside a value item maps to that column, so Lower(@P2) maps P2 to its
        // column.
        for (int k = 0; k < vals.size() && k < cols.size(); ++k) {
            auto it = paramRe.globalMatch(vals.at(k));
            while (it.hasNext())
                uses.insert(it.next().captured(1).toInt(), Use{bare(cols.at(k)), false, false});
        }
    }
    // col = @Pn, Cast(col As t) = @Pn, @Pn = col
    static const QRegularExpression whereRe(QStringLiteral("\\bWhere\\b"), QRegularExpression::CaseInsensitiveOption);
    // Only the first Where is located; any use that starts after it counts as being in a Where,
    // whatever clause it is really in.
    const int where = sql.indexOf(whereRe);
    static const QRegularExpression eqRe(
        QStringLiteral("(Cast\\s*\\(\\s*)?([\\w\\[\\]\\.\"]+)(\\s+As\\s+\\w+(?:\\s*\\([^)]*\\))?\\s*\\))?\\s*(=|<>|!=|<=|>=|<|>)\\s*@P(\\d+)\\b"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    auto it = eqRe.globalMatch(sql);
    while (it.hasNext()) {
        const auto m = it.next();
        // A Cast around the column, or any operator other than "=", makes the use not bare, so the
        // text-equality and datetime rules skip it.
        const bool cast = !m.captured(1).isEmpty();
        uses.insert(m.captured(5).toInt(),
                    Use{bare(m.captured(2)), where >= 0 && m.capturedStart(0) > where, !cast && m.captured(4) == QLatin1String("=")});
    }
    static const QRegularExpression eqRevRe(
        QStringLiteral("@P(\\d+)\\s*=\\s*([\\w\\[\\]\\.\"]+)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    auto it2 = eqRevRe.globalMatch(sql);
    while (it2.hasNext()) {
        const auto m = it2.next();
        // Skips "@Pn = Cast(" and "@Pn = @Pm", which name no column.
        if (m.captured(2).compare(QLatin1String("Cast"), Qt::CaseInsensitive) == 0 || m.captured(2).startsWith(QLatin1Char('@')))
            continue;
        uses.insert(m.captured(1).toInt(), Use{bare(m.captured(2)), where >= 0 && m.capturedStart(0) > where, true});
    }
    return uses;
}

// A datetime column holds 1/300 s steps; compared with a datetime2 it is converted exactly.
bool exactlyDatetime(qint64 ticks)
{
    const qint64 steps = std::llround(double(ticks) * 300.0 / 1e7);
    const qint64 back = std::llround(double(steps) * 1e7 / 300.0);
    return back == ticks;
}

// Whether a datetime2 parameter equals a stored datetime as the server compares them.
bool matchesStoredDatetime(const Param &p, const QList<QDateTime> &stored)
{
    // Without stored values, the only test is whether the parameter itself lies on a datetime
    // step.
    if (stored.isEmpty())
        return exactlyDatetime(p.ticks);
    const QDate day = p.value.toDateTime().date();
    for (const QDateTime &s : stored) {
        // Each stored value is rounded to its 1/300 s step from milliseconds. For example
        // 10:00:00.003 is 36000003 ms, 10800001 steps and 360000033333 ticks, while a datetime2
        // parameter of 10:00:00.003 is 360000030000 ticks, so it matches nothing.
        const qint64 steps = std::llround(double(s.time().msecsSinceStartOfDay()) * 0.3);
        const qint64 exact = std::llround(double(steps) * 1e7 / 300.0);
        if (s.date() == day && exact == p.ticks)
            return true;
    }
    return false;
}

} // namespace

QString declaredType(quint8 id, int maxLen, int precision, int scale)
{
    // maxLen is in bytes, so nvarchar and nchar divide it by 2: maxLen 8000 gives
    // "nvarchar(4000)", and 0xFFFF gives "max".
    auto n = [&](int divisor) { return maxLen == 0xFFFF ? QStringLiteral("max") : QString::number(maxLen / divisor); };
    switch (id) {
    case 0x1F: return QStringLiteral("null");
    case 0x30: return QStringLiteral("tinyint");
    case 0x34: return QStringLiteral("smallint");
    case 0x38: return QStringLiteral("int");
    case 0x7F: return QStringLiteral("bigint");
    case 0x26:
        // For intn the name follows the byte width: 1, 2 and 8 map to tinyint, smallint and
        // bigint, and anything else to int.
        return maxLen == 1 ? QStringLiteral("tinyint") : maxLen == 2 ? QStringLiteral("smallint")
               : maxLen == 8 ? QStringLiteral("bigint") : QStringLiteral("int");
    case 0x32: case 0x68: return QStringLiteral("bit");
    case 0x3B: return QStringLiteral("real");
    case 0x3E: return QStringLiteral("float");
    case 0x6D: return maxLen == 4 ? QStringLiteral("real") : QStringLiteral("float");
    case 0x3C: return QStringLiteral("money");
    case 0x7A: return QStringLiteral("smallmoney");
    case 0x6E: return maxLen == 4 ? QStringLiteral("smallmoney") : QStringLiteral("money");
    case 0x3D: return QStringLiteral("datetime");
    case 0x3A: return QStringLiteral("smalldatetime");
    case 0x6F: return maxLen == 4 ? QStringLiteral("smalldatetime") : QStringLiteral("datetime");
    case 0x37: case 0x6A: return QStringLiteral("decimal(%1,%2)").arg(precision).arg(scale);
    case 0x3F: case 0x6C: return QStringLiteral("numeric(%1,%2)").arg(precision).arg(scale);
    case 0x28: return QStringLiteral("date");
    case 0x29: return QStringLiteral("time(%1)").arg(scale);
    case 0x2A: return QStringLiteral("datetime2(%1)").arg(scale);
    case 0x2B: return QStringLiteral("datetimeoffset(%1)").arg(scale);
    case 0xE7: return QStringLiteral("nvarchar(%1)").arg(n(2));
    case 0xEF: return QStringLiteral("nchar(%1)").arg(n(2));
    case 0xA7: case 0x27: return QStringLiteral("varchar(%1)").arg(n(1));
    case 0xAF: case 0x2F: return QStringLiteral("char(%1)").arg(n(1));
    case 0xA5: case 0x25: return QStringLiteral("varbinary(%1)").arg(n(1));
    case 0xAD: case 0x2D: return QStringLiteral("binary(%1)").arg(n(1));
    case 0x23: return QStringLiteral("text");
    case 0x63: return QStringLiteral("ntext");
    case 0x22: return QStringLiteral("image");
    case 0x24: return QStringLiteral("uniqueidentifier");
    // Unknown ids get a hex name instead of failing, so a declaration is always printable.
    default: return QStringLiteral("type0x%1").arg(id, 2, 16, QLatin1Char('0'));
    }
}

// One result with a row count and no columns; writeResult sends it as a bare DONE carrying the
// count.
Answer Answer::count(qint64 n)
{
    Answer a;
    Result r;
    r.count = n;
    a.results << r;
    return a;
}

Answer Answer::rowset(const QList<Column> &columns, const QVector<QVariantList> &rows)
{
    Answer a;
    Result r;
    r.columns = columns;
    r.rows = rows;
    a.results << r;
    return a;
}

// Carries no results; when errorNumber is set, writeAnswer sends only the error and skips any
// results.
Answer Answer::error(int number, const QString &message, int state, int cls)
{
    Answer a;
    a.errorNumber = number;
    a.errorMessage = message;
    a.errorState = state;
    a.errorClass = cls;
    return a;
}

Answer Answer::written(qint64 n)
{
    // A row count followed by a one-row "RowsTouched" rowset holding the same number.
    return count(n).then(rowset({{QStringLiteral("RowsTouched"), Int}}, {{n}}));
}

// Tells Endpoint::answer to pass the request on to the connection's DatabaseSession, if there is
// one, instead of using this Answer.
Answer Answer::pass()
{
    Answer a;
    a.passed = true;
    return a;
}

// Results are appended in order; an error on the later answer replaces any earlier error, while an
// errorNumber of 0 keeps the current one.
Answer &Answer::then(const Answer &more)
{
    results += more.results;
    if (more.errorNumber) {
        errorNumber = more.errorNumber;
        errorMessage = more.errorMessage;
        errorState = more.errorState;
        errorClass = more.errorClass;
    }
    return *this;
}

Rules Rules::all()
{
    Rules r;
    // Turns on the five rules named here; anyVarbinary is left as the Rules default.
    r.nullVarbinary = r.parameterLimit = r.codePage = r.textEquality = r.datetimeTrap = true;
    return r;
}

// ---------------------------------------------------------------------------------------------
// One client connection.
class Session {
public:
    Session(Endpoint &ep, int fd, int number) : m_ep(ep), m_fd(fd), m_number(number) {}
    void run();

private:
    bool readMessage(quint8 &type, QByteArray &payload);
    bool readFully(char *buf, int n);
    void send(const QByteArray &tokens, quint8 type = kReply);
    void prelogin(const QByteArray &payload);
    void login(const QByteArray &payload);
    void batch(const QByteArray &payload);
    void rpc(const QByteArray &payload);
    void transaction(const QByteArray &payload);
    void skipAllHeaders(Reader &r);
    // Answer tokens for one request (results, error), ending with a DONE of the given token.
    void writeAnswer(Writer &w, const Answer &a, quint8 inner, bool rpc);
    void writeResult(Writer &w, const Result &res, quint8 doneToken, bool more);
    void writeError(Writer &w, int number, int state, int cls, const QString &msg);
    void writeDone(Writer &w, quint8 token, quint16 status, quint16 curcmd, quint64 count);
    void writeEnvChange(Writer &w, quint8 type, const QString &newValue, const QString &oldValue);
    QStringList refusals(Request &r, Answer &a);

    Endpoint &m_ep;
    int m_fd;
    int m_number;
    // Set by LOGIN7 when the client asks for 512..32767 bytes; send() cuts each reply into packets
    // of this size.
    int m_packetSize = 4096;
    // Goes up by one for each packet sent and wraps at 255 through the quint8.
    quint8 m_packetId = 1;
    // Statement text by prepared handle: sp_prepare and sp_prepexec add entries, sp_execute looks
    // them up, and sp_unprepare removes them.
    QHash<int, QString> m_prepared;
    int m_nextHandle = 1;
    // Descriptor of the open transaction, 0 when none is open; descriptors are handed out from
    // m_nextTransaction.
    quint64 m_transaction = 0;
    quint64 m_nextTransaction = 0x100;
    // Created at login only when the Endpoint has a database; while it is null, answers come only
    // from the handler.
    std::unique_ptr<DatabaseSession> m_db;
};

// Waits in 100 ms polls so that a stop request is noticed even while the client is idle. It
// returns false on stop, on a poll error other than EINTR, on end of stream and on a receive
// error.
bool Session::readFully(char *buf, int n)
{
    int got = 0;
    while (got < n) {
        if (m_ep.m_stop.load())
            return false;
        pollfd p{m_fd, POLLIN, 0};
        const int pr = ::poll(&p, 1, 100);
        if (pr < 0 && errno != EINTR)
            return false;
        if (pr <= 0)
            continue;
        const ssize_t k = ::recv(m_fd, buf + got, size_t(n - got), 0);
        if (k <= 0)
            return false;
        got += int(k);
    }
    return true;
}

// Reassembles one message from packets until a header has the end-of-message bit (status bit
// 0x01). The header length is big-endian and includes the 8 header bytes. The type kept is the one
// from the last packet.
bool Session::readMessage(quint8 &type, QByteArray &payload)
{
    payload.clear();
    for (int packets = 0;; ++packets) {
        unsigned char h[8];
        if (!readFully(reinterpret_cast<char *>(h), 8))
            return false;
        const int len = (h[2] << 8) | h[3];
        // A length under 8 would mean a negative body; over 32768 is refused.
        if (len < 8 || len > 32768)
            return false;
        type = h[0];
        // a client's packet types only; anything else is not TDS, and waiting for its "length" would hang
        static const QSet<quint8> known = {kSqlBatch, kRpc, kAttention, 0x07, kTransaction, kLogin7, 0x11, kPrelogin};
        if (!known.contains(type) || h[1] > 0x1F)
            return false;
        QByteArray body(len - 8, '\0');
        if (!readFully(body.data(), body.size()))
            return false;
        payload += body;
        // Checked after each packet, so a message spread over many packets still cannot grow past
        // kMaxMessage.
        if (payload.size() > Endpoint::kMaxMessage)
            return false;
        if (h[1] & 0x01)
            return true;
    }
}

// Cuts the token stream into packets of at most m_packetSize bytes, setting the end-of-message bit
// only on the last. The do-while sends one header-only packet even for an empty stream.
void Session::send(const QByteArray &tokens, quint8 type)
{
    const int chunk = m_packetSize - 8;
    int off = 0;
    do {
        const int n = qMin(chunk, int(tokens.size()) - off);
        const bool last = off + n >= tokens.size();
        QByteArray pkt;
        pkt.append(char(type));
        pkt.append(char(last ? 0x01 : 0x00));
        pkt.append(char(((n + 8) >> 8) & 0xFF));
        pkt.append(char((n + 8) & 0xFF));
        pkt.append(char(0));
        pkt.append(char(m_number & 0xFF)); // SPID
        pkt.append(char(m_packetId++));
        pkt.append(char(0));
        pkt.append(tokens.mid(off, n));
        int sent = 0;
        while (sent < pkt.size()) {
            pollfd p{m_fd, POLLOUT, 0};
            // Each poll waits at most one second for the socket to accept data; a client that
            // stops reading ends the session through the exception.
            if (::poll(&p, 1, 1000) <= 0)
                throw ProtocolError("client does not read");
            const ssize_t k = ::send(m_fd, pkt.constData() + sent, size_t(pkt.size() - sent), MSG_NOSIGNAL);
            if (k <= 0)
                throw ProtocolError("send failed");
            sent += int(k);
        }
        off += n;
    } while (off < tokens.size());
}

// PRELOGIN and LOGIN7 may come at any time, but a batch, RPC or transaction request before a login
// closes the connection. Each login creates a fresh DatabaseSession for this connection.
void Session::run()
{
    try {
        quint8 type;
        QByteArray payload;
        bool loggedIn = false;
        while (!m_ep.m_stop.load() && readMessage(type, payload)) {
            switch (type) {
            case kPrelogin:
                prelogin(payload);
                break;
            case kLogin7:
                login(payload);
                loggedIn = true;
                if (std::shared_ptr<Database> db = m_ep.database())
                    m_db = std::make_unique<DatabaseSession>(*db);
                break;
            case kSqlBatch:
                if (!loggedIn)
                    return;
                batch(payload);
                break;
            case kRpc:
                if (!loggedIn)
                    return;
                rpc(payload);
                break;
            case kTransaction:
                if (!loggedIn)
                    return;
                transaction(payload);
                break;
            // An attention is recorded and answered with a DONE carrying the attention bit;
            // nothing is cancelled.
            case kAttention: {
                Request r;
                r.kind = Request::Attention;
                r.connection = m_number;
                m_ep.record(r);
                Writer w;
                writeDone(w, kDone, kDoneAttn, 0, 0);
                send(w.b);
                break;
            }
            default:
                return; // unknown packet type: drop the connection as the server would
            }
        }
    } catch (const std::exception &) {
        // a malformed message ends this connection only
    }
}

// Only checks that every option lies inside the message; the reply does not depend on the client's
// options.
void Session::prelogin(const QByteArray &payload)
{
    // Options table: token, offset (BE), length (BE), ..., 0xFF. Read it to check it is well formed.
    Reader r(payload);
    for (int i = 0; i < 64; ++i) {
        const quint8 token = r.u8();
        if (token == 0xFF)
            break;
        const quint16 off = r.u16be();
        const quint16 len = r.u16be();
        if (off + len > payload.size())
            throw ProtocolError("prelogin option outside the message");
    }
    // VERSION, ENCRYPTION (2: not supported), INSTOPT, THREADID, MARS (off)
    const QByteArray version = QByteArray::fromHex("0d00177a0000"); // 13.0.6010
    QByteArray data = version;
    data.append(char(0x02));
    data.append(char(0x00));
    data.append(QByteArray(4, '\0'));
    data.append(char(0x00));
    // Reply offsets start after the 26-byte table (five 5-byte entries plus the 0xFF end): VERSION
    // at 26 with length 6, ENCRYPTION at 32, INSTOPT at 33, THREADID at 34 with length 4 and MARS
    // at 38, which gives the 13 bytes of data.
    struct Opt { quint8 token; int len; } opts[] = {{0, 6}, {1, 1}, {2, 1}, {3, 4}, {4, 1}};
    const int tableLen = 5 * 5 + 1;
    Writer w;
    int off = tableLen;
    for (const auto &o : opts) {
        w.u8(o.token);
        w.u16be(quint16(off));
        w.u16be(quint16(o.len));
        off += o.len;
    }
    w.u8(0xFF);
    w.raw(data);
    send(w.b);
}

// Reads the fixed LOGIN7 header, then takes the user, password and database fields from the
// offset/length table. It stores them for the tests and answers with environment changes, a
// LOGINACK and a DONE.
void Session::login(const QByteArray &payload)
{
    Reader r(payload);
    const quint32 length = r.u32();
    if (length > quint32(payload.size()) || length < 94)
        throw ProtocolError("LOGIN7 length");
    r.u32(); // TDS version asked
    const quint32 packetSize = r.u32();
    r.skip(4 + 4 + 4 + 4 + 4 + 4); // client version, pid, connection id, flags, time zone
    r.skip(4);                     // LCID
    // Each field's offset and character count sit at 36 + 4*index, and the field must lie within
    // the declared length. Index 1 is read as the user, 2 as the password and 8 as the database.
    auto field = [&](int index) {
        Reader f(payload);
        f.skip(36 + 4 * index);
        const quint16 off = f.u16();
        const quint16 chars = f.u16();
        if (off + chars * 2 > int(length))
            throw ProtocolError("LOGIN7 field outside the message");
        Reader v(payload);
        v.skip(off);
        return v.bytes(chars * 2);
    };
    auto text = [](const QByteArray &b) { return QString(reinterpret_cast<const QChar *>(b.constData()), b.size() / 2); };
    const QString user = text(field(1));
    QByteArray pw = field(2);
    // Undoes the LOGIN7 password encoding: each byte is XOR'ed with 0xA5 and then has its two
    // nibbles swapped.
    for (char &c : pw) {
        quint8 b = quint8(c) ^ 0xA5;
        c = char(quint8((b << 4) | (b >> 4)));
    }
    const QString database = text(field(8));
    {
        // Stored under the Endpoint mutex because the tests read them from another thread through
        // lastLoginUser and its siblings.
        std::lock_guard<std::mutex> lock(m_ep.m_mutex);
        m_ep.m_user = user;
        m_ep.m_password = text(pw);
        m_ep.m_database = database;
    }
    // A size outside 512..32767 is ignored and the 4096 default stays.
    if (packetSize >= 512 && packetSize <= 32767)
        m_packetSize = int(packetSize);

    Writer w;
    // The database change reports "master" when the client named no database.
    writeEnvChange(w, 1, database.isEmpty() ? QStringLiteral("master") : database, QStringLiteral("master"));
    {
        // SQL collation: new value is the 5-byte collation, no old value
        Writer e;
        e.u8(7);
        e.u8(5);
        e.raw(kCollation);
        e.u8(0);
        w.u8(kEnvChange);
        w.u16(quint16(e.b.size()));
        w.raw(e.b);
    }
    writeEnvChange(w, 2, QStringLiteral("简体中文"), QString());
    {
        Writer a;
        a.u8(1);                                   // SQL_TSQL
        a.raw(QByteArray::fromHex("74000004"));    // TDS 7.4
        a.bVarchar(QStringLiteral("Microsoft SQL Server"));
        a.raw(QByteArray::fromHex("0d00177a"));    // 13.0.6010
        w.u8(kLoginAck);
        w.u16(quint16(a.b.size()));
        w.raw(a.b);
    }
    // The packet size change repeats the value in force, so the client sees what send() will use.
    writeEnvChange(w, 4, QString::number(m_packetSize), QString::number(m_packetSize));
    writeDone(w, kDone, 0, 0, 0);
    send(w.b);
    m_ep.m_logins.fetch_add(1);
}

void Session::skipAllHeaders(Reader &r)
{
    // The total length counts its own four bytes and must fit in the rest of the message, so a
    // total of 4 skips nothing.
    const quint32 total = r.u32();
    if (total < 4 || total > quint32(r.left() + 4))
        throw ProtocolError("ALL_HEADERS length");
    r.skip(total - 4);
}

void Session::writeEnvChange(Writer &w, quint8 type, const QString &newValue, const QString &oldValue)
{
    // The body is built first so that its size can be written as the token's ushort length.
    Writer e;
    e.u8(type);
    e.bVarchar(newValue);
    e.bVarchar(oldValue);
    w.u8(kEnvChange);
    w.u16(quint16(e.b.size()));
    w.raw(e.b);
}

void Session::writeDone(Writer &w, quint8 token, quint16 status, quint16 curcmd, quint64 count)
{
    // A DONE-family token is always 13 bytes: token, status, current command and a 64-bit count.
    w.u8(token);
    w.u16(status);
    w.u16(curcmd);
    w.u64(count);
}

void Session::writeError(Writer &w, int number, int state, int cls, const QString &msg)
{
    Writer e;
    e.u32(quint32(number));
    e.u8(quint8(state));
    e.u8(quint8(cls));
    e.usVarchar(msg);
    e.bVarchar(QStringLiteral("TDSENDPOINT"));
    e.bVarchar(QString());
    e.u32(1);
    w.u8(kError);
    w.u16(quint16(e.b.size()));
    w.raw(e.b);
}

void Session::writeResult(Writer &w, const Result &res, quint8 doneToken, bool more)
{
    const quint16 moreBit = more ? kDoneMore : 0;
    // A result without columns becomes a bare DONE. The count is flagged valid only when it is
    // non-negative and noCount is off; otherwise a DONE with just the more bit is written.
    if (res.columns.isEmpty()) {
        if (res.count >= 0 && !res.noCount)
            writeDone(w, doneToken, quint16(kDoneCount | moreBit), 0xC3, quint64(res.count));
        else
            writeDone(w, doneToken, moreBit, 0, 0);
        return;
    }
    w.u8(kColMetadata);
    w.u16(quint16(res.columns.size()));
    for (const Column &c : res.columns) {
        // Every column is announced as nullable, which is why each value below has a NULL form.
        w.u32(0);      // user type
        w.u16(0x0001); // nullable
        switch (c.type) {
        case Int: w.u8(0x26); w.u8(4); break;
        case BigInt: w.u8(0x26); w.u8(8); break;
        case Float: w.u8(0x6D); w.u8(8); break;
        case Money: w.u8(0x6E); w.u8(8); break;
        case Bit: w.u8(0x68); w.u8(1); break;
        case DateTime: w.u8(0x6F); w.u8(8); break;
        case Date: w.u8(0x28); break;
        // NVarChar columns are announced with 8000 bytes, which is why values are cut to 4000
        // characters when rows are written.
        case NVarChar: w.u8(0xE7); w.u16(8000); w.raw(kCollation); break;
        case SmallInt: w.u8(0x26); w.u8(2); break;
        case Char: w.u8(0xAF); w.u16(quint16(qBound(1, c.length, 8000))); w.raw(kCollation); break;
        case VarChar: w.u8(0xA7); w.u16(quint16(qBound(1, c.length, 8000))); w.raw(kCollation); break;
        case Decimal: w.u8(0x6A); w.u8(decimalBytes(c.precision)); w.u8(quint8(c.precision)); w.u8(quint8(c.scale)); break;
        }
        w.bVarchar(c.name);
    }
    for (const QVariantList &row : res.rows) {
        w.u8(kRow);
        for (int i = 0; i < res.columns.size(); ++i) {
            const QVariant v = row.value(i);
            const bool null = v.isNull() || !v.isValid();
            switch (res.columns.at(i).type) {
            case Int:
                if (null) { w.u8(0); break; }
                w.u8(4); w.u32(quint32(v.toInt())); break;
            case BigInt:
                if (null) { w.u8(0); break; }
                w.u8(8); w.u64(quint64(v.toLongLong())); break;
            case Float: {
                if (null) { w.u8(0); break; }
                const double d = v.toDouble();
                QByteArray b(8, '\0');
                std::memcpy(b.data(), &d, 8);
                w.u8(8); w.raw(b); break;
            }
            case Money: {
                if (null) { w.u8(0); break; }
                // Rounded to 1/10000 units and written high 32 bits first, so 12.3456 becomes
                // 123456 in the low word.
                const qint64 units = std::llround(v.toDouble() * 10000.0);
                w.u8(8); w.u32(quint32(quint64(units) >> 32)); w.u32(quint32(units)); break;
            }
            case Bit:
                if (null) { w.u8(0); break; }
                w.u8(1); w.u8(v.toBool() ? 1 : 0); break;
            case DateTime: {
                if (null) { w.u8(0); break; }
                const QDateTime dt = v.toDateTime();
                const qint64 days = QDate(1900, 1, 1).daysTo(dt.date());
                const qint64 ms = dt.time().msecsSinceStartOfDay();
                // Milliseconds times 0.3 gives 1/300 s steps; for example 500 ms becomes 150
                // steps.
                w.u8(8); w.u32(quint32(qint32(days))); w.u32(quint32(std::llround(double(ms) * 0.3))); break;
            }
            case Date: {
                if (null) { w.u8(0); break; }
                const qint64 days = QDate(1, 1, 1).daysTo(v.toDate());
                w.u8(3); w.u8(quint8(days)); w.u8(quint8(days >> 8)); w.u8(quint8(days >> 16)); break;
            }
            case NVarChar: {
                if (null) { w.u16(0xFFFF); break; }
                const QString s = v.toString().left(4000);
                w.u16(quint16(s.size() * 2)); w.ucs2(s); break;
            }
            case SmallInt:
                if (null) { w.u8(0); break; }
                w.u8(2); w.u16(quint16(qint16(v.toInt()))); break;
            case Char:
            case VarChar: {
                if (null) { w.u16(0xFFFF); break; }
                // The text is encoded to code page 936, cut to the column's byte length, and for
                // Char padded with blanks to exactly that length.
                const int n = qBound(1, res.columns.at(i).length, 8000);
                QByteArray b = codePage936(v.toString()).left(n);
                if (res.columns.at(i).type == Char) // char(n) comes back padded with blanks to n
                    b.append(QByteArray(n - b.size(), ' '));
                w.u16(quint16(b.size())); w.raw(b); break;
            }
            case Decimal: {
                if (null) { w.u8(0); break; }
                const Column &c = res.columns.at(i);
                const int len = decimalBytes(c.precision);
                // The magnitude is rounded to the column's scale and kept in 64 bits, so any
                // magnitude bytes past the eighth are written as zero. For example -12.34 with
                // scale 2 gives sign 0 and magnitude 1234.
                const double scaled = std::round(std::fabs(v.toDouble()) * std::pow(10.0, c.scale));
                quint64 units = quint64(scaled);
                w.u8(quint8(len)); w.u8(v.toDouble() < 0 ? 0 : 1);
                for (int k = 0; k < len - 1; ++k) { w.u8(quint8(k < 8 ? units & 0xFF : 0)); if (k < 8) units >>= 8; }
                break;
            }
            }
        }
    }
    // A rowset's DONE carries the number of rows written.
    writeDone(w, doneToken, quint16((res.noCount ? 0 : kDoneCount) | moreBit), 0xC1, quint64(res.rows.size()));
}

void Session::writeAnswer(Writer &w, const Answer &a, quint8 inner, bool rpcAnswer)
{
    // When an error is set, results are not sent. A batch follows the error with a DONE carrying
    // the error bit, while an RPC leaves its closing DONEPROC to rpc().
    if (a.errorNumber) {
        writeError(w, a.errorNumber, a.errorState, a.errorClass, a.errorMessage);
        if (!rpcAnswer)
            writeDone(w, kDone, kDoneError, 0, 0);
        return;
    }
    for (int i = 0; i < a.results.size(); ++i)
        writeResult(w, a.results.at(i), inner, rpcAnswer || i + 1 < a.results.size());
    // An empty batch answer still needs a DONE to end the reply.
    if (a.results.isEmpty() && !rpcAnswer)
        writeDone(w, kDone, 0, 0, 0);
}

// Applies the Rules to one request. Every finding is added to r.faults, the first refusal replaces
// the answer with its error, and the datetime rule only zeroes row counts. Parameter i of values()
// is taken as @P(i+1).
QStringList Session::refusals(Request &r, Answer &a)
{
    const Rules rules = m_ep.rules();
    const QList<Param> values = r.values();
    const QString table = targetTable(r.statement);
    const QMultiHash<int, Use> uses = parameterUses(r.statement);
    // Looks for "table.column" first and then the bare column, so a type configured for one table
    // takes precedence over a general one.
    auto columnType = [&](const QString &column) {
        QString t = rules.columnTypes.value(table + QLatin1Char('.') + column);
        if (t.isEmpty())
            t = rules.columnTypes.value(column);
        return t.toLower();
    };
    struct Refusal { int number; int state; QString message; };
    QList<Refusal> found;

    if (rules.parameterLimit && r.params.size() > 2100)
        found << Refusal{8003, 1, QStringLiteral("The incoming request has too many parameters. The server supports a maximum of "
                                                 "2100 parameters. Reduce the number of parameters and resend the request.")};

    static const QRegularExpression outputRe(QStringLiteral("\\bOutput\\s+Inserted\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression intoRe(QStringLiteral("\\bOutput\\s+Inserted\\.[^;]*?\\bInto\\s+@"),
                                           QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    // Refused only when the written table is listed as having triggers and its Output Inserted
    // clause has no Into @variable.
    if (!table.isEmpty() && rules.triggerTables.contains(table) && r.statement.contains(outputRe) && !r.statement.contains(intoRe))
        found << Refusal{334, 1, QStringLiteral("The target table '%1' of the DML statement cannot have any enabled triggers if the "
                                                "statement contains an OUTPUT clause without INTO clause.").arg(table)};

    for (int i = 0; i < values.size(); ++i) {
        const Param &p = values.at(i);
        const int number = i + 1;
        const QList<Use> pu = uses.values(number);
        const QString declared = p.declared.toLower();
        // With nullVarbinary, a NULL varbinary is refused when any column it meets has a clashing
        // type. With anyVarbinary, every NULL varbinary not already refused is refused, naming the
        // first column's type or nvarchar when there is none.
        if (declared.startsWith(QLatin1String("varbinary")) && p.isNull && (rules.nullVarbinary || rules.anyVarbinary)) {
            bool refused = false;
            for (const Use &u : pu) {
                const QString ct = columnType(u.column);
                static const QRegularExpression clash(QStringLiteral("^(float|real|date|datetime2|time)"));
                if (rules.nullVarbinary && ct.contains(clash)) {
                    found << Refusal{206, 2, QStringLiteral("Operand type clash: varbinary is incompatible with %1").arg(ct)};
                    refused = true;
                    break;
                }
            }
            if (!refused && rules.anyVarbinary) {
                QString ct = pu.isEmpty() ? QString() : columnType(pu.first().column);
                found << Refusal{206, 2, QStringLiteral("Operand type clash: varbinary is incompatible with %1")
                                             .arg(ct.isEmpty() ? QStringLiteral("nvarchar") : ct)};
            }
        }
        if (declared.startsWith(QLatin1String("varchar")) || declared.startsWith(QLatin1String("char")) ||
            declared == QLatin1String("text")) {
            // The finding is recorded even when the codePage rule is off; the rule only decides
            // whether the request is also refused.
            if (!p.isNull && outsideCodePage936(p.raw)) {
                r.faults << QStringLiteral("code page: @P%1 %2 holds characters outside code page 936").arg(number).arg(p.declared);
                if (rules.codePage)
                    found << Refusal{50000, 1, QStringLiteral("varchar parameter @P%1 holds characters outside code page 936").arg(number)};
            }
        }
        if (rules.textEquality) {
            for (const Use &u : pu) {
                // Only bare "=" comparisons after Where count, and the first one involving text or
                // ntext on either side is refused.
                if (!u.bareEquality || !u.inWhere) // "=" in a Set is an assignment
                    continue;
                const QString ct = columnType(u.column);
                const bool textParam = declared == QLatin1String("text") || declared == QLatin1String("ntext");
                const bool textColumn = ct == QLatin1String("text") || ct == QLatin1String("ntext");
                if (textParam || textColumn) {
                    found << Refusal{402, 1, QStringLiteral("The data types %1 and %2 are incompatible in the equal to operator.")
                                                 .arg(textColumn ? ct : QStringLiteral("nvarchar"), textParam ? declared : p.declared)};
                    break;
                }
            }
        }
        // A datetime2 parameter compared with a datetime column that matches no stored value is
        // recorded, and the counts of count-only results are set to 0 so that the write looks as
        // if it touched no rows; no error is raised.
        if (rules.datetimeTrap && declared.startsWith(QLatin1String("datetime2")) && !p.isNull && p.ticks >= 0) {
            for (const Use &u : pu) {
                if (u.inWhere && u.bareEquality && columnType(u.column) == QLatin1String("datetime") &&
                    !matchesStoredDatetime(p, rules.storedDatetimes)) {
                    r.faults << QStringLiteral("datetime2: %1 = @P%2 (%3) matches no stored datetime").arg(u.column).arg(number).arg(p.text);
                    for (Result &res : a.results)
                        if (res.columns.isEmpty() && res.count > 0)
                            res.count = 0;
                    break;
                }
            }
        }
    }
    if (!found.isEmpty()) {
        for (const Refusal &f : found)
            r.faults << QStringLiteral("%1 %2").arg(f.number).arg(f.message);
        // Only the first refusal reaches the client, and it takes its number, message and state
        // from that refusal.
        a = Answer::error(found.first().number, found.first().message, found.first().state);
    }
    return r.faults;
}

void Session::batch(const QByteArray &payload)
{
    Reader r(payload);
    skipAllHeaders(r);
    // The statement is the rest of the message as UTF-16; an odd trailing byte is ignored.
    const int chars = r.left() / 2;
    Request req;
    req.kind = Request::Batch;
    req.connection = m_number;
    req.statement = r.ucs2(chars);
    // The order matters: the answer is computed first, refusals may then replace or adjust it, and
    // the request is recorded with all faults before the reply is written.
    Answer a = m_ep.answer(req, m_db.get());
    req.faults += a.faults;
    refusals(req, a);
    m_ep.record(req);
    Writer w;
    writeAnswer(w, a, kDone, false);
    send(w.b);
}

void Session::rpc(const QByteArray &payload)
{
    Reader r(payload);
    skipAllHeaders(r);
    Writer w;
    // One message may hold several RPC calls; their replies are gathered in one Writer and sent
    // together, with at most 1000 calls handled.
    for (int calls = 0; !r.atEnd() && calls < 1000; ++calls) {
        Request req;
        req.kind = Request::Rpc;
        req.connection = m_number;
        const quint16 nameLen = r.u16();
        // A name length of 0xFFFF means a numeric procedure id follows; names sent as text are
        // lower-cased so that the comparisons below match.
        if (nameLen == 0xFFFF)
            req.rpc = procName(r.u16());
        else
            req.rpc = r.ucs2(nameLen).toLower();
        r.u16(); // option flags
        while (!r.atEnd()) {
            const quint8 next = r.peek();
            // One of these bytes between calls separates one RPC from the next; it is consumed and
            // the next call starts.
            if (next == 0x80 || next == 0xFF || next == 0xFE) { // next RPC of the batch
                r.u8();
                break;
            }
            if (req.params.size() > 65535)
                throw ProtocolError("too many parameters");
            Param p;
            p.name = r.bVarchar();
            p.output = (r.u8() & 0x01) != 0;
            const TypeInfo t = readTypeInfo(r);
            p.typeId = t.id;
            p.declared = wireDeclared(t);
            readValue(r, t, p);
            req.params << p;
        }

        // Which parameters are the procedure's own, and where the statement is.
        QString decl;
        auto textAt = [&](int i) { return i < req.params.size() ? req.params.at(i).value.toString() : QString(); };
        int handle = -1;
        // ownParams counts the procedure's own arguments ahead of the statement's values: handle,
        // declarations and statement for sp_prepexec; statement and declarations for
        // sp_executesql; the handle for sp_execute; and up to six for sp_cursoropen, whose
        // declarations are argument 5.
        if (req.rpc == QLatin1String("sp_prepexec")) {
            decl = textAt(1);
            req.statement = textAt(2);
            req.ownParams = 3;
        } else if (req.rpc == QLatin1String("sp_prepare")) {
            decl = textAt(1);
            req.statement = textAt(2);
            req.ownParams = qMin(4, int(req.params.size()));
        } else if (req.rpc == QLatin1String("sp_executesql")) {
            req.statement = textAt(0);
            decl = textAt(1);
            req.ownParams = qMin(2, int(req.params.size()));
        } else if (req.rpc == QLatin1String("sp_execute")) {
            handle = req.params.isEmpty() ? -1 : req.params.at(0).value.toInt();
            // An unknown handle gives an empty statement, which then matches no table or parameter
            // use.
            req.statement = m_prepared.value(handle);
            req.ownParams = 1;
        } else if (req.rpc == QLatin1String("sp_cursoropen")) {
            req.statement = textAt(1);
            decl = textAt(5);
            req.ownParams = qMin(req.params.size() > 5 ? 6 : 5, int(req.params.size()));
        } else if (req.rpc == QLatin1String("sp_unprepare") || req.rpc == QLatin1String("sp_cursorclose")) {
            req.ownParams = int(req.params.size());
        } else {
            req.ownParams = 0;
        }
        req.ownParams = qMin(req.ownParams, int(req.params.size()));
        // The server types the values by the declaration the client sends; the wire type must fit it.
        if (!decl.isEmpty()) {
            const QStringList types = splitDeclarations(decl);
            for (int i = 0; i < types.size() && req.ownParams + i < req.params.size(); ++i)
                if (!types.at(i).isEmpty()) {
                    // the server prints the default scale of the time types
                    QString t = types.at(i);
                    if (t == QLatin1String("datetime2") || t == QLatin1String("time") || t == QLatin1String("datetimeoffset"))
                        t += QStringLiteral("(7)");
                    req.params[req.ownParams + i].declared = t;
                }
        }

        // Unprepare and cursor close get no answer and no refusals, but they are still recorded.
        const bool housekeeping = req.rpc == QLatin1String("sp_unprepare") || req.rpc == QLatin1String("sp_cursorclose");
        Answer a = housekeeping ? Answer::none() : m_ep.answer(req, m_db.get());
        req.faults += a.faults;
        if (!housekeeping)
            refusals(req, a);
        m_ep.record(req);

        const bool failed = a.errorNumber != 0;
        writeAnswer(w, a, kDoneInProc, true);
        // A successful prepare stores the statement under a new handle and returns it as a
        // RETURNVALUE for the first argument, sent as a four-byte int; a failed one allocates no
        // handle.
        if (req.rpc == QLatin1String("sp_prepexec") || req.rpc == QLatin1String("sp_prepare")) {
            if (!failed) {
                const int h = m_nextHandle++;
                m_prepared.insert(h, req.statement);
                w.u8(kReturnStatus);
                w.u32(0);
                w.u8(kReturnValue);
                w.u16(0);
                w.bVarchar(req.params.value(0).name);
                w.u8(0x01);
                w.u32(0);
                w.u16(0);
                w.u8(0x26);
                w.u8(4);
                w.u8(4);
                w.u32(quint32(h));
            }
        } else if (req.rpc == QLatin1String("sp_cursoropen") && !failed) {
            w.u8(kReturnStatus);
            w.u32(0);
            // @cursor, @scrollopt, @ccopt, @rowcount: a statement without a result set opens no cursor
            const int outs[] = {0, 2, 3, 4};
            const quint32 values[] = {0, quint32(req.params.value(2).value.toInt()), quint32(req.params.value(3).value.toInt()), 0};
            for (int k = 0; k < 4; ++k) {
                if (outs[k] >= req.params.size() || !req.params.at(outs[k]).output)
                    continue;
                w.u8(kReturnValue);
                w.u16(quint16(outs[k]));
                w.bVarchar(req.params.at(outs[k]).name);
                w.u8(0x01);
                w.u32(0);
                w.u16(0);
                w.u8(0x26);
                w.u8(4);
                w.u8(4);
                w.u32(values[k]);
            }
        } else if (!failed) {
            w.u8(kReturnStatus);
            w.u32(0);
        }
        if (req.rpc == QLatin1String("sp_unprepare") && !req.params.isEmpty())
            m_prepared.remove(req.params.at(0).value.toInt());
        // The more bit is set while unread calls remain in the message, so the last DONEPROC ends
        // the reply.
        writeDone(w, kDoneProc, quint16((failed ? kDoneError : 0) | (r.atEnd() ? 0 : kDoneMore)), 0xE0, 0);
    }
    send(w.b);
}

// Begins, commits or rolls back the connection's DatabaseSession transaction and reports the
// descriptor change through environment-change tokens, followed by a DONE.
void Session::transaction(const QByteArray &payload)
{
    Reader r(payload);
    skipAllHeaders(r);
    const quint16 type = r.u16();
    Request req;
    req.kind = Request::Transaction;
    req.connection = m_number;
    Writer w;
    Writer e;
    auto descriptor = [](Writer &x, quint64 d) {
        x.u8(8);
        x.u64(d);
    };
    if (type == 5) { // TM_BEGIN_XACT
        req.transaction = QStringLiteral("begin");
        if (m_db)
            m_db->begin();
        m_transaction = m_nextTransaction++;
        // Begin is type 8 with the new descriptor (length 8, then 8 bytes) and an empty old value.
        e.u8(8);
        descriptor(e, m_transaction);
        e.u8(0);
    } else if (type == 7 || type == 8) { // TM_COMMIT_XACT, TM_ROLLBACK_XACT
        req.transaction = type == 7 ? QStringLiteral("commit") : QStringLiteral("rollback");
        r.bVarchar(); // transaction name
        const bool beginNew = !r.atEnd() && (r.u8() & 0x01);
        if (m_db) {
            if (type == 7)
                m_db->commit();
            else
                m_db->rollback();
            if (beginNew)
                m_db->begin();
        }
        // Commit (9) and rollback (10) have an empty new value and the old descriptor.
        e.u8(type == 7 ? 9 : 10);
        e.u8(0);
        descriptor(e, m_transaction);
        m_transaction = 0;
        // When a new transaction is begun at once, the commit or rollback change is written first,
        // then e is refilled with a begin change for the next descriptor.
        if (beginNew) { // fBeginXact: the driver keeps a transaction open (autocommit off)
            m_transaction = m_nextTransaction++;
            w.u8(kEnvChange);
            w.u16(quint16(e.b.size()));
            w.raw(e.b);
            e.b.clear();
            e.u8(8);
            descriptor(e, m_transaction);
            e.u8(0);
        }
    } else {
        // Other requests are only recorded and acknowledged with a DONE.
        req.transaction = QStringLiteral("request %1").arg(type);
    }
    m_ep.record(req);
    if (!e.b.isEmpty()) {
        w.u8(kEnvChange);
        w.u16(quint16(e.b.size()));
        w.raw(e.b);
    }
    writeDone(w, kDone, 0, 0, 0);
    send(w.b);
}

// ---------------------------------------------------------------------------------------------

Endpoint::Endpoint() = default;

// Stops and joins every thread, so no session outlives the Endpoint it refers to.
Endpoint::~Endpoint() { stop(); }

bool Endpoint::start()
{
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    int one = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port; getsockname reads it back into m_port.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(m_listenFd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(m_listenFd, 16) != 0 ||
        ::getsockname(m_listenFd, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        ::close(m_listenFd);
        m_listenFd = -1;
        return false;
    }
    m_port = ntohs(addr.sin_port);
    m_stop.store(false);
    // m_stop is cleared before the thread starts, so the accept loop does not exit at once.
    m_acceptThread = std::thread([this] { acceptLoop(); });
    return true;
}

// Polls in 100 ms steps so stop() is noticed. Connections are numbered from 1, and each one gets
// TCP_NODELAY and its own thread. Descriptors are kept in m_fds so that stop() can close them.
void Endpoint::acceptLoop()
{
    while (!m_stop.load()) {
        pollfd p{m_listenFd, POLLIN, 0};
        const int pr = ::poll(&p, 1, 100);
        if (pr <= 0)
            continue;
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        const int number = m_accepted.fetch_add(1) + 1;
        std::lock_guard<std::mutex> lock(m_threadsMutex);
        m_fds.push_back(fd);
        m_threads.emplace_back([this, fd, number] { serve(fd, number); });
    }
}

void Endpoint::serve(int fd, int connection)
{
    Session s(*this, fd, connection);
    // The socket is only shut down here; stop() closes it later from m_fds.
    s.run();
    ::shutdown(fd, SHUT_RDWR);
}

// The accept thread is joined first so that no new sessions are added. The lists are swapped out
// under the lock and the sessions joined outside it. Sessions see m_stop within one 100 ms poll
// while reading.
void Endpoint::stop()
{
    m_stop.store(true);
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    std::vector<std::thread> threads;
    std::vector<int> fds;
    {
        std::lock_guard<std::mutex> lock(m_threadsMutex);
        threads.swap(m_threads);
        fds.swap(m_fds);
    }
    for (std::thread &t : threads)
        t.join();
    for (int fd : fds)
        ::close(fd);
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        m_listenFd = -1;
    }
}

QString Endpoint::error() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_error;
}

QString Endpoint::connectionString(const QString &database, const QString &user, const QString &password) const
{
    // Values are wrapped in single quotes with any quote doubled, so the password it's becomes
    // 'it''s'.
    auto quoted = [](QString v) -> QString { return QLatin1Char('\'') + v.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); };
    return QStringLiteral("Provider=SQLOLEDB.1;Password=%1;Persist Security Info=False;User ID=%2;Initial Catalog=%3;"
                          "Data Source='127.0.0.1,%4'")
        .arg(quoted(password), quoted(user), quoted(database))
        .arg(m_port);
}

void Endpoint::setHandler(Handler h)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_handler = std::move(h);
}

void Endpoint::setDatabase(std::shared_ptr<Database> db)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_db = std::move(db);
}

std::shared_ptr<Database> Endpoint::database() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Returned by shared pointer so that the caller can keep the database alive after this lock is
    // released.
    return m_db;
}

void Endpoint::setRules(const Rules &r)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rules = r;
}

Rules Endpoint::rules() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_rules;
}

namespace {

// The session set-up the driver and Qt's plugin send after the log-in, answered as the server does.
bool sessionSetUp(const Request &r)
{
    // Statements a driver sends while it sets up the connection; statements() leaves them out of
    // what tests see.
    return r.statement.startsWith(QLatin1String("sp_datatype_info"), Qt::CaseInsensitive) ||
           r.statement.startsWith(QLatin1String("SET QUOTED_IDENTIFIER"), Qt::CaseInsensitive);
}

} // namespace

// Answers sp_datatype_info with a fixed rowset and other set-up statements with nothing. Otherwise
// it calls the test handler outside the lock, so the handler may call back into the Endpoint; a
// passed answer goes to the DatabaseSession, and any exception becomes error 50000.
Answer Endpoint::answer(const Request &r, DatabaseSession *session)
{
    if (r.statement.startsWith(QLatin1String("sp_datatype_info"), Qt::CaseInsensitive)) {
        // The timestamp types (SQLGetTypeInfo(SQL_TIMESTAMP)); Qt's plugin takes its fraction digits from the
        // first row's COLUMN_SIZE: datetime, 23 = three digits.
        const QList<Column> cols = {{"TYPE_NAME", NVarChar},     {"DATA_TYPE", Int},        {"PRECISION", Int},
                                    {"LITERAL_PREFIX", NVarChar}, {"LITERAL_SUFFIX", NVarChar}, {"CREATE_PARAMS", NVarChar},
                                    {"NULLABLE", Int},           {"CASE_SENSITIVE", Int},   {"SEARCHABLE", Int},
                                    {"UNSIGNED_ATTRIBUTE", Int}, {"MONEY", Int},            {"AUTO_INCREMENT", Int},
                                    {"LOCAL_TYPE_NAME", NVarChar}, {"MINIMUM_SCALE", Int},  {"MAXIMUM_SCALE", Int},
                                    {"SQL_DATA_TYPE", Int},      {"SQL_DATETIME_SUB", Int}, {"NUM_PREC_RADIX", Int},
                                    {"INTERVAL_PRECISION", Int}, {"USERTYPE", Int}};
        // DATA_TYPE echoes the second space-separated word of the statement, for example the
        // number in "sp_datatype_info 93".
        const int type = r.statement.section(QLatin1Char(' '), 1, 1).toInt();
        return Answer::rowset(cols, {{QStringLiteral("datetime"), type, 23, QStringLiteral("'"), QStringLiteral("'"), QVariant(), 1, 0,
                                      3, QVariant(), 0, QVariant(), QStringLiteral("datetime"), 3, 3, 9, 3, QVariant(), QVariant(), 12},
                                     {QStringLiteral("smalldatetime"), type, 16, QStringLiteral("'"), QStringLiteral("'"), QVariant(), 1,
                                      0, 3, QVariant(), 0, QVariant(), QStringLiteral("smalldatetime"), 0, 0, 9, 3, QVariant(),
                                      QVariant(), 22}});
    }
    if (sessionSetUp(r))
        return Answer::none();
    Handler h;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        h = m_handler;
    }
    try {
        if (h) {
            const Answer a = h(r);
            // The handler's answer is used unless it passed and a session exists; with no session
            // even a passed answer is returned as is.
            if (!a.passed || !session)
                return a;
        }
        if (session)
            return session->run(r);
        return Answer::none();
    } catch (const std::exception &e) {
        // a failing handler must not leave the client waiting for an answer
        return Answer::error(50000, QStringLiteral("test handler failed: ") + QString::fromLocal8Bit(e.what()));
    }
}

void Endpoint::record(const Request &r)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.push_back(r);
}

QList<Request> Endpoint::requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Returns a copy, so callers may iterate while sessions keep recording.
    return QList<Request>(m_requests.begin(), m_requests.end());
}

// Keeps batches and RPC calls that carry statements, leaving out transactions, attentions,
// housekeeping RPCs and connection set-up.
QList<Request> Endpoint::statements() const
{
    QList<Request> out;
    for (const Request &r : requests()) {
        if ((r.kind == Request::Batch || (r.kind == Request::Rpc && r.rpc != QLatin1String("sp_unprepare") &&
                                          r.rpc != QLatin1String("sp_cursorclose"))) &&
            !sessionSetUp(r))
            out << r;
    }
    return out;
}

void Endpoint::clearRequests()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.clear();
}

QString Endpoint::lastLoginUser() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_user;
}

QString Endpoint::lastLoginPassword() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_password;
}

QString Endpoint::lastLoginDatabase() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_database;
}

} // namespace tds
