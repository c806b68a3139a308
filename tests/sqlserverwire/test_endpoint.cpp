// The TDS endpoint itself: the real client stack (Qt's ODBC plugin, unixODBC, FreeTDS at TDS 7.4)
// logs in to it and reads what it answers; it survives malformed input and stops promptly.
#include "TdsEndpoint.h"
#include "WireFixture.h"

#include "db/Connection.h"
#include "db/Sql.h"

#include <QElapsedTimer>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A raw TCP client for the malformed-input cases.
int rawConnect(quint16 port)
{
    // The socket connects to the loopback address, where every test here reaches the endpoint; -1
    // means the connect was refused, which the last check of the malformed-input test expects once
    // the endpoint has stopped.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    // A 2 s receive timeout makes a blocked recv return an error instead of waiting forever, which
    // is how closedByPeer tells a hung endpoint from one that closed.
    timeval tv{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return fd;
}

// Reads until the endpoint closes the connection (true) or 2 s pass (false).
bool closedByPeer(int fd)
{
    char buf[4096];
    // The loop allows at most 100 reads, so an endpoint that keeps sending without ever closing
    // also counts as not closed. Any reply that arrives before the close is read and thrown away.
    for (int i = 0; i < 100; ++i) {
        const ssize_t k = ::recv(fd, buf, sizeof buf, 0);
        // Zero bytes is the orderly close that the malformed-input and stop checks wait for.
        if (k == 0)
            return true;
        // An error, the receive timeout included, counts as not closed.
        if (k < 0)
            return false;
    }
    return false;
}

} // namespace

TEST(TdsEndpoint, LogsInTheRealStackAndSeesItsSettings)
{
    tds::Endpoint ep;
    // Each test starts its own endpoint, and start() reports why it failed through error().
    ASSERT_TRUE(ep.start()) << ep.error().toStdString();
    db::Connection c;
    // a password the connection string has to quote
    c.open(ep.connectionString(QStringLiteral("物业库"), QStringLiteral("ops"), QStringLiteral("p;w'd")));
    // The log-in fields checked next must arrive exactly as passed in. The semicolon and quote in
    // the password must survive the connection string's quoting, and the Chinese database name
    // must survive its encoding.
    EXPECT_TRUE(c.isOpen());
    // One open is one completed log-in.
    EXPECT_EQ(ep.loginsCompleted(), 1);
    EXPECT_EQ(ep.lastLoginUser(), QStringLiteral("ops"));
    EXPECT_EQ(ep.lastLoginPassword(), QStringLiteral("p;w'd"));
    EXPECT_EQ(ep.lastLoginDatabase(), QStringLiteral("物业库"));
    EXPECT_EQ(c.backend(), db::Backend::SqlServer);
}

TEST(TdsEndpoint, AnswersTypedResultSetsTheClientReadsBack)
{
    tds::Endpoint ep;
    ASSERT_TRUE(ep.start());
    // (a longer Chinese text is the database layer's reading; the wire is the same for it)
    const QString long4000 = wire::makeText(QStringLiteral("a"), 4000);
    // Both times carry milliseconds that datetime's 1/300 s steps can show (.003 and .007), and
    // the first falls on a leap day, so both must come back unchanged.
    const QDateTime t003(QDate(2024, 2, 29), QTime(23, 59, 58, 3));
    const QDateTime t007(QDate(1999, 12, 31), QTime(0, 0, 0, 7));
    // Only statements starting with Select get the rowset; everything else is answered with a
    // count of 0.
    ep.setHandler([&](const tds::Request &r) {
        if (!r.statement.startsWith(QLatin1String("Select")))
            return tds::Answer::count(0);
        // The first row holds one value per column type. 9007199254740993 is 2^53 + 1, which a
        // double cannot hold, so reading it back proves the bigint did not pass through a double.
        // The second row leaves every column except s and d NULL.
        return tds::Answer::rowset({{"i", tds::Int}, {"b", tds::BigInt}, {"f", tds::Float}, {"s", tds::NVarChar},
                                    {"d", tds::DateTime}, {"day", tds::Date}, {"m", tds::Money}, {"x", tds::Bit}},
                                   {{-7, Q_INT64_C(9007199254740993), 0.1, QStringLiteral("Joe's咖啡馆 𠮷😀 ñé"), t003,
                                     QDate(2023, 1, 31), 41918.76, true},
                                    {QVariant(), QVariant(), QVariant(), long4000, t007, QVariant(), QVariant(), QVariant()}});
    });
    db::Connection c;
    c.open(ep.connectionString());
    db::Query q(c, QStringLiteral("Select i, b, f, s, d, day, m, x From t"));
    // size() counts both rows of the rowset answer.
    ASSERT_EQ(q.size(), 2);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), -7);
    EXPECT_EQ(q.value(1).toLongLong(), Q_INT64_C(9007199254740993));
    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 0.1);
    EXPECT_EQ(q.text(3), QStringLiteral("Joe's咖啡馆 𠮷😀 ñé"));
    EXPECT_EQ(db::toDateTime(q.value(4)), t003);
    EXPECT_EQ(db::toDate(q.value(5)), QDate(2023, 1, 31));
    EXPECT_DOUBLE_EQ(q.value(6).toDouble(), 41918.76);
    EXPECT_TRUE(q.value(7).toBool());
    ASSERT_TRUE(q.next());
    // The NULL columns of the second row must read as NULL, not as 0, false or an empty value.
    for (int i : {0, 1, 2, 5, 6, 7})
        EXPECT_TRUE(q.value(i).isNull()) << i;
    // 4,000 units is the longest nvarchar below (max), and all of it must arrive.
    EXPECT_EQ(q.text(3), long4000);
    EXPECT_EQ(db::toDateTime(q.value(4)), t007);
}

TEST(TdsEndpoint, RecordsStatementsAndAnswersErrorsAsTheServerDoes)
{
    tds::Endpoint ep;
    ASSERT_TRUE(ep.start());
    // Any statement that mentions dup is answered with a server error token; every other statement
    // reports 3 rows written.
    ep.setHandler([](const tds::Request &r) {
        if (r.statement.contains(QLatin1String("dup")))
            return tds::Answer::error(2627, QStringLiteral("Violation of PRIMARY KEY constraint 'PK_t'."), 1, 14);
        return tds::Answer::written(3);
    });
    db::Connection c;
    c.open(ep.connectionString());
    // Clearing after the open leaves only this test's two statements in statements().
    ep.clearRequests();
    // db::execute returns the count from the written answer.
    EXPECT_EQ(db::execute(c, QStringLiteral("Delete From t Where a = ?"), {42}), 3);
    try {
        db::execute(c, QStringLiteral("Insert Into dup (a) Values (?)"), {1});
        FAIL() << "the error token was not reported";
    } catch (const db::DbError &e) {
        // The server's error message must reach the DbError description.
        EXPECT_TRUE(e.description().contains(QLatin1String("PK_t"))) << e.description().toStdString();
    }
    const QList<tds::Request> st = ep.statements();
    ASSERT_EQ(st.size(), 2);
    // The statement reaches the server with @P1 in place of ? and a Select of @@RowCount appended,
    // and 42 arrives as its only bound value.
    EXPECT_EQ(st.at(0).statement, QStringLiteral("Delete From t Where a = @P1; Select @@RowCount As RowsTouched"));
    ASSERT_EQ(st.at(0).values().size(), 1);
    EXPECT_EQ(st.at(0).values().at(0).value.toLongLong(), 42);
    // A statement that breaks none of the endpoint's rules carries no faults.
    EXPECT_TRUE(st.at(0).faults.isEmpty());
}

TEST(TdsEndpoint, RecordsTransactionRequests)
{
    tds::Endpoint ep;
    ASSERT_TRUE(ep.start());
    // Every statement gets a count of 1, so only the transaction requests matter here.
    ep.setHandler([](const tds::Request &) { return tds::Answer::count(1); });
    db::Connection c;
    c.open(ep.connectionString());
    ep.clearRequests();
    // The QSqlDatabase transaction calls drive the driver's transaction requests directly.
    QSqlDatabase d = c.database();
    ASSERT_TRUE(d.transaction());
    QSqlQuery q(d);
    ASSERT_TRUE(q.exec(QStringLiteral("Update t Set a = 1")));
    ASSERT_TRUE(d.commit());
    ASSERT_TRUE(d.transaction());
    ASSERT_TRUE(d.rollback());
    // The six names trace as follows. transaction() sends begin. commit() sends commit and starts
    // a new transaction, which the first rollback ends when autocommit returns. The second
    // transaction() sends begin, rollback() is the fifth, and leaving autocommit-off mode sends
    // the sixth.
    QStringList seen;
    for (const tds::Request &r : ep.requests())
        if (r.kind == tds::Request::Transaction)
            seen << r.transaction;
    // with autocommit off the driver commits with "begin a new one" and rolls that back when autocommit returns
    EXPECT_EQ(seen, (QStringList{"begin", "commit", "rollback", "begin", "rollback", "rollback"}));
}

TEST(TdsEndpoint, DecodesEveryParameterTypeTheDriverSends)
{
    tds::Endpoint ep;
    ASSERT_TRUE(ep.start());
    ep.setHandler([](const tds::Request &) { return tds::Answer::count(1); });
    db::Connection c;
    c.open(ep.connectionString());
    ep.clearRequests();
    QSqlQuery q(c.database());
    // Binding goes straight through QSqlQuery, so each recorded declared type is the one Qt's ODBC
    // plugin chose for that QVariant type.
    q.setForwardOnly(true);
    ASSERT_TRUE(q.prepare(QStringLiteral("Insert Into t (a, b, c, d, e, f, g) Values (?, ?, ?, ?, ?, ?, ?)")));
    q.addBindValue(12345);
    q.addBindValue(Q_INT64_C(-9000000000));
    q.addBindValue(2.5);
    q.addBindValue(QDate(2024, 2, 29));
    q.addBindValue(QDateTime(QDate(2024, 3, 1), QTime(8, 9, 10, 123)));
    q.addBindValue(true);
    // The bytes include 0xff, so any conversion through text or a signed character would show up
    // in the comparison.
    q.addBindValue(QByteArray("\x01\x02\xff", 3));
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    const QList<tds::Request> st = ep.statements();
    ASSERT_EQ(st.size(), 1);
    // values() holds the seven values bound here, in the order they were bound.
    const QList<tds::Param> v = st.at(0).values();
    ASSERT_EQ(v.size(), 7);
    EXPECT_EQ(v.at(0).declared, QStringLiteral("int"));
    EXPECT_EQ(v.at(0).value.toLongLong(), 12345);
    EXPECT_EQ(v.at(1).declared, QStringLiteral("bigint"));
    EXPECT_EQ(v.at(1).value.toLongLong(), Q_INT64_C(-9000000000));
    EXPECT_EQ(v.at(2).declared, QStringLiteral("float"));
    EXPECT_EQ(v.at(2).value.toDouble(), 2.5);
    EXPECT_EQ(v.at(3).declared, QStringLiteral("date"));
    EXPECT_EQ(v.at(3).value.toDate(), QDate(2024, 2, 29));
    // The type name carries a precision in parentheses, so only its start is compared.
    EXPECT_TRUE(v.at(4).declared.startsWith(QLatin1String("datetime2"))) << v.at(4).declared.toStdString();
    // the fraction digits Qt's plugin learnt at the log-in (datetime: 3)
    EXPECT_EQ(v.at(4).text, QStringLiteral("2024-03-01 08:09:10.1230000"));
    EXPECT_EQ(v.at(5).declared, QStringLiteral("bit"));
    EXPECT_TRUE(v.at(5).value.toBool());
    // The varbinary length in parentheses depends on the value, so only the prefix is compared.
    EXPECT_TRUE(v.at(6).declared.startsWith(QLatin1String("varbinary"))) << v.at(6).declared.toStdString();
    EXPECT_EQ(v.at(6).value.toByteArray(), QByteArray("\x01\x02\xff", 3));
}

TEST(TdsEndpoint, TheLoginAsksTheServersDatetimePrecision)
{
    // Qt's plugin asks SQLGetTypeInfo(SQL_TIMESTAMP) at the log-in, and FreeTDS turns it into
    // sp_datatype_info_100. If libodbc sits in the program's global symbol scope, FreeTDS's own
    // SQLGetTypeInfoW reaches the driver manager's SQLGetTypeInfo instead and the request never
    // arrives (SQL_INVALID_HANDLE): a sign that driver calls are interposed.
    tds::Endpoint ep;
    ASSERT_TRUE(ep.start());
    db::Connection c;
    c.open(ep.connectionString());
    bool asked = false;
    // clearRequests is never called and the question is asked during open, so every request since
    // start() is searched.
    for (const tds::Request &r : ep.requests())
        asked = asked || r.statement.startsWith(QLatin1String("sp_datatype_info"));
    EXPECT_TRUE(asked);
}

TEST(TdsEndpoint, DeclaredTypeNamesAreTheServers)
{
    // The last two arguments are used here only for datetime2 (7) and decimal (19, 4). For
    // nvarchar the length of 8000 is halved to 4000 and 0xFFFF gives (max). varchar and varbinary
    // keep the length as given (6, 1).
    EXPECT_EQ(tds::declaredType(0xE7, 8000, 0, 0), QStringLiteral("nvarchar(4000)"));
    EXPECT_EQ(tds::declaredType(0xE7, 0xFFFF, 0, 0), QStringLiteral("nvarchar(max)"));
    EXPECT_EQ(tds::declaredType(0xA7, 6, 0, 0), QStringLiteral("varchar(6)"));
    EXPECT_EQ(tds::declaredType(0xA5, 1, 0, 0), QStringLiteral("varbinary(1)"));
    EXPECT_EQ(tds::declaredType(0x2A, 0, 0, 7), QStringLiteral("datetime2(7)"));
    // The same first argument gives float or real depending on the length, 8 or 4.
    EXPECT_EQ(tds::declaredType(0x6D, 8, 0, 0), QStringLiteral("float"));
    EXPECT_EQ(tds::declaredType(0x6D, 4, 0, 0), QStringLiteral("real"));
    EXPECT_EQ(tds::declaredType(0x6A, 17, 19, 4), QStringLiteral("decimal(19,4)"));
    EXPECT_EQ(tds::declaredType(0x6E, 8, 0, 0), QStringLiteral("money"));
    EXPECT_EQ(tds::declaredType(0x6F, 8, 0, 0), QStringLiteral("datetime"));
    EXPECT_EQ(tds::declaredType(0x26, 8, 0, 0), QStringLiteral("bigint"));
    EXPECT_EQ(tds::declaredType(0x63, 0, 0, 0), QStringLiteral("ntext"));
}

TEST(TdsEndpoint, SurvivesMalformedInputAndStopsPromptly)
{
    tds::Endpoint ep;
    ASSERT_TRUE(ep.start());
    struct Case {
        const char *what;
        QByteArray bytes;
    };
    // Each case goes out on its own connection. It must end with the endpoint closing that
    // connection, not with a hang or a crash.
    const QList<Case> cases = {
        {"packet length below the header", QByteArray::fromHex("1201000400000100")},
        {"not a TDS packet", QByteArray("GET / HTTP/1.0\r\n\r\n")},
        {"LOGIN7 shorter than its fixed part", QByteArray::fromHex("1001000c00000100") + QByteArray::fromHex("0c000000")},
        {"prelogin option pointing outside", QByteArray::fromHex("1201000e00000100") + QByteArray::fromHex("00ff0000ffff")},
        {"SQL batch before the log-in", QByteArray::fromHex("0101000c00000100") + QByteArray::fromHex("41004200")},
    };
    for (const Case &k : cases) {
        const int fd = rawConnect(ep.port());
        ASSERT_GE(fd, 0);
        // MSG_NOSIGNAL stops a peer that has already closed from raising SIGPIPE in the test
        // process. The whole buffer must go out in one send.
        ASSERT_EQ(::send(fd, k.bytes.constData(), size_t(k.bytes.size()), MSG_NOSIGNAL), k.bytes.size());
        EXPECT_TRUE(closedByPeer(fd)) << k.what;
        ::close(fd);
    }
    // a packet that claims more than arrives: the endpoint waits, and stop() still ends it
    const int idle = rawConnect(ep.port());
    ASSERT_GE(idle, 0);
    const QByteArray partial = QByteArray::fromHex("12010100000001000000");
    ASSERT_EQ(::send(idle, partial.constData(), size_t(partial.size()), MSG_NOSIGNAL), partial.size());

    // still serves a real client after all of that, and a second one at the same time
    db::Connection c1, c2;
    c1.open(ep.connectionString());
    c2.open(ep.connectionString());
    // Only the two real log-ins count; none of the malformed connections completed one.
    EXPECT_EQ(ep.loginsCompleted(), 2);

    QElapsedTimer t;
    t.start();
    // stop() must also end the idle connection, and well within the 2 s that a stuck read would
    // take.
    ep.stop();
    EXPECT_LT(t.elapsed(), 2000);
    // The idle connection must see the close that stop() caused.
    EXPECT_TRUE(closedByPeer(idle));
    ::close(idle);
    // a stopped endpoint refuses new connections
    EXPECT_LT(rawConnect(ep.port()), 0);
}

TEST(TdsEndpoint, DecodesLongValuesSentInChunks)
{
    tds::Endpoint ep;
    ASSERT_TRUE(ep.start());
    ep.setHandler([](const tds::Request &) { return tds::Answer::count(1); });
    db::Connection c;
    c.open(ep.connectionString());
    // (max) values travel as partly length-prefixed chunks, and a message of many packets
    for (int n : {254, 255, 256, 4000, 9000, 70000}) {
        // The sizes straddle 255 and 8,000 and go far beyond one packet, and each size starts with
        // an empty request list.
        ep.clearRequests();
        // Repeating "ab" gives n UTF-16 units, so the text and the byte array are both n long.
        const QString text = wire::makeText(QStringLiteral("ab"), n);
        const QByteArray bytes(n, '\x5a');
        QSqlQuery q(c.database());
        q.setForwardOnly(true);
        ASSERT_TRUE(q.prepare(QStringLiteral("Update t Set a = ?, b = ? Where c = ?")));
        q.addBindValue(text);
        q.addBindValue(bytes);
        // A null QString binds a NULL, which must arrive flagged as NULL.
        q.addBindValue(QString());
        ASSERT_TRUE(q.exec()) << n;
        const QList<tds::Request> st = ep.statements();
        ASSERT_EQ(st.size(), 1) << n;
        const QList<tds::Param> v = st.at(0).values();
        ASSERT_EQ(v.size(), 3);
        EXPECT_EQ(v.at(0).value.toString(), text) << n << " " << v.at(0).declared.toStdString();
        EXPECT_EQ(v.at(1).value.toByteArray(), bytes) << n << " " << v.at(1).declared.toStdString();
        EXPECT_TRUE(v.at(2).isNull) << n;
        // Past 8,000 the text is declared varchar(max), the narrow type, not nvarchar.
        if (n > 8000) {
            EXPECT_EQ(v.at(0).declared, QStringLiteral("varchar(max)")) << n;
        }
    }
}

TEST(TdsEndpoint, AnswersAnAttentionWithItsAcknowledgement)
{
    tds::Endpoint ep;
    ASSERT_TRUE(ep.start());
    const int fd = rawConnect(ep.port());
    ASSERT_GE(fd, 0);
    // The attention packet is sent without any log-in first, and the endpoint must still
    // acknowledge it.
    const QByteArray attention = QByteArray::fromHex("0601000800000100");
    ASSERT_EQ(::send(fd, attention.constData(), size_t(attention.size()), MSG_NOSIGNAL), attention.size());
    // The reply is an 8-byte header plus a 13-byte DONE token, 21 bytes in all, matching the
    // length check below.
    unsigned char reply[8 + 13];
    int got = 0;
    // The loop reads until all 21 bytes are in, because TCP may deliver them in pieces. A close or
    // the 2 s timeout fails the test.
    while (got < int(sizeof reply)) {
        const ssize_t k = ::recv(fd, reply + got, sizeof reply - size_t(got), 0);
        ASSERT_GT(k, 0);
        got += int(k);
    }
    ::close(fd);
    EXPECT_EQ(reply[0], 0x04);                     // tabular result
    EXPECT_EQ(reply[1], 0x01);                     // end of message
    EXPECT_EQ((reply[2] << 8) | reply[3], 21);     // length, big-endian
    EXPECT_EQ(reply[8], 0xFD);                     // DONE
    // The DONE status is little-endian, unlike the header length.
    EXPECT_EQ(reply[9] | (reply[10] << 8), 0x20);  // DONE_ATTN
    // The attention is recorded as a request of its own kind.
    ASSERT_FALSE(ep.requests().isEmpty());
    EXPECT_EQ(ep.requests().last().kind, tds::Request::Attention);
}

TEST(TdsEndpoint, DropsAMessageThatNeverEnds)
{
    tds::Endpoint ep;
    ASSERT_TRUE(ep.start());
    const int fd = rawConnect(ep.port());
    ASSERT_GE(fd, 0);
    // SQL batch packets without "end of message", past the endpoint's limit for one message
    QByteArray packet(32767, 'A');
    packet[0] = 0x01;
    packet[1] = 0x00;
    packet[2] = char(0x7F);
    packet[3] = char(0xFF);
    // Each packet carries 32,767 - 8 bytes after its header, so this many packets put more than a
    // whole packet's worth past kMaxMessage.
    const int packets = tds::Endpoint::kMaxMessage / (32767 - 8) + 2;
    bool refused = false;
    // A failing send means the endpoint has already closed the connection, so sending stops there.
    for (int i = 0; i < packets && !refused; ++i)
        refused = ::send(fd, packet.constData(), size_t(packet.size()), MSG_NOSIGNAL) < 0;
    // Either way the endpoint must have dropped the connection.
    EXPECT_TRUE(refused || closedByPeer(fd));
    ::close(fd);
    // The unfinished message must never become a request.
    EXPECT_TRUE(ep.requests().isEmpty());
}
