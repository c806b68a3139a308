// The values a save writes and the department tree, without a window.
#include "editors/ProjectEditorStore.h"
#include "editors/ProjectEditorTree.h"

#include <gtest/gtest.h>

using namespace editors;
using namespace editors::projectvalues;

namespace {

// Smallest form that passes checkForSave: fields 0, 1, 2, 3 and 6 filled and type 0 chosen. Each
// case below changes one thing from it.
ProjectForm validForm()
{
    ProjectForm f;
    f.field[0] = QStringLiteral("P01");
    f.field[1] = QStringLiteral("名称");
    f.field[2] = QStringLiteral("地址");
    f.field[3] = QStringLiteral("负责人");
    f.field[6] = QStringLiteral("D1 一部");
    f.projectType = 0;
    f.status = QStringLiteral("在管");
    return f;
}

// Linear search of the column/value pairs, returning the first match. A missing column records a
// test failure and yields an invalid QVariant, so the test goes on.
QVariant valueOf(const db::FieldValues &values, const QString &column)
{
    for (const auto &v : values)
        if (v.first == column)
            return v.second;
    ADD_FAILURE() << "no column " << column.toStdString();
    return QVariant();
}

} // namespace

TEST(ProjectValues, ChecksRunInOrderWithTheirFocus)
{
    // change breaks a valid form; focus is a field index or kFocusCombo1 for the type combo.
    struct Case {
        const char *what;
        void (*change)(ProjectForm &);
        const char *message; // null: passes
        int focus;
    };
    // The order of checks is fixed: everything blank reports the code first, and a blank
    // department is reported before a missing type. For the bank pair, focus goes to the half left
    // empty.
    const Case cases[] = {
        {"valid", [](ProjectForm &) {}, nullptr, 0},
        {"code blank", [](ProjectForm &f) { f.field[0] = QStringLiteral("   "); }, "项目代号不能为空！", 0},
        {"everything blank: code first",
         [](ProjectForm &f) { f = ProjectForm(); }, "项目代号不能为空！", 0},
        {"name blank", [](ProjectForm &f) { f.field[1].clear(); }, "项目名称不能为空！", 1},
        {"address blank", [](ProjectForm &f) { f.field[2] = QStringLiteral(" "); }, "项目地址不能为空！", 2},
        {"person blank", [](ProjectForm &f) { f.field[3].clear(); }, "项目负责人不能为空！", 3},
        {"department blank", [](ProjectForm &f) { f.field[6].clear(); }, "对应部门不能为空！", 6},
        {"no type", [](ProjectForm &f) { f.projectType = -1; }, "请选择项目类别！", kFocusCombo1},
        {"bank without account", [](ProjectForm &f) { f.field[15] = QStringLiteral("工行"); }, "请输入银行账号！", 16},
        {"account without bank", [](ProjectForm &f) { f.field[16] = QStringLiteral("123"); }, "请输入开户银行名称！", 15},
        {"department before type", [](ProjectForm &f) { f.field[6].clear(); f.projectType = -1; }, "对应部门不能为空！", 6},
    };
    for (const Case &c : cases) {
        ProjectForm f = validForm();
        c.change(f);
        // An empty optional means the save may go ahead.
        const auto failure = checkForSave(f);
        if (!c.message) {
            EXPECT_FALSE(failure.has_value()) << c.what;
            continue;
        }
        ASSERT_TRUE(failure.has_value()) << c.what;
        EXPECT_EQ(failure->message, QString::fromUtf8(c.message)) << c.what;
        EXPECT_EQ(failure->focusField, c.focus) << c.what;
    }
}

// Which columns are trimmed and how empty input maps to NULL. Blanks-only text becomes empty text,
// while truly empty text becomes a NULL typed after its column.
TEST(ProjectValues, TextOrNullAndUntrimmedColumns)
{
    ProjectForm f = validForm();
    f.field[0] = QStringLiteral("  P01 ");
    f.field[1] = QStringLiteral(" O'Neil \"大厦\" ");
    f.field[4] = QStringLiteral("   ");        // blanks only: empty text, not Null
    f.field[5] = QString();                    // empty: Null
    f.field[10] = QStringLiteral("第一行\n第二行 ");
    f.field[14] = QStringLiteral("  户名 ");
    f.field[18] = QStringLiteral(" ");
    // A fixed time, so the stored start date can be compared exactly.
    const QDateTime now(QDate(2024, 8, 5), QTime(9, 3, 0));
    const db::FieldValues added = saveValues(f, true, now, QStringLiteral("E01"));
    EXPECT_EQ(valueOf(added, QStringLiteral("GYD_DH")).toString(), QStringLiteral("P01"));
    EXPECT_EQ(valueOf(added, QStringLiteral("GYD_Name")).toString(), QStringLiteral("O'Neil \"大厦\""));
    EXPECT_FALSE(valueOf(added, QStringLiteral("GYD_tel")).isNull());
    EXPECT_EQ(valueOf(added, QStringLiteral("GYD_tel")).toString(), QString());
    EXPECT_TRUE(valueOf(added, QStringLiteral("GYD_wxtel")).isNull());
    // The description is trimmed at its end while its inner line break is kept.
    EXPECT_EQ(valueOf(added, QStringLiteral("管理处基本情况")).toString(), QStringLiteral("第一行\n第二行"));
    // 单位名称 and 不动产地址 keep their blanks, down to a single space.
    EXPECT_EQ(valueOf(added, QStringLiteral("单位名称")).toString(), QStringLiteral("  户名 "));
    EXPECT_EQ(valueOf(added, QStringLiteral("不动产地址")).toString(), QStringLiteral(" "));
    EXPECT_TRUE(valueOf(added, QStringLiteral("不动产详细地址")).isNull());
    // a typed date, not the text 2024-8-5 whose reading depends on the server login's date format
    EXPECT_EQ(valueOf(added, QStringLiteral("开始日期")).typeId(), QMetaType::QDate);
    EXPECT_EQ(valueOf(added, QStringLiteral("开始日期")).toDate(), QDate(2024, 8, 5));
    EXPECT_TRUE(valueOf(added, QStringLiteral("终止日期")).isNull());
    // every NULL says its column's type (an untyped one is no date or number to SQL Server)
    EXPECT_EQ(valueOf(added, QStringLiteral("终止日期")).typeId(), QMetaType::QDate);
    EXPECT_EQ(valueOf(added, QStringLiteral("GYD_wxtel")).typeId(), QMetaType::QString);
    // No value is ever an invalid QVariant.
    for (const auto &v : added)
        EXPECT_TRUE(v.second.isValid()) << v.first.toStdString();
    // An empty balance base becomes NULL, still typed as Double.
    f.field[13].clear();
    EXPECT_EQ(valueOf(saveValues(f, true, now, QStringLiteral("E01")), QStringLiteral("结帐差额基数")).typeId(),
              QMetaType::Double);
    EXPECT_EQ(valueOf(added, QStringLiteral("czydh")).toString(), QStringLiteral("E01"));
    // Type index 0 is stored as 0, and the chosen status is stored as text.
    EXPECT_EQ(valueOf(added, QStringLiteral("商用物业")).toInt(), 0);
    EXPECT_EQ(valueOf(added, QStringLiteral("运营状态")).toString(), QStringLiteral("在管"));
    // an edited project keeps its code as it stands in the field
    EXPECT_EQ(valueOf(saveValues(f, false, now, QStringLiteral("E01")), QStringLiteral("GYD_DH")).toString(),
              QStringLiteral("  P01 "));
    // nothing chosen in the status list keeps what was stored
    f.statusSelected = false;
    f.status.clear();
    // The fifth argument is the stored status, used when nothing is selected in the list.
    EXPECT_EQ(valueOf(saveValues(f, false, now, QStringLiteral("E01"), QStringLiteral("停业")), QStringLiteral("运营状态"))
                  .toString(),
              QStringLiteral("停业"));
}

// Blanks are removed first, then the leading number is read. "1,200" stops at the comma and gives
// 1, "abc" and blanks give 0, and empty text gives NULL. Rounding is half up on the decimal digits
// to four places: 0.12345 gives 0.1235, -2.67495 gives -2.675, and 9.99995 carries to 10.
TEST(ProjectValues, BalanceBaseReadsTheLeadingNumber)
{
    const struct {
        const char *typed;
        double value; // NaN: Null
    } cases[] = {{"1,200", 1},         {"1 200", 1200},      {"12.5元", 12.5},     {"abc", 0},
                 {"  ", 0},            {"", std::nan("")},   // rounded half up to the column's four places from the digits
                 {"1.00005", 1.0001},  {"0.12345", 0.1235},  {"-2.67495", -2.675}, {"9.99995元", 10}};
    for (const auto &c : cases) {
        ProjectForm f = validForm();
        f.field[13] = QString::fromUtf8(c.typed);
        const QVariant v = valueOf(saveValues(f, true, QDateTime::currentDateTime(), QString()), QStringLiteral("结帐差额基数"));
        // NaN marks the cases that must store NULL.
        if (std::isnan(c.value))
            EXPECT_TRUE(v.isNull()) << c.typed;
        else
            EXPECT_DOUBLE_EQ(v.toDouble(), c.value) << c.typed;
    }
}

TEST(ProjectValues, DepartmentAndBankColumns)
{
    // The code is the first blank-separated word after trimming. Empty text gives NULL, but
    // blanks-only text does not.
    EXPECT_TRUE(departmentCode(QString()).isNull());
    EXPECT_EQ(departmentCode(QStringLiteral("D1 一部")).toString(), QStringLiteral("D1"));
    EXPECT_EQ(departmentCode(QStringLiteral(" D1  一部")).toString(), QStringLiteral("D1"));
    EXPECT_EQ(departmentCode(QStringLiteral("D7")).toString(), QStringLiteral("D7"));
    EXPECT_FALSE(departmentCode(QStringLiteral("  ")).isNull());

    // Blanks and line breaks are removed from both halves, and the bank column becomes "name
    // account".
    auto bank = bankColumns(QStringLiteral("中国 工商银行"), QStringLiteral("6222 0000\r\n1234"));
    EXPECT_EQ(bank.first.toString(), QStringLiteral("中国工商银行 622200001234"));
    EXPECT_EQ(bank.second.toString(), QStringLiteral("622200001234"));
    // A blanks-only name with no account gives NULL in both columns.
    bank = bankColumns(QStringLiteral("  "), QString());
    EXPECT_TRUE(bank.first.isNull());
    EXPECT_TRUE(bank.second.isNull());

    // shown again: split at the space whatever the account column holds
    auto shown = bankFields(QStringLiteral("工商银行 622200001234"), QStringLiteral("999"));
    EXPECT_EQ(shown.first, QStringLiteral("工商银行"));
    EXPECT_EQ(shown.second, QStringLiteral("622200001234"));
    // Without a space in the bank column, the account field shows the account column.
    shown = bankFields(QStringLiteral("工商银行"), QStringLiteral("999"));
    EXPECT_EQ(shown.second, QStringLiteral("999"));
    // A NULL bank column shows both fields empty.
    shown = bankFields(QVariant(), QStringLiteral("999"));
    EXPECT_TRUE(shown.first.isEmpty() && shown.second.isEmpty());
}

// Keys get a "$" prefix, roots have image 1 and an empty parent key, and children have image 2.
// Output is depth-first: A11, listed after A2, still comes right under A1.
TEST(DepartmentTree, DepthFirstAndEndedParentHidesItsBranch)
{
    // X's parent X0 has ended (not in the list): X and Y below it never appear.
    const QVector<Department> list{{"A", "总部", ""},  {"A1", "一部", "A"}, {"A2", "二部", "A"},
                                   {"A11", "一组", "A1"}, {"B", "分部", ""}, {"X", "孤儿", "X0"},
                                   {"Y", "孙", "X"}};
    const QVector<DepartmentNode> nodes = DepartmentTreeBuilder(list).BuildDepartmentTree();
    QStringList order;
    for (const auto &n : nodes)
        order << n.key + QLatin1Char('<') + n.parentKey + QLatin1Char(':') + QString::number(n.image);
    EXPECT_EQ(order.join(QLatin1Char(' ')),
              QStringLiteral("$A<:1 $A1<$A:2 $A11<$A1:2 $A2<$A:2 $B<:1"));
    EXPECT_EQ(nodes.first().text, QStringLiteral("A 总部"));
}

// Each key appears once. A cycle reached from a root stops when it meets a key already placed. E
// and F, which only point at each other, and G, its own parent, have no root and never appear.
TEST(DepartmentTree, DuplicatesAndLoopsEnd)
{
    // C is listed twice (two parent rows on the same day); C and D point at each other below A.
    const QVector<Department> list{{"A", "甲", ""}, {"C", "丙", "A"}, {"C", "丙", "D"}, {"D", "丁", "C"},
                                   {"E", "戊", "F"}, {"F", "己", "E"}, {"G", "庚", "G"}};
    const QVector<DepartmentNode> nodes = DepartmentTreeBuilder(list).BuildDepartmentTree();
    QStringList keys;
    for (const auto &n : nodes)
        keys << n.key;
    EXPECT_EQ(keys.join(QLatin1Char(' ')), QStringLiteral("$A $C $D"));
}

// Values beyond what the money column holds are refused with focus on field 13. The spaced digits
// show that blanks are removed before the range test.
TEST(ProjectValues, BalanceBaseBeyondTheMoneyColumnIsRefusedNamingIt)
{
    for (const char *typed : {"1e999", "1e16", "-922337203685478", "9 2 2 3 3 7 2 0 3 6 8 5 4 7 8"}) {
        ProjectForm f = validForm();
        f.field[13] = QString::fromUtf8(typed);
        const auto failure = checkForSave(f);
        ASSERT_TRUE(failure.has_value()) << typed;
        EXPECT_EQ(failure->message, QStringLiteral("结帐差额基数超出允许范围，请重新输入！")) << typed;
        EXPECT_EQ(failure->focusField, 13);
    }
    // The column's largest value, a negative number and a number followed by text all pass.
    for (const char *typed : {"922337203685477.5807", "-1e3", "12户"}) {
        ProjectForm f = validForm();
        f.field[13] = QString::fromUtf8(typed);
        EXPECT_FALSE(checkForSave(f).has_value()) << typed;
    }
}

// Byte-limited columns count each wide character as 2, so 11 of them make 22 bytes against a limit
// of 20. Name and 不动产详细地址 count characters. For the department, the limit applies to the code
// part: "D123456789X" is 11 bytes.
TEST(ProjectValues, ATextItsColumnCannotHoldIsNamedBeforeTheSave)
{
    const struct {
        int field;
        QString typed;
        const char *message;
    } cases[] = {{0, QString(21, QLatin1Char('P')), "项目代号太长（最多 20 个字节，一个汉字占 2 个），请重新输入！"},
                 {0, QString(11, QChar(0x9879)), "项目代号太长（最多 20 个字节，一个汉字占 2 个），请重新输入！"},
                 {1, QString(101, QChar(0x540D)), "名称太长（最多 100 个字），请重新输入！"},
                 {4, QString(51, QLatin1Char('8')), "业务电话太长（最多 50 个字节，一个汉字占 2 个），请重新输入！"},
                 {6, QStringLiteral("D123456789X 一部"), "对应部门太长（最多 10 个字节，一个汉字占 2 个），请重新输入！"},
                 {19, QString(401, QChar(0x5740)), "不动产详细地址太长（最多 400 个字），请重新输入！"}};
    for (const auto &c : cases) {
        ProjectForm f = validForm();
        f.field[c.field] = c.typed;
        const auto failure = checkForSave(f);
        ASSERT_TRUE(failure.has_value()) << c.message;
        EXPECT_EQ(failure->message, QString::fromUtf8(c.message));
        EXPECT_EQ(failure->focusField, c.field);
    }
    // at the limit, and a long description (ntext), still save
    ProjectForm f = validForm();
    // Ten wide characters are exactly 20 bytes, which is at the limit.
    f.field[0] = QString(10, QChar(0x9879));
    f.field[1] = QString(100, QChar(0x540D));
    f.field[10] = QString(5000, QChar(0x60C5));
    EXPECT_FALSE(checkForSave(f).has_value());
}
