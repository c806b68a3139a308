// The project editor's 保存 as the operator presses it, on a connection to the TDS endpoint: the
// save that failed on the server with "206 Command3d20_Click" (a blank 结帐差额基数 and the always
// NULL 终止日期) and "334 Command3d20_Click" (a new project, a trigger on 设置管理处) goes through,
// and the second save of the same project matches the audit time it read (.003).
#include "ScriptedDialogs.h"
#include "TdsEndpoint.h"
#include "WireFixture.h"

#include "db/Connection.h"
#include "db/Sql.h"
#include "editors/ProjectEditor.h"
#include "login/LoginState.h"
#include "ui/Messages.h"

#include "ui/FlexGrid.h"

#include <QComboBox>
#include <QTest>
#include <QPushButton>

#include <gtest/gtest.h>

#include <iostream>
#include <memory>

namespace {

// The audit stamp has 3 milliseconds. It is returned as the project row's Updatedate and is also
// listed in rules.storedDatetimes, so the second save compares against a value with a non-zero
// millisecond part.
const QDateTime kStamp003(QDate(2024, 7, 1), QTime(9, 30, 15, 3));

// Returns one row in the order of cols, 27 columns. Only the indices set below get values. For
// example, index 13 (终止日期) and 16 (结帐差额基数) stay null, while 14 (办公地址) holds a character outside
// the Basic Multilingual Plane.
tds::Answer projectRow(const QString &name, const QDateTime &stamp)
{
    const QList<tds::Column> cols = {
        {"GYD_ID", tds::Int},          {"GYD_DH", tds::NVarChar},        {"GYD_Name", tds::NVarChar},   {"GYD_Name_eng", tds::NVarChar},
        {"GYD_fzrName", tds::NVarChar}, {"GYD_tel", tds::NVarChar},      {"GYD_wxtel", tds::NVarChar},  {"对应部门代号", tds::NVarChar},
        {"传真", tds::NVarChar},        {"联系电话1", tds::NVarChar},      {"联系电话2", tds::NVarChar},   {"管理处基本情况", tds::NVarChar},
        {"开始日期", tds::DateTime},    {"终止日期", tds::Date},           {"办公地址", tds::NVarChar},    {"办公地址_eng", tds::NVarChar},
        {"结帐差额基数", tds::Float},   {"单位名称", tds::NVarChar},       {"开户银行", tds::NVarChar},    {"银行账号", tds::NVarChar},
        {"不动产地址", tds::NVarChar},  {"不动产详细地址", tds::NVarChar}, {"运营状态", tds::NVarChar},   {"商用物业", tds::Int},
        {"接口调用", tds::Int},         {"czydh", tds::NVarChar},          {"Updatedate", tds::DateTime}};
    // The row is sized to cols first so that the index assignments below stay in range.
    QVariantList row;
    for (int i = 0; i < cols.size(); ++i)
        row << QVariant();
    row[0] = 31;
    row[1] = QStringLiteral("P9");
    row[2] = name;
    row[3] = QStringLiteral("Ivy Court");
    row[4] = QStringLiteral("Muñoz");
    row[7] = QStringLiteral("D01");
    row[12] = QDateTime(QDate(2020, 1, 2), QTime(0, 0));
    row[14] = QStringLiteral("深圳𠮷路1号");
    row[22] = QStringLiteral("在管");
    row[23] = 1;
    row[24] = 0;
    // Index 26 is Updatedate, the value the second save in EditSavesTwiceWithTheTextsAsTyped is
    // expected to match.
    row[26] = stamp;
    return tds::Answer::rowset(cols, {row});
}

// Answers by statement text. The insert check comes first, so an insert batch is never answered
// with the project row. Inserts get ID 31, preceded by a row count of 1 unless the batch contains
// NoCount On. Selects of 设置管理处 get the project row, any Update reports one row written, and
// everything else gets no result.
tds::Answer answer(const tds::Request &r)
{
    if (r.statement.contains(QStringLiteral("Insert Into 设置管理处")))
        return r.statement.contains(QLatin1String("NoCount On"), Qt::CaseInsensitive)
                   ? tds::Answer::rowset({{"ID", tds::BigInt}}, {{31}})
                   : tds::Answer::count(1).then(tds::Answer::rowset({{"ID", tds::BigInt}}, {{31}}));
    // The select needs one of two filters, an open project (终止日期 is null) or a single GYD_ID, and
    // only then answers with the project row.
    if (r.statement.contains(QStringLiteral("From 设置管理处")) &&
        (r.statement.contains(QStringLiteral("终止日期 is null")) || r.statement.contains(QLatin1String("GYD_ID = "))))
        return projectRow(QStringLiteral("阳光花园"), kStamp003);
    // The prefix test is case-insensitive and not tied to a table, so an Update of any table gets
    // one row written.
    if (r.statement.startsWith(QLatin1String("Update"), Qt::CaseInsensitive))
        return tds::Answer::written(1);
    return tds::Answer::none();
}

class ProjectEditorOnTheWire : public ::testing::Test {
protected:
    // The endpoint is started and given its rules and handler before the main connection opens.
    // clearRequests then drops the connection's set-up, while the editor is created afterwards, so
    // its loading queries are recorded.
    void SetUp() override
    {
        ASSERT_TRUE(ep.start());
        tds::Rules rules = tds::Rules::all();
        rules.anyVarbinary = true;
        rules.columnTypes = {{"设置管理处.管理处基本情况", "ntext"}, {"设置管理处.开始日期", "datetime"},
                             {"设置管理处.终止日期", "date"},        {"设置管理处.结帐差额基数", "float"},
                             {"设置管理处.updatedate", "datetime"}};
        rules.triggerTables = {"设置管理处"};
        // Both datetimes projectRow returns are listed: the audit stamp and the 开始日期 value.
        rules.storedDatetimes = {kStamp003, QDateTime(QDate(2020, 1, 2), QTime(0, 0))};
        ep.setRules(rules);
        ep.setHandler(answer);
        // The login state is cleared before the employee is set, so nothing from an earlier test
        // carries over.
        login::loginState().clear();
        login::loginState().EmployeeNo = QStringLiteral("E01");
        login::loginState().EmployeeName = QStringLiteral("Zoë 张");
        db::ConnectionString() = ep.connectionString();
        ASSERT_TRUE(db::OpenMainConnection());
        ep.clearRequests();
        w = std::make_unique<editors::ProjectEditor>();
    }

    void TearDown() override
    {
        // For every recorded statement, prints its rpc, the first 200 characters and its faults,
        // one per indented line.
        if (HasFailure() || qEnvironmentVariableIsSet("OPS_WIRE_DUMP"))
            for (const tds::Request &r : ep.statements())
                std::cerr << r.rpc.toStdString() << ": " << r.statement.left(200).toStdString() << "\n  "
                          << r.faults.join(QStringLiteral("\n  ")).toStdString() << "\n";
        w.reset();
        db::MainConnection().close();
        ep.stop();
    }

    // An Update must begin the statement, while an Insert may appear anywhere in the batch, for
    // example after a leading Set NoCount On.
    QList<tds::Request> updates() const
    {
        QList<tds::Request> out;
        for (const tds::Request &r : ep.statements())
            if (r.statement.startsWith(QStringLiteral("Update 设置管理处")) || r.statement.contains(QStringLiteral("Insert Into 设置管理处")))
                out << r;
        return out;
    }

    // Fails for each statement with endpoint faults, and for each parameter declared as varchar or
    // varbinary. The prefix test covers sizes such as varchar(50), and nvarchar does not match.
    void expectNoRefusal()
    {
        for (const tds::Request &r : ep.statements()) {
            EXPECT_TRUE(r.faults.isEmpty()) << r.statement.toStdString() << "\n  " << r.faults.join(QStringLiteral("\n  ")).toStdString();
            for (const tds::Param &p : r.values())
                EXPECT_FALSE(p.declared.startsWith(QLatin1String("varchar")) || p.declared.startsWith(QLatin1String("varbinary")))
                    << p.declared.toStdString() << " in " << r.statement.toStdString();
        }
    }

    tds::Endpoint ep;
    testing_support::ScriptedDialogs dialogs;
    std::unique_ptr<editors::ProjectEditor> w;
};

} // namespace

TEST_F(ProjectEditorOnTheWire, EditSavesTwiceWithTheTextsAsTyped)
{
    QPushButton *save = w->findChild<QPushButton *>(QStringLiteral("Command3D20"));
    ASSERT_NE(save, nullptr);
    ui::FlexGrid *grid = w->findChild<ui::FlexGrid *>(QStringLiteral("Grid6"));
    ASSERT_NE(grid, nullptr);
    // Clicking row 1, column 2 of Grid6 loads the project that answer() returns.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->cellRect(1, 2).center());
    ASSERT_EQ(w->fieldText(1), QStringLiteral("阳光花园")); // the project is shown
    // The name holds ñ, é, a CJK character and an emoji beyond the Basic Multilingual Plane, so it
    // only round-trips if sent as Unicode.
    const QString name = QStringLiteral("Muñoz 𠮷野家 😀 café");
    w->setFieldText(1, name);
    w->setFieldText(13, QString()); // 结帐差额基数 blank
    // One true is queued for the question the save asks before it writes.
    dialogs.answers << true;
    save->click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("管理项目保存成功！"));
    // Exactly one write of 设置管理处 per save; its second parameter carries the name.
    ASSERT_EQ(updates().size(), 1);
    const QList<tds::Param> v = updates().at(0).values();
    ASSERT_GE(v.size(), 2);
    EXPECT_EQ(v.at(1).value.toString(), name);
    EXPECT_TRUE(v.at(1).declared.startsWith(QLatin1String("nvarchar"))) << v.at(1).declared.toStdString();
    expectNoRefusal();

    // a second save of the same project: the audit time it read back (.003) still matches
    ep.clearRequests();
    dialogs.clear();
    w->setFieldText(5, QStringLiteral("7777"));
    dialogs.answers << true;
    save->click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("管理项目保存成功！"));
    expectNoRefusal();
}

TEST_F(ProjectEditorOnTheWire, NewProjectIsSavedOnATableWithATrigger)
{
    QPushButton *add = w->findChild<QPushButton *>(QStringLiteral("Command1"));
    QPushButton *save = w->findChild<QPushButton *>(QStringLiteral("Command3D20"));
    ASSERT_NE(add, nullptr);
    ASSERT_NE(save, nullptr);
    add->click();
    w->setFieldText(0, QStringLiteral("P10"));
    w->setFieldText(1, QStringLiteral("紫荆 Ñandú"));
    w->setFieldText(2, QStringLiteral("地址"));
    w->setFieldText(3, QStringLiteral("王五"));
    w->setFieldText(6, QStringLiteral("D01 一部"));
    w->findChild<QComboBox *>(QStringLiteral("Combo1"))->setCurrentIndex(1);
    dialogs.answers << true;
    save->click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("管理项目保存成功！")) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(updates().size(), 1);
    // All parameters are searched for the exact name rather than one position, so the test does
    // not depend on the insert's column order.
    bool carried = false;
    for (const tds::Param &p : updates().at(0).values())
        carried = carried || p.value.toString() == QStringLiteral("紫荆 Ñandú");
    EXPECT_TRUE(carried);
    expectNoRefusal();
}

TEST_F(ProjectEditorOnTheWire, EveryConnectionWaitsForALockOnlySoLongAndATimeOutSaysWhy)
{
    // a connection's set-up: the lock time-out, as a batch of its own before any statement
    ep.clearRequests();
    db::ReopenMainConnection();
    QStringList setUp;
    // requests() is scanned rather than statements(). Exactly one request may mention
    // Lock_Timeout: of kind 0, with text Set Lock_Timeout 5000 after whitespace is collapsed.
    for (const tds::Request &r : ep.requests())
        if (r.statement.contains(QLatin1String("Lock_Timeout"), Qt::CaseInsensitive))
            setUp << QString::number(r.kind) + QLatin1Char(' ') + r.statement.simplified();
    EXPECT_EQ(setUp, QStringList{QStringLiteral("0 Set Lock_Timeout 5000")});

    // the server gives up waiting for the record (Msg 1222): said so, the typing stays
    ep.setHandler([](const tds::Request &r) {
        if (r.statement.startsWith(QLatin1String("Update"), Qt::CaseInsensitive))
            return tds::Answer::error(1222, QStringLiteral("Lock request time out period exceeded."), 51);
        return answer(r);
    });
    QPushButton *save = w->findChild<QPushButton *>(QStringLiteral("Command3D20"));
    ui::FlexGrid *grid = w->findChild<ui::FlexGrid *>(QStringLiteral("Grid6"));
    ASSERT_NE(save, nullptr);
    ASSERT_NE(grid, nullptr);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->cellRect(1, 2).center());
    w->setFieldText(1, QStringLiteral("阳光花园二期"));
    dialogs.answers << true;
    save->click();
    // The message starts with the error number and the handler name on their own line, followed by
    // ui::heldByAnotherUserMessage().
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("1222 Command3d20_Click\n") + ui::heldByAnotherUserMessage());
    EXPECT_EQ(w->fieldText(1), QStringLiteral("阳光花园二期"));

    // the record is free again
    ep.setHandler(answer);
    dialogs.clear();
    dialogs.answers << true;
    save->click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("管理项目保存成功！"));
}
