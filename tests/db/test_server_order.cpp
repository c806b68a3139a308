// The server's Chinese collations put digits and Latin letters before Chinese and do not tell
// full-width letters, digits and signs from their half-width forms; the client's comparison, its
// C++ key and the embedded database agree with that.
#include "TestDb.h"

#include "db/Dialect.h"
#include "db/Sql.h"

#include <gtest/gtest.h>

using testing_support::TestDb;

namespace {
int sign(int v)
{
    return (v > 0) - (v < 0);
}
} // namespace

TEST(ServerOrder, PairsEqualOrNotAsTheServerFindsThem)
{
    const struct {
        const char *a, *b;
        bool equal;
    } pairs[] = {
        {"Ｇ1", "G1", true},                 // full-width letter
        {"ａｂｃ", "ABC", true},             // full-width and case at once
        {"１２３", "123", true},             // full-width digits
        {"Ｊｏｅ＇ｓ咖啡馆", "joe's咖啡馆", true},
        {"A－01", "a-01", true},             // full-width sign
        {"G1　", "g1", true},                // a trailing ideographic blank is a trailing blank
        {"G1　 ", "G1 　", true},
        {"　G1", "G1", false},               // a leading one is not
        {"１0", "10 ", true},
        {"Ｇ１", "Ｇ２", false},
        {"a", "á", false},                   // accents count
        {"张三", "張三", false},             // simplified and traditional differ
        {"B座", "Ｂ座", true},
    };
    for (const auto &p : pairs) {
        const QString a = QString::fromUtf8(p.a), b = QString::fromUtf8(p.b);
        SCOPED_TRACE(std::string(p.a) + " | " + p.b);
        EXPECT_EQ(db::compareServerText(a, b) == 0, p.equal);
        EXPECT_EQ(db::compareServerText(b, a) == 0, p.equal);
        EXPECT_EQ(db::serverTextKey(a) == db::serverTextKey(b), p.equal);
        EXPECT_EQ(sign(db::compareServerText(a, b)), -sign(db::compareServerText(b, a)));
    }
}

TEST(ServerOrder, DigitsAndLatinComeBeforeChinese)
{
    // in the server's order
    const QStringList ordered{QStringLiteral("1号楼"),   QStringLiteral("２号楼"), QStringLiteral("ABC公司"),
                              QStringLiteral("Ｂ座"),    QStringLiteral("Joe's咖啡馆"), QStringLiteral("zeta"),
                              QStringLiteral("阿强"),    QStringLiteral("北京银行"), QStringLiteral("李娜"),
                              QStringLiteral("张伟")};
    for (int i = 0; i < ordered.size(); ++i)
        for (int j = 0; j < ordered.size(); ++j) {
            SCOPED_TRACE(ordered.at(i).toStdString() + " | " + ordered.at(j).toStdString());
            EXPECT_EQ(sign(db::compareServerText(ordered.at(i), ordered.at(j))), sign(i - j));
        }
}

TEST(ServerOrder, EmbeddedDatabaseSortsAndGroupsTheSame)
{
    TestDb db;
    const QStringList customers{QStringLiteral("张伟"), QStringLiteral("Joe's咖啡馆"), QStringLiteral("阿强"),
                                QStringLiteral("ＪＯＥ'Ｓ咖啡馆"), QStringLiteral("3号商铺"), QStringLiteral("北京银行")};
    int n = 0;
    for (const QString &c : customers)
        db.exec(QStringLiteral("Insert Into 合同信息 (合同编号, 区域代号, 对方单位) Values (?, 'P1', ?)"),
                {QStringLiteral("C%1").arg(++n), c});
    const db::Query q(db::MainConnection(),
                      QStringLiteral("Select Min(对方单位), Count(*) From 合同信息 Group By 对方单位 Order By 对方单位"));
    QStringList keys;
    QList<int> counts;
    for (const QVariantList &r : q.rows()) {
        keys << db::serverTextKey(r.at(0).toString());
        counts << r.at(1).toInt();
    }
    EXPECT_EQ(keys, (QStringList{QStringLiteral("3号商铺"), QStringLiteral("joe's咖啡馆"), QStringLiteral("阿强"),
                                 QStringLiteral("北京银行"), QStringLiteral("张伟")}));
    EXPECT_EQ(counts, (QList<int>{1, 2, 1, 1, 1}));
    EXPECT_EQ(db::Query(db::MainConnection(), QStringLiteral("Select 合同编号 From 合同信息 Where 对方单位 = ?"),
                        {QStringLiteral("joe's咖啡馆  ")})
                  .size(),
              2);
}
