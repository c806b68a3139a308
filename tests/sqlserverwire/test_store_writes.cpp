// Every write of every window, and the login's statements, through the real client code and the
// real driver stack to the TDS endpoint: texts arrive unchanged and declared Unicode, no NULL is
// declared varbinary, and none of the server's refusals fires.
#include "TdsEndpoint.h"
#include "WireFixture.h"

#include "db/Connection.h"
#include "db/Sql.h"
#include "editors/ChargeItemSetStore.h"
#include "editors/CodeTableStore.h"
#include "editors/ProjectEditorStore.h"
#include "login/LoginService.h"
#include "login/LoginState.h"
#include "operations/OperationsEntryStore.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <iostream>
#include <mutex>

namespace {

// The server's column types where they matter to a refusal (texts are nvarchar unless named).
QHash<QString, QString> serverColumns()
{
    // Keys are "table.column" and values are the server type; SetUp derives the trigger tables
    // from the part before the dot, and the contract helpers look a column up here, treating a
    // missing key as a text column.
    QHash<QString, QString> t;
    // These five code tables get identical entries for the remark, serial number and audit time
    // columns; fromUtf8 is needed because the names are plain char literals.
    for (const char *table : {"运营_项目分类设置", "运营_服务性质设置", "运营_业主方性质设置", "运营_区域设置", "运营_园区性质设置"}) {
        const QString p = QString::fromUtf8(table) + QLatin1Char('.');
        t.insert(p + QStringLiteral("备注"), QStringLiteral("ntext"));
        t.insert(p + QStringLiteral("流水号"), QStringLiteral("int"));
        t.insert(p + QStringLiteral("updatedate"), QStringLiteral("datetime"));
    }
    // Built from the same setNames() the charge-set test iterates, so each set's table has its
    // audit column typed as datetime.
    for (const QString &set : editors::ChargeItemSetStore::setNames())
        t.insert(QStringLiteral("运营_") + set + QStringLiteral("集合.updatedate"), QStringLiteral("datetime"));
    const QString p = QStringLiteral("设置管理处.");
    t.insert(p + QStringLiteral("管理处基本情况"), QStringLiteral("ntext"));
    t.insert(p + QStringLiteral("开始日期"), QStringLiteral("datetime"));
    t.insert(p + QStringLiteral("终止日期"), QStringLiteral("date"));
    t.insert(p + QStringLiteral("结帐差额基数"), QStringLiteral("float"));
    t.insert(p + QStringLiteral("updatedate"), QStringLiteral("datetime"));
    t.insert(p + QStringLiteral("商用物业"), QStringLiteral("int"));
    t.insert(p + QStringLiteral("接口调用"), QStringLiteral("int"));
    const QString l = QStringLiteral("房产信息编辑设定.");
    t.insert(l + QStringLiteral("日期"), QStringLiteral("datetime"));
    t.insert(l + QStringLiteral("updatedate"), QStringLiteral("datetime"));
    const QString o = QStringLiteral("运营_项目信息表.");
    // Six area, count and balance columns are float; the contract amount below is money and the
    // two contract dates are date.
    for (const char *c : {"建筑面积", "已租面积", "可租面积", "空置面积", "客户数量", "利润结余"})
        t.insert(o + QString::fromUtf8(c), QStringLiteral("float"));
    t.insert(o + QStringLiteral("合同金额"), QStringLiteral("money"));
    t.insert(o + QStringLiteral("合同开始日期"), QStringLiteral("date"));
    t.insert(o + QStringLiteral("合同截止日期"), QStringLiteral("date"));
    t.insert(o + QStringLiteral("updatedate"), QStringLiteral("datetime"));
    return t;
}

// A read the test answers: statements containing `match` get `answer`.
struct Scripted {
    QString match;
    tds::Answer answer;
};

// Identity returned for any insert that asks for one; it differs from the scripted ids 31, 55 and
// 12, so a test can tell an insert's result from an update's.
constexpr qint64 kNewId = 4242;

// Each test gets a fresh endpoint, rules, login state and main connection; the handler answers
// from the test's script first and otherwise by the defaults in answer().
class StoreWire : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp stops the test before any statement is sent if the endpoint cannot
        // start.
        ASSERT_TRUE(ep.start());
        // Starts from every rule switched on and then only adjusts the varbinary allowance, the
        // column types and the trigger tables.
        tds::Rules rules = tds::Rules::all();
        rules.anyVarbinary = true; // no column of these tables is binary
        rules.columnTypes = serverColumns();
        QSet<QString> tables;
        // For example "设置管理处.开始日期" yields "设置管理处"; lowercasing changes only ASCII letters, so the
        // Chinese table names stay as written.
        for (const QString &key : rules.columnTypes.keys())
            tables.insert(key.section(QLatin1Char('.'), 0, 0).toLower());
        rules.triggerTables = tables; // audit triggers on every table written
        ep.setRules(rules);
        // The handler reads m_script under m_mutex, the same lock that script() takes when a test
        // adds an answer.
        ep.setHandler([this](const tds::Request &r) { return answer(r); });
        // The login state is global, so it is cleared first; the name mixes an accented letter
        // with a character outside the Basic Multilingual Plane, so any statement carrying it
        // exercises surrogate pairs.
        login::LoginState &s = login::loginState();
        s.clear();
        s.EmployeeNo = QStringLiteral("E001");
        s.EmployeeName = QStringLiteral("Muñoz 𠮷");
        // ConnectionString() is assigned through the reference it returns, and it must be set
        // before the main connection is opened.
        db::ConnectionString() = ep.connectionString();
        ASSERT_TRUE(db::OpenMainConnection());
        // Opening the connection sends requests of its own; clearing them keeps expectSound and
        // writes() limited to what the test sends.
        ep.clearRequests();
    }

    void TearDown() override
    {
        // Setting OPS_WIRE_DUMP prints each statement's first 300 characters and each value's
        // declared type, with NULL or the first 40 characters of the value.
        if (qEnvironmentVariableIsSet("OPS_WIRE_DUMP")) // every statement with its declared types
            for (const tds::Request &r : ep.statements()) {
                std::cerr << r.rpc.toStdString() << ": " << r.statement.left(300).toStdString() << "\n";
                for (const tds::Param &p : r.values())
                    std::cerr << "    " << p.declared.toStdString() << (p.isNull ? " NULL" : " = " + p.text.left(40).toStdString()) << "\n";
            }
        // Refusals are printed only when the test has already failed, so a passing run stays
        // quiet.
        if (HasFailure()) // what the server refused, to see why
            for (const tds::Request &r : ep.statements())
                if (!r.faults.isEmpty())
                    std::cerr << "refused: " << r.statement.toStdString() << "\n  " << r.faults.join(QStringLiteral("\n  ")).toStdString()
                              << "\n";
        // The client connection is closed before the endpoint stops.
        db::MainConnection().close();
        ep.stop();
    }

    // prepend puts the newest entry first, and answer() takes the first entry whose match appears
    // in the statement, so scripting the same match again overrides the earlier answer.
    void script(const QString &match, const tds::Answer &a)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_script.prepend({match, a});
    }

    // Scripted answers are checked first, then reads get no row, inserts that ask for an identity
    // get kNewId, and any other write reports one row.
    tds::Answer answer(const tds::Request &r)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The match is a case-insensitive substring test, so "Where GYD_ID = " also catches
            // longer statements that contain it.
            for (const Scripted &s : m_script)
                if (r.statement.contains(s.match, Qt::CaseInsensitive))
                    return s.answer;
        }
        // \b keeps a word such as "Updatedate" from counting as an Update; a statement with no
        // write keyword, such as a Select, is answered as a read with no row.
        static const QRegularExpression write(QStringLiteral("\\b(Insert|Update|Delete)\\b"), QRegularExpression::CaseInsensitiveOption);
        if (!r.statement.contains(write))
            return tds::Answer::none(); // a read with no row
        static const QRegularExpression identity(QStringLiteral("\\bOutput\\b|Scope_Identity|@@Identity"),
                                                 QRegularExpression::CaseInsensitiveOption);
        // An insert is answered with an identity only if its statement contains Output,
        // Scope_Identity or @@Identity; other inserts fall through to written(1).
        if (r.statement.contains(QLatin1String("Insert"), Qt::CaseInsensitive) && r.statement.contains(identity)) {
            // the row count of the insert, then the identity (a client that sets NoCount skips the first)
            tds::Answer a = r.statement.contains(QLatin1String("NoCount On"), Qt::CaseInsensitive) ? tds::Answer() : tds::Answer::count(1);
            return a.then(tds::Answer::rowset({{QStringLiteral("ID"), tds::BigInt}}, {{kNewId}}));
        }
        // Tests script written(0) to make the server report that no row matched, which is how the
        // refused-change tests are driven.
        return tds::Answer::written(1);
    }

    // Every statement since the last clear: each value declared as the server column takes it
    // (texts Unicode), no NULL declared varbinary, no date as a language-dependent text, no refusal.
    void expectSound(const char *what)
    {
        // The pattern is anchored at the start, so "nvarchar(4000)" passes while "ntext" or
        // "varchar(50)" is flagged.
        static const QRegularExpression narrow(QStringLiteral("^(varchar|char|text|ntext|varbinary|binary|image)\\b"));
        // Matches four digits, a dash, one or two digits, a dash, and one or two digits, with
        // nothing else around them.
        static const QRegularExpression dashDate(QStringLiteral("^\\d{4}-\\d{1,2}-\\d{1,2}$"));
        const QList<tds::Request> st = ep.statements();
        // An empty list fails on its own, so a store that sent nothing cannot pass by default.
        EXPECT_FALSE(st.isEmpty()) << what;
        for (const tds::Request &r : st) {
            EXPECT_TRUE(r.faults.isEmpty()) << what << ": " << r.statement.toStdString() << "\n  " << r.faults.join(QStringLiteral("\n  ")).toStdString();
            const QList<tds::Param> values = r.values();
            // Parameters are reported one-based, matching the @P1, @P2 names the client uses.
            for (int i = 0; i < values.size(); ++i) {
                const tds::Param &p = values.at(i);
                EXPECT_FALSE(p.declared.contains(narrow))
                    << what << ": @P" << i + 1 << " declared " << p.declared.toStdString() << " in " << r.statement.toStdString();
                // Only string values declared nvarchar are checked for date text; typed date
                // values carry no format.
                if (p.value.typeId() == QMetaType::QString && p.declared.startsWith(QLatin1String("nvarchar"))) {
                    EXPECT_FALSE(p.value.toString().contains(dashDate))
                        << what << ": @P" << i + 1 << " a date as text (depends on the login's date format): "
                        << p.value.toString().toStdString() << " in " << r.statement.toStdString();
                }
            }
        }
    }

    // The texts the statements since the last clear carried.
    QStringList sentTexts() const
    {
        // NULL values and non-string values are skipped, so only texts that reached the server as
        // strings are collected.
        QStringList out;
        for (const tds::Request &r : ep.statements())
            for (const tds::Param &p : r.values())
                if (!p.isNull && p.value.typeId() == QMetaType::QString)
                    out << p.value.toString();
        return out;
    }

    void expectArrived(const QString &text, const char *what)
    {
        // contains() on a QStringList compares whole strings, so a truncated or re-encoded text
        // fails; the size is printed because the text itself may not show in the console.
        EXPECT_TRUE(sentTexts().contains(text)) << what << ": not sent unchanged (" << text.size() << " characters): "
                                                << text.left(40).toStdString();
    }

    QList<tds::Request> writes() const
    {
        QList<tds::Request> out;
        // Uses the same word-bounded pattern as answer(), so writes() counts exactly the
        // statements that answer() treated as writes.
        static const QRegularExpression write(QStringLiteral("\\b(Insert|Update|Delete)\\b"), QRegularExpression::CaseInsensitiveOption);
        for (const tds::Request &r : ep.statements())
            if (r.statement.contains(write))
                out << r;
        return out;
    }

    // Started in SetUp and stopped in TearDown; statements() and requests() cover everything since
    // the last clearRequests.
    tds::Endpoint ep;
    // Guards m_script between script(), called from the test body, and answer(), called from the
    // handler.
    std::mutex m_mutex;
    QList<Scripted> m_script;
};

// SQL Server datetime keeps time in steps of 1/300 second, so milliseconds of 3 and 7 are held
// exactly, and an audit time read back can be matched against the stored one without rounding.
const QDateTime kAt003(QDate(2024, 7, 1), QTime(9, 30, 15, 3));
const QDateTime kAt007(QDate(2024, 7, 2), QTime(18, 0, 59, 7));

} // namespace

// Reads get no row unless scripted, so each login check runs against an unknown employee; the
// statements are then checked for sound types and for the number and password arriving intact.
TEST_F(StoreWire, LoginStatementsCarryTheTypedNumberAndPasswordUnchanged)
{
    for (const wire::NamedText &t : wire::texts()) {
        ep.clearRequests();
        // Results are ignored here; only the statements these calls send are checked.
        login::LoginService::passwordMatches(t.text, QStringLiteral("pässwörd😀"));
        login::LoginService::currentPosts(t.text);
        // With no scripted answer the look-up returns no row, and the test expects that to be
        // reported as WrongPassword.
        EXPECT_EQ(login::LoginService::check(t.text, QStringLiteral("pässwörd😀")).outcome, login::CredentialCheck::WrongPassword);
        login::LoginState held;
        held.EmployeeNo = t.text;
        held.DeptCode = t.text;
        held.PostCode = QStringLiteral("G01");
        login::LoginService::holdsPost(held);
        expectSound(t.name);
        expectArrived(t.text, t.name);
        expectArrived(QStringLiteral("pässwörd😀"), t.name);
    }
}

TEST_F(StoreWire, CodeTablesAddChangeAndDelete)
{
    // Every kind of code table runs through the same add, change and delete sequence with every
    // named text.
    for (editors::CodeTableKind kind : editors::codeTableKinds()) {
        const editors::CodeTableDefinition &def = editors::codeTableDefinition(kind);
        editors::CodeTableStore store(def);
        // Answers the serial-number look-up with 5; this is scripted once per kind, and the later
        // copies only shadow the earlier ones with the same answer.
        script(QStringLiteral("Max(流水号)"), tds::Answer::rowset({{QStringLiteral("LSH"), tds::Int}}, {{5}}));
        for (const wire::NamedText &t : wire::texts()) {
            ep.clearRequests();
            store.addGenerated(t.text, t.text);
            ASSERT_TRUE(store.addTyped(QStringLiteral("A1"), t.text, QVariant())); // remark NULL
            // A row with id 7, code A1 and the text in the remaining three fields, as if it had
            // been read from the table.
            editors::CodeTableRow row{7, QStringLiteral("A1"), t.text, t.text, t.text};
            // An empty QString remark is sent alongside a changed name, which expectArrived checks
            // below.
            store.change(row, t.text + QStringLiteral("改"), QString());
            row.remark = QVariant(); // a NULL remark as read
            store.change(row, t.text, t.text);
            store.remove(row);
            const std::string what = def.table.toStdString() + " " + t.name;
            expectSound(what.c_str());
            expectArrived(t.text, what.c_str());
            expectArrived(t.text + QStringLiteral("改"), what.c_str());
            // addGenerated, addTyped, the two changes and the removal must each send exactly one
            // write, five in all.
            EXPECT_EQ(writes().size(), 5) << what;
        }
    }
}

TEST_F(StoreWire, ChargeItemSetsAddAndRemoveMembers)
{
    editors::ChargeItemSetStore store;
    for (const QString &set : editors::ChargeItemSetStore::setNames()) {
        for (const wire::NamedText &t : wire::texts()) {
            ep.clearRequests();
            // The code keeps a trailing space, and expectArrived checks that the space reaches the
            // server.
            ASSERT_TRUE(store.addMember(set, QStringLiteral("x1 "), t.text));
            store.removeMember(set, QStringLiteral("x1 "));
            const std::string what = set.toStdString() + " " + t.name;
            expectSound(what.c_str());
            expectArrived(t.text, what.c_str());
            expectArrived(QStringLiteral("x1 "), what.c_str());
        }
    }
}

namespace {

editors::ProjectForm projectForm(const QString &text)
{
    editors::ProjectForm f;
    // Every field starts as the text, then fields 0, 6, 13, 15 and 16 are overridden.
    for (QString &s : f.field)
        s = text;
    f.field[0] = QStringLiteral("P9");
    f.field[6] = QStringLiteral("D01 ") + text; // department: its first word is stored
    f.field[13] = QString();                    // 结帐差额基数 blank: NULL
    f.field[15] = QString();
    f.field[16] = QString();
    f.projectType = 1;
    f.status = QStringLiteral("在管");
    return f;
}

// 设置管理处 as the server answers "Select *" for one project, its audit time ending in .003.
tds::Answer projectRowAnswer(const QString &text)
{
    // Twenty-seven columns; the row below sets index 0 (GYD_ID), 1 (GYD_DH), 12 (开始日期), 16
    // (结帐差额基数), 23 and 24 (the two int flags) and 26 (Updatedate).
    const QList<tds::Column> cols = {
        {"GYD_ID", tds::Int},         {"GYD_DH", tds::NVarChar},       {"GYD_Name", tds::NVarChar},   {"GYD_Name_eng", tds::NVarChar},
        {"GYD_fzrName", tds::NVarChar}, {"GYD_tel", tds::NVarChar},    {"GYD_wxtel", tds::NVarChar},  {"对应部门代号", tds::NVarChar},
        {"传真", tds::NVarChar},       {"联系电话1", tds::NVarChar},     {"联系电话2", tds::NVarChar},   {"管理处基本情况", tds::NVarChar},
        {"开始日期", tds::DateTime},   {"终止日期", tds::Date},          {"办公地址", tds::NVarChar},    {"办公地址_eng", tds::NVarChar},
        {"结帐差额基数", tds::Float},  {"单位名称", tds::NVarChar},      {"开户银行", tds::NVarChar},    {"银行账号", tds::NVarChar},
        {"不动产地址", tds::NVarChar}, {"不动产详细地址", tds::NVarChar}, {"运营状态", tds::NVarChar},   {"商用物业", tds::Int},
        {"接口调用", tds::Int},        {"czydh", tds::NVarChar},         {"Updatedate", tds::DateTime}};
    QVariantList row;
    for (const tds::Column &c : cols)
        row << (c.type == tds::NVarChar ? QVariant(text) : QVariant());
    row[0] = 31;
    row[1] = QStringLiteral("P9");
    row[12] = QDateTime(QDate(2020, 1, 2), QTime(0, 0));
    row[16] = 12.5;
    row[23] = 0;
    row[24] = 0;
    // The audit time ends in .003, so the update's comparison with the stored value must send it
    // back unchanged.
    row[26] = kAt003;
    return tds::Answer::rowset(cols, {row});
}

} // namespace

TEST_F(StoreWire, ProjectEditorAddEditDelete)
{
    namespace ps = editors::projectstore;
    namespace pv = editors::projectvalues;
    const QDateTime now(QDate(2024, 8, 5), QTime(14, 3, 7, 7));
    for (const wire::NamedText &t : wire::texts()) {
        ep.clearRequests();
        // The insert takes the identity answer, so the returned id must equal kNewId.
        EXPECT_EQ(ps::insertProject(pv::saveValues(projectForm(t.text), true, now, QStringLiteral("E001"))).toLongLong(), kNewId)
            << t.name;
        // Scripted after the insert, so only the later read and the statements after it see this
        // answer.
        script(QStringLiteral("Where GYD_ID = "), projectRowAnswer(t.text));
        const editors::ProjectRow original = ps::project(31);
        ASSERT_FALSE(original.isEmpty());
        // The read must keep the .003 milliseconds; the update below compares against this value.
        ASSERT_EQ(db::toDateTime(original.value(QStringLiteral("Updatedate"))), kAt003);
        // the save keeps every value; the audit time read (.003) must still match the stored one
        ps::updateProject(31, pv::saveValues(projectForm(t.text + QStringLiteral("2")), false, now, QStringLiteral("E001")), original);
        // The delete gets the default written(1), so it is expected to report one row.
        EXPECT_EQ(ps::deleteProject(31), 1);
        expectSound(t.name);
        expectArrived(t.text, t.name);
        expectArrived(t.text + QStringLiteral("2"), t.name);
        // Clearing the script leaves the next text's iteration to script its own row answer.
        m_script.clear();
    }
}

TEST_F(StoreWire, ProjectEditorEditOfAConcurrentlyChangedRowIsRefused)
{
    namespace ps = editors::projectstore;
    namespace pv = editors::projectvalues;
    script(QStringLiteral("Where GYD_ID = "), projectRowAnswer(QStringLiteral("甲")));
    const editors::ProjectRow original = ps::project(31);
    // the server finds no row that still holds the values read
    script(QStringLiteral("Update 设置管理处"), tds::Answer::written(0));
    const QDateTime now(QDate(2024, 8, 5), QTime(14, 3, 7));
    try {
        ps::updateProject(31, pv::saveValues(projectForm(QStringLiteral("乙")), false, now, QStringLiteral("E001")), original);
        FAIL() << "a row changed by someone else was written over";
    } catch (const db::DbError &e) {
        EXPECT_EQ(e.number(), db::DbError::RowChanged);
    }
}

TEST_F(StoreWire, ProjectEditorLockAndInterfaceFlag)
{
    namespace ps = editors::projectstore;
    const QDateTime now(QDate(2024, 8, 5), QTime(14, 3, 7, 3));
    for (const wire::NamedText &t : wire::texts()) {
        ep.clearRequests();
        // With no scripted rows, a lock look-up is expected to report state 2.
        EXPECT_EQ(ps::lockState(t.text).state, 2);
        // a lock row only for a project that exists
        EXPECT_EQ(ps::writeLock(t.text, true, now, t.text, QStringLiteral("E001")), 0);
        // From here the project exists with id 31.
        script(QStringLiteral("From 设置管理处"), tds::Answer::rowset({{QStringLiteral("GYD_ID"), tds::Int}}, {{31}}));
        // no lock row yet: one is added, in the transaction that looked for it
        EXPECT_EQ(ps::writeLock(t.text, true, now, t.text, QStringLiteral("E001")), kNewId);
        // a lock row now: it is updated
        script(QStringLiteral("From 房产信息编辑设定"), tds::Answer::rowset({{QStringLiteral("ID"), tds::Int}}, {{12}}));
        EXPECT_EQ(ps::writeLock(t.text, false, now, t.text, QStringLiteral("E001")), 12);
        EXPECT_TRUE(ps::writeInterfaceFlag(t.text, 1));
        expectSound(t.name);
        expectArrived(t.text, t.name);
        m_script.clear();
    }
}

namespace {

// A stored contract as "Select *" gives it, numbers and dates NULL, the audit time ending in .007.
tds::Answer contractRowAnswer(const QString &text)
{
    // Three leading columns, then one per saved column, typed from serverColumns(); every number
    // and date is NULL.
    QList<tds::Column> cols = {{"ID", tds::Int}, {"管理处代号", tds::NVarChar}, {"管理处名称", tds::NVarChar}};
    QVariantList row = {55, QStringLiteral("P9"), text};
    for (const QString &c : operations::OperationsEntryStore::savedColumns()) {
        // The lowercase key is tried first and the exact spelling second, so a column named
        // "Updatedate" still finds "运营_项目信息表.updatedate".
        const QString type = serverColumns().value(QStringLiteral("运营_项目信息表.") + c.toLower(),
                                                   serverColumns().value(QStringLiteral("运营_项目信息表.") + c));
        // Types that are not mapped below, and columns with no entry at all, are answered as text.
        tds::ColType ct = tds::NVarChar;
        if (type == QLatin1String("float"))
            ct = tds::Float;
        else if (type == QLatin1String("money"))
            ct = tds::Money;
        else if (type == QLatin1String("date"))
            ct = tds::Date;
        else if (type == QLatin1String("datetime"))
            ct = tds::DateTime;
        cols << tds::Column{c, ct};
        row << (ct == tds::NVarChar ? QVariant(text) : QVariant());
    }
    // The last column gets the audit time ending in .007; the rest of the row keeps the text and
    // NULLs set above.
    row[cols.size() - 1] = kAt007;
    return tds::Answer::rowset(cols, {row});
}

db::FieldValues contractFields(const QString &text)
{
    // as the window gives them: blank numbers and dates untyped NULL
    db::FieldValues f;
    for (const QString &c : operations::OperationsEntryStore::savedColumns()) {
        // Only the lowercase key is tried here, so a column with no lowercase entry is sent as
        // text.
        const QString type = serverColumns().value(QStringLiteral("运营_项目信息表.") + c.toLower());
        // The audit column gets its own time, the operator column gets E001, text columns get the
        // text, and typed columns are sent as untyped NULL.
        if (c == QLatin1String("updatedate"))
            f.append({c, QDateTime(QDate(2024, 8, 6), QTime(7, 8, 9, 997))});
        else if (c == QLatin1String("CzyDH"))
            f.append({c, QStringLiteral("E001")});
        else if (type.isEmpty())
            f.append({c, text});
        else
            f.append({c, QVariant()});
    }
    return f;
}

} // namespace

TEST_F(StoreWire, OperationsEntrySavesInItsTransaction)
{
    operations::OperationsEntryStore store;
    for (const wire::NamedText &t : wire::texts()) {
        // a new contract
        ep.clearRequests();
        // An id of 0 with no loaded row makes this a new contract, so the insert's identity kNewId
        // is returned.
        EXPECT_EQ(store.saveContract(QStringLiteral("P9"), t.text, 0, contractFields(t.text), t.text, std::nullopt, t.text), kNewId);
        expectSound(t.name);
        expectArrived(t.text, t.name);
        // a stored one, compared with the row as it was read
        script(QStringLiteral("From 运营_项目信息表 Where"), contractRowAnswer(t.text));
        const auto loaded = store.contract(QStringLiteral("P9"), 55);
        ASSERT_TRUE(loaded);
        ep.clearRequests();
        // An id of 55 together with the loaded row makes this an update compared against that row,
        // and the same id is returned.
        EXPECT_EQ(store.saveContract(QStringLiteral("P9"), t.text, 55, contractFields(t.text + QStringLiteral("3")), t.text, loaded, t.text), 55);
        expectSound(t.name);
        expectArrived(t.text + QStringLiteral("3"), t.name);
        // Transaction markers are taken from requests(), in the order sent, so begin must come
        // before commit.
        QStringList tx;
        for (const tds::Request &r : ep.requests())
            if (r.kind == tds::Request::Transaction)
                tx << r.transaction;
        ASSERT_GE(tx.size(), 2) << t.name;
        EXPECT_EQ(tx.at(0), QStringLiteral("begin")) << t.name;
        EXPECT_EQ(tx.at(1), QStringLiteral("commit")) << t.name;
        m_script.clear();
    }
}

TEST_F(StoreWire, OperationsEntryFailureRollsTheTransactionBack)
{
    operations::OperationsEntryStore store;
    // Error 547 is a constraint conflict; it is scripted to hit the status update that follows the
    // contract insert.
    script(QStringLiteral("Update 设置管理处"), tds::Answer::error(547, QStringLiteral("The UPDATE statement conflicted with a constraint.")));
    try {
        store.saveContract(QStringLiteral("P9"), QStringLiteral("甲"), 0, contractFields(QStringLiteral("甲")), QStringLiteral("在管"),
                           std::nullopt, QStringLiteral("在管"));
        FAIL() << "the refused status update was not reported";
    } catch (const db::DbError &e) {
        EXPECT_EQ(e.number(), 547) << e.description().toStdString(); // the contract row went in; the second write failed
    }
    QStringList tx;
    for (const tds::Request &r : ep.requests())
        if (r.kind == tds::Request::Transaction)
            tx << r.transaction;
    ASSERT_GE(tx.size(), 2);
    EXPECT_EQ(tx.at(0), QStringLiteral("begin"));
    // The failed second write must end the transaction with a rollback, and no commit may follow
    // it.
    EXPECT_EQ(tx.at(1), QStringLiteral("rollback"));
    EXPECT_FALSE(tx.contains(QStringLiteral("commit")));
}

TEST_F(StoreWire, ALongChineseTextReadsBackWhole)
{
    // A long text of repeated Chinese characters, checked for being read back without truncation.
    const QString text = wire::makeText(QStringLiteral("长"), 4000);
    // The result column is declared NVarChar, so the read goes through the Unicode text path.
    script(QStringLiteral("Select 长文本"), tds::Answer::rowset({{QStringLiteral("t"), tds::NVarChar}}, {{text}}));
    db::Query q(QStringLiteral("Select 长文本 From t"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(0), text);
}

TEST_F(StoreWire, CodeTableChangeOfARowChangedMeanwhileIsRefused)
{
    editors::CodeTableStore store(editors::codeTableDefinition(editors::CodeTableKind::Region));
    script(QStringLiteral("Update 运营_区域设置"), tds::Answer::written(0));
    // The remark read from the row is NULL, and the change gives it a text containing a
    // supplementary character.
    const editors::CodeTableRow row{7, QStringLiteral("A1"), QStringLiteral("华东"), QVariant(), QStringLiteral("华东")};
    try {
        store.change(row, QStringLiteral("华东区"), QStringLiteral("备注𠮷"));
        FAIL() << "a row changed by someone else was written over";
    } catch (const db::DbError &e) {
        EXPECT_EQ(e.number(), db::DbError::RowChanged);
    }
    // A refused change must still have sent well-typed values.
    expectSound("change refused");
}

TEST_F(StoreWire, NewProjectCodeIsLookedUpUnderLockInTheTransactionThatAddsIt)
{
    namespace ps = editors::projectstore;
    namespace pv = editors::projectvalues;
    const QDateTime now(QDate(2024, 8, 5), QTime(14, 3, 7));
    EXPECT_EQ(ps::insertNewProject(pv::saveValues(projectForm(QStringLiteral("甲")), true, now, QStringLiteral("E001"))).toLongLong(),
              kNewId);
    expectSound("new project");
    // begin, the locked look-up, the insert, commit: in that order
    QStringList steps;
    // Each request is reduced to a step name: a transaction marker, a locked or unlocked look-up
    // by code, or an insert.
    for (const tds::Request &r : ep.requests()) {
        if (r.kind == tds::Request::Transaction)
            steps << r.transaction;
        else if (r.statement.contains(QStringLiteral("From 设置管理处")) && r.statement.contains(QLatin1String("Where GYD_DH")))
            steps << (r.statement.contains(QLatin1String("With (UpdLock, HoldLock)")) ? QStringLiteral("locked look-up")
                                                                                      : QStringLiteral("unlocked look-up"));
        else if (r.statement.contains(QLatin1String("Insert"), Qt::CaseInsensitive))
            steps << QStringLiteral("insert");
    }
    // (the driver may end the finished transaction once more; what counts is the order up to the commit)
    EXPECT_EQ(steps.mid(0, 4), (QStringList{QStringLiteral("begin"), QStringLiteral("locked look-up"), QStringLiteral("insert"),
                                            QStringLiteral("commit")}));

    // the code taken meanwhile: nothing is inserted, and the transaction ends
    ep.clearRequests();
    // A row is now found for the code, as if another user had taken it after it was chosen.
    script(QStringLiteral("Where GYD_DH"), tds::Answer::rowset({{QStringLiteral("GYD_ID"), tds::Int}}, {{31}}));
    // The taken code makes insertNewProject return a null value instead of an id.
    EXPECT_TRUE(ps::insertNewProject(pv::saveValues(projectForm(QStringLiteral("乙")), true, now, QStringLiteral("E001"))).isNull());
    EXPECT_TRUE(writes().isEmpty());
    QStringList tx;
    for (const tds::Request &r : ep.requests())
        if (r.kind == tds::Request::Transaction)
            tx << r.transaction;
    ASSERT_GE(tx.size(), 2);
    // With no insert sent, the transaction must begin and then roll back, and must never commit.
    EXPECT_EQ(tx.mid(0, 2), (QStringList{QStringLiteral("begin"), QStringLiteral("rollback")}));
    EXPECT_FALSE(tx.contains(QStringLiteral("commit")));
}
