// The embedded database compares texts as the shared server does: letter case and trailing blanks
// do not count, Chinese sorts by pinyin; and the C++ key that matches texts agrees with it.
#include "TestDb.h"

#include "db/Dialect.h"
#include "db/Schema.h"
#include "db/Sql.h"

#include <QCollator>
#include <QLocale>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using testing_support::TestDb;

namespace {

int sign(int v)
{
    return (v > 0) - (v < 0);
}

QStringList column(const db::Query &q, int c = 0)
{
    QStringList out;
    for (const QVariantList &r : q.rows())
        out << r.at(c).toString();
    return out;
}

} // namespace

TEST(ServerCollation, EqualityIgnoresCaseAndTrailingBlanksOnly)
{
    const struct {
        const char *a, *b;
        bool equal;
    } cases[] = {
        {"G1", "g1  ", true},
        {"abc", "ABC", true},
        {"", "   ", true},
        {"张三", "张三 ", true},
        {"Ｇ1", "ｇ1", true},            // full-width letters have case too
        {" G1", "G1", false},            // leading blanks count
        {"G1\t", "G1", false},           // only blanks trail away
        {"张三", "张 三", false},
        {"HT-01", "HT_01", false},
        {"a", "á", false},
    };
    for (const auto &c : cases) {
        const QString a = QString::fromUtf8(c.a), b = QString::fromUtf8(c.b);
        SCOPED_TRACE(std::string(c.a) + " | " + c.b);
        EXPECT_EQ(db::compareServerText(a, b) == 0, c.equal);
        EXPECT_EQ(db::serverTextKey(a) == db::serverTextKey(b), c.equal);
        EXPECT_EQ(sign(db::compareServerText(a, b)), -sign(db::compareServerText(b, a)));
    }
}

// The table that orders printable ASCII without the collator gives the collator's own order.
TEST(ServerCollation, AsciiShortcutAgreesWithTheCollator)
{
    QCollator collator{QLocale(QLocale::Chinese, QLocale::China)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    auto reference = [&](const QString &a, const QString &b) {
        const QString ka = db::serverTextKey(a), kb = db::serverTextKey(b);
        const int c = collator.compare(ka, kb);
        return c != 0 ? sign(c) : sign(ka.compare(kb));
    };
    QRandomGenerator rng(20240601);
    const QString alphabet = QStringLiteral(" !\"#$%&'()*+,-./0123456789:;<=>?@ABCXYZ[\\]^_`abcxyz{|}~");
    auto randomText = [&] {
        QString s;
        const int n = int(rng.bounded(6));
        for (int i = 0; i < n; ++i)
            s += alphabet.at(int(rng.bounded(int(alphabet.size()))));
        return s;
    };
    int disagreements = 0;
    for (int i = 0; i < 20000; ++i) {
        const QString a = randomText(), b = rng.bounded(4) == 0 ? a.toUpper() + QStringLiteral(" ") : randomText();
        if (sign(db::compareServerText(a, b)) != reference(a, b) && ++disagreements <= 5)
            ADD_FAILURE() << "\"" << a.toStdString() << "\" vs \"" << b.toStdString() << "\"";
    }
    EXPECT_EQ(disagreements, 0);
}

// Texts beyond printable ASCII go through the collator's sort keys, kept per text: their order holds
// over more texts than are kept at once, with each text met again in turn.
TEST(ServerCollation, SortKeyOrderHoldsOverManyTexts)
{
    QRandomGenerator rng(20261213);
    const QString full = QStringLiteral("０１２３４５６７８９");
    auto spelled = [&](quint32 n, bool wide) -> QString {
        QString digits = QString::number(n);
        if (wide)
            for (QChar &c : digits)
                c = full.at(c.digitValue());
        return QStringLiteral("客户") + digits + (wide ? QStringLiteral("\u3000") : QString());
    };
    int wrong = 0;
    quint32 previous = 0;
    for (int i = 0; i < 150000; ++i) {
        const quint32 a = rng.bounded(100000000u), b = rng.bounded(4) == 0 ? a : (i % 3 == 0 ? previous : rng.bounded(100000000u));
        previous = a;
        const QString ta = spelled(a, i % 5 == 0), tb = spelled(b, i % 7 == 0);
        // digits before their longer spellings, one by one
        const int expected = sign(QString::number(a).compare(QString::number(b)));
        if ((sign(db::compareServerText(ta, tb)) != expected || sign(db::compareServerText(tb, ta)) != -expected) &&
            ++wrong <= 5)
            ADD_FAILURE() << ta.toStdString() << " vs " << tb.toStdString();
    }
    EXPECT_EQ(wrong, 0);
}

// The counts the benchmarks report: every comparison, and those that needed the sort keys.
TEST(ServerCollation, CountsComparisonsAndSortKeyComparisons)
{
    const struct {
        const char *a, *b;
        quint64 sortKey;
    } cases[] = {
        {"HT001-0001", "HT001-0002", 0},
        {"x1 ", "X1", 0},
        {"张三", "张三  ", 0},   // the same bytes before the blanks
        {"张三", "李四", 1},
        {"A1", "Ａ1", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " | " + c.b);
        const db::CollationCounts before = db::collationCounts();
        db::compareServerText(QString::fromUtf8(c.a), QString::fromUtf8(c.b));
        const db::CollationCounts after = db::collationCounts();
        EXPECT_EQ(after.comparisons - before.comparisons, 1u);
        EXPECT_EQ(after.sortKeyComparisons - before.sortKeyComparisons, c.sortKey);
    }
}

struct CollatedDb : ::testing::Test {
    TestDb db;
    void SetUp() override
    {
        for (const char *no : {"G1", "g1  ", "G2", "b", "A", "张伟", "李娜", "阿强", "Z9"})
            db.exec(QStringLiteral("Insert Into 合同信息 (合同编号, 区域代号, 对方单位) Values (?, ?, ?)"),
                    {QString(QString::fromUtf8(no) + QStringLiteral("#")), QString::fromUtf8(no), QString::fromUtf8(no)});
    }
};

TEST_F(CollatedDb, EqualityInGroupingAndDistinctFollowTheServer)
{
    auto &c = db::MainConnection();
    EXPECT_EQ(db::Query(c, QStringLiteral("Select 合同编号 From 合同信息 Where 区域代号 = ?"), {QStringLiteral("g1")}).size(), 2);
    EXPECT_EQ(db::Query(c, QStringLiteral("Select 合同编号 From 合同信息 Where 区域代号 In (?, ?)"),
                        {QStringLiteral("G1 "), QStringLiteral("a")})
                  .size(),
              3);
    const db::Query groups(c, QStringLiteral("Select 区域代号, Count(*) From 合同信息 Group By 区域代号 Having Count(*) > 1"));
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(db::serverTextKey(groups.rows().first().at(0).toString()), QStringLiteral("g1"));
    EXPECT_EQ(db::Query(c, QStringLiteral("Select Distinct 对方单位 From 合同信息"), {}).size(), 8);
    // a join compares under the collation whichever side comes first
    EXPECT_EQ(db::scalar(c, QStringLiteral("Select Count(*) From 合同信息 a Inner Join 合同信息 b On b.区域代号 = a.对方单位"))
                  .toInt(),
              9 + 2);
    // T-SQL's "Collate Database_Default" gives an expression the same rules
    EXPECT_EQ(db::Query(c, QStringLiteral("Select Distinct Coalesce(对方单位, '') Collate Database_Default From 合同信息"))
                  .size(),
              8);
}

TEST_F(CollatedDb, OrderIsCaseBlindWithChineseByPinyin)
{
    const QStringList order = column(db::Query(
        db::MainConnection(),
        QStringLiteral("Select 区域代号 From 合同信息 Where 区域代号 Not In ('G1') Order By 区域代号")));
    // 阿 (a) 李 (li) 张 (zhang) by pinyin; ASCII case-blind: A, b, G2, Z9
    const QStringList expected{QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("G2"), QStringLiteral("Z9")};
    EXPECT_EQ(order.mid(order.indexOf(QStringLiteral("A")), 4), expected);
    const QStringList chinese{QStringLiteral("阿强"), QStringLiteral("李娜"), QStringLiteral("张伟")};
    EXPECT_EQ(order.mid(order.indexOf(QStringLiteral("阿强")), 3), chinese);
}

TEST(ServerCollation, TextColumnsDeclareItAndDatesDoNot)
{
    const QStringList statements = db::embeddedSchemaStatements();
    auto tableOf = [&](const QString &name) {
        for (const QString &s : statements)
            if (s.startsWith(QStringLiteral("CREATE TABLE ") + name + QStringLiteral(" (")))
                return s;
        return QString();
    };
    const QString contracts = tableOf(QStringLiteral("合同信息"));
    EXPECT_TRUE(contracts.contains(QStringLiteral("区域代号 TEXT COLLATE DATABASE_DEFAULT")));
    EXPECT_TRUE(contracts.contains(QStringLiteral("合同编号 TEXT COLLATE DATABASE_DEFAULT PRIMARY KEY")));
    EXPECT_TRUE(contracts.contains(QStringLiteral("起租日期 TEXT,")));
    EXPECT_TRUE(tableOf(QStringLiteral("WYZJ")).contains(QStringLiteral("ZJ_SKRQ TEXT)")));
    EXPECT_TRUE(tableOf(QStringLiteral("员工档案")).contains(QStringLiteral("帐号密码 TEXT COLLATE DATABASE_DEFAULT")));
}
