// Saving and deleting a project through the window.
#include "ProjectFixture.h"
#include "ui/Messages.h"

#include <QApplication>
#include <QTest>

namespace {
// Title that every validation box in the check loop must carry. The loop compares it against each
// box the window shows.
const QString kTitle = QStringLiteral("系统提示");
}

// Each failing check stops the save at its own box, before any confirmation question is asked. The
// final assertion shows that none of these refused saves wrote to the project row, because its
// Updatedate keeps the value addProject seeded.
TEST_F(ProjectEditorTest, EachCheckShowsItsMessageAndFocus)
{
    const qlonglong a = addProject(QStringLiteral("A"), QStringLiteral("甲"));
    open();
    // QApplication::focusWidget is only set for the active window, so the focus assertions need
    // the window shown and active first.
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    // clearField below 100 blanks that field with spaces. 100+n puts "x y" into field n, so 115
    // fills the bank name (field 15) while the account stays empty; the account check then fires
    // with focus on Text9_16. -1 unselects Combo1.
    const struct {
        int clearField; // -1: unselect Combo1; 100+n: put text into field n
        const char *message;
        const char *focus;
    } cases[] = {
        {0, "项目代号不能为空！", "Text9_0"},     {1, "项目名称不能为空！", "Text9_1"},
        {2, "项目地址不能为空！", "Text9_2"},     {3, "项目负责人不能为空！", "Text9_3"},
        {6, "对应部门不能为空！", "Text9_6"},     {-1, "请选择项目类别！", "Combo1"},
        {115, "请输入银行账号！", "Text9_16"},    {116, "请输入开户银行名称！", "Text9_15"},
    };
    // Every case starts again from a valid form, so only the one broken input can fail.
    for (const auto &c : cases) {
        fillValid(QStringLiteral("A"));
        if (c.clearField == -1)
            child<QComboBox>(QStringLiteral("Combo1"))->setCurrentIndex(-1);
        else if (c.clearField >= 100)
            w->setFieldText(c.clearField - 100, QStringLiteral("x y"));
        else
            w->setFieldText(c.clearField, QStringLiteral("  "));
        // Focus is parked on Command1, so the focus assertion proves the save moved it rather than
        // finding it already there.
        button("Command1")->setFocus();
        // dialogs records every box the window shows; clearing it makes index 0 this case's box.
        dialogs.clear();
        button("Command3D20")->click();
        // Exactly one box: a refused check must not go on to ask the save question.
        ASSERT_EQ(dialogs.shown.size(), 1) << c.message;
        EXPECT_EQ(dialogs.shown.at(0).text, QString::fromUtf8(c.message));
        EXPECT_EQ(dialogs.shown.at(0).title, kTitle);
        EXPECT_EQ(dialogs.shown.at(0).icon, ui::Icon::Information);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(c.focus)) << c.message;
        // The two bank cases leave text in fields 15 and 16. Emptying both keeps a half-filled
        // bank pair from failing a later case.
        w->setFieldText(15, QString());
        w->setFieldText(16, QString());
    }
    // The refused saves left the row's Updatedate at its seeded value.
    EXPECT_EQ(column(a, QStringLiteral("Updatedate")).toString(), QStringLiteral("2024-01-01 00:00:00"));
}

// A new project is written only after Yes. Its values are derived from the fields, it appears as a
// new listed row, and a code already in the table is refused whether or not that project is still
// listed.
TEST_F(ProjectEditorTest, NewProjectIsSavedAndItsDuplicateRefused)
{
    addProject(QStringLiteral("A"), QStringLiteral("甲"));
    // The third argument gives OLD an end date, so it is in the table but not in the list.
    addProject(QStringLiteral("OLD"), QStringLiteral("已撤"), QStringLiteral("2020-01-01"));
    open();
    button("Command1")->click();
    // The blanks around a new code are trimmed: the lookup below finds GYD_DH='N1'.
    fillValid(QStringLiteral(" N1 "));
    // Blanks are dropped before the leading number is read: "1 200" is stored as 1200.
    w->setFieldText(13, QStringLiteral("1 200"));
    // Blanks are removed from both bank fields. 开户银行 then holds "name account" ("工商银行 62220001")
    // and 银行账号 holds the account alone.
    w->setFieldText(15, QStringLiteral("工商 银行"));
    w->setFieldText(16, QStringLiteral("6222 0001"));
    // A single quote and double quotes must reach the column exactly as typed.
    w->setFieldText(10, QStringLiteral("it's \"quoted\""));
    // answers are consumed in order by the questions the window asks; false answers the save
    // question with No.
    dialogs.answers << false;
    button("Command3D20")->click();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("您确定要保存新增的管理项目吗？")});
    // Still two rows (A and OLD): No writes nothing.
    EXPECT_EQ(count(QStringLiteral("设置管理处")), 2);

    dialogs.clear();
    dialogs.answers << true;
    button("Command3D20")->click();
    EXPECT_EQ(dialogs.messages(),
              (QStringList{QStringLiteral("您确定要保存新增的管理项目吗？"), QStringLiteral("管理项目保存成功！")}));
    const qlonglong id = db::scalar(db::MainConnection(), QStringLiteral("Select GYD_ID From 设置管理处 Where GYD_DH='N1'")).toLongLong();
    ASSERT_GT(id, 0);
    EXPECT_EQ(column(id, QStringLiteral("对应部门代号")).toString(), QStringLiteral("D2"));
    EXPECT_DOUBLE_EQ(column(id, QStringLiteral("结帐差额基数")).toDouble(), 1200);
    EXPECT_EQ(column(id, QStringLiteral("开户银行")).toString(), QStringLiteral("工商银行 62220001"));
    EXPECT_EQ(column(id, QStringLiteral("银行账号")).toString(), QStringLiteral("62220001"));
    EXPECT_EQ(column(id, QStringLiteral("管理处基本情况")).toString(), QStringLiteral("it's \"quoted\""));
    // 商用物业, czydh and 开始日期 come from the type choice, the operator and the save itself, not from
    // the text fields; 开始日期 is today's date.
    EXPECT_EQ(column(id, QStringLiteral("商用物业")).toInt(), 1);
    EXPECT_EQ(column(id, QStringLiteral("czydh")).toString(), QStringLiteral("E01"));
    const QDate today = QDate::currentDate();
    EXPECT_EQ(column(id, QStringLiteral("开始日期")).toString(), today.toString(QStringLiteral("yyyy-MM-dd")));
    // Empty fields are stored as NULL, not as empty text.
    EXPECT_TRUE(column(id, QStringLiteral("GYD_tel")).isNull());
    EXPECT_TRUE(column(id, QStringLiteral("接口调用")).isNull());
    // listed as a new row and shown as a listed project (its code read-only), lock table untouched
    ASSERT_EQ(grid()->rows(), 3);
    EXPECT_EQ(grid()->row(), 2);
    // Column 0 is the running number, column 11 the hidden GYD_ID.
    EXPECT_EQ(grid()->textMatrix(2, 0), QStringLiteral("2"));
    EXPECT_EQ(grid()->textMatrix(2, 1), QStringLiteral("N1"));
    EXPECT_EQ(grid()->textMatrix(2, 4), QStringLiteral("二部"));
    EXPECT_EQ(grid()->textMatrix(2, 11), QString::number(id));
    EXPECT_EQ(w->fieldText(0), QStringLiteral("N1"));
    EXPECT_TRUE(field(0)->isReadOnly());
    EXPECT_EQ(button("Command1")->text(), QStringLiteral("新增"));
    // A new save writes nothing to the lock table.
    EXPECT_EQ(count(QStringLiteral("房产信息编辑设定")), 0);

    // the same code again, and the code of an ended project
    for (const QString &code : {QStringLiteral("N1"), QStringLiteral("OLD")}) {
        // Each pass enters new mode, tries the duplicate code, then leaves new mode again through
        // the same button.
        button("Command1")->click();
        fillValid(code);
        dialogs.clear();
        dialogs.answers << true;
        button("Command3D20")->click();
        // The code test runs against the whole table: OLD is refused although it is not listed.
        EXPECT_EQ(dialogs.lastText(), QStringLiteral("项目代号重复，请重新填写！")) << code.toStdString();
        EXPECT_EQ(count(QStringLiteral("设置管理处")), 3);
        // A refused save stays in new mode, which is why the button still reads 取消 and is clicked
        // once more to leave it.
        EXPECT_EQ(button("Command1")->text(), QStringLiteral("取消"));
        button("Command1")->click();
    }
    EXPECT_EQ(grid()->rows(), 3);
}

// With only the header row there is no project to save in edit mode. The first new save appends
// row 1 and numbers it 1.
TEST_F(ProjectEditorTest, FirstProjectCanBeAddedToAnEmptyList)
{
    open();
    ASSERT_EQ(grid()->rows(), 1);
    button("Command3D20")->click(); // edit mode without a project: nothing
    EXPECT_TRUE(dialogs.shown.isEmpty());
    button("Command1")->click();
    fillValid(QStringLiteral("FIRST"));
    dialogs.answers << true;
    button("Command3D20")->click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("管理项目保存成功！"));
    ASSERT_EQ(grid()->rows(), 2);
    EXPECT_EQ(grid()->textMatrix(1, 1), QStringLiteral("FIRST"));
    EXPECT_EQ(grid()->textMatrix(1, 0), QStringLiteral("1"));
}

// An edit save writes the trimmed fields over the current project without touching its code. It
// refreshes that grid row in place and records the new Updatedate, so a second save is not taken
// for someone else's change.
TEST_F(ProjectEditorTest, EditSaveRefreshesTheRow)
{
    addProject(QStringLiteral("A"), QStringLiteral("甲"));
    const qlonglong b = addProject(QStringLiteral("B"), QStringLiteral("乙"));
    open();
    clickRow(2);
    // Stored trimmed as "新名", while the field keeps its blanks (asserted below).
    w->setFieldText(1, QStringLiteral("  新名 "));
    // Only the code part of "code name" is stored; the grid's department column shows the name.
    w->setFieldText(6, QStringLiteral("D2 二部"));
    w->setFieldText(4, QStringLiteral("8888"));
    dialogs.answers << true;
    button("Command3D20")->click();
    EXPECT_EQ(dialogs.messages(),
              (QStringList{QStringLiteral("您确定要保存修改的管理项目吗？"), QStringLiteral("管理项目保存成功！")}));
    EXPECT_EQ(column(b, QStringLiteral("GYD_Name")).toString(), QStringLiteral("新名"));
    EXPECT_EQ(column(b, QStringLiteral("GYD_DH")).toString(), QStringLiteral("B"));
    // The save stamps a new Updatedate; the stale-row check later compares against it.
    EXPECT_NE(column(b, QStringLiteral("Updatedate")).toString(), QStringLiteral("2024-01-01 00:00:00"));
    EXPECT_EQ(grid()->rows(), 3);
    EXPECT_EQ(grid()->row(), 2);
    EXPECT_EQ(grid()->textMatrix(2, 2), QStringLiteral("新名"));
    EXPECT_EQ(grid()->textMatrix(2, 4), QStringLiteral("二部"));
    EXPECT_EQ(grid()->textMatrix(2, 6), QStringLiteral("8888"));
    EXPECT_EQ(w->fieldText(1), QStringLiteral("  新名 ")); // the fields keep their contents
    // a second save of the same project goes through: the window knows what it wrote
    dialogs.clear();
    dialogs.answers << true;
    w->setFieldText(5, QStringLiteral("7777"));
    button("Command3D20")->click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("管理项目保存成功！"));
    // The second save, made after the window's own stamp changed, did reach the column.
    EXPECT_EQ(column(b, QStringLiteral("GYD_wxtel")).toString(), QStringLiteral("7777"));
}

// A row changed behind the window's back (new Updatedate) is never overwritten. No to the question
// keeps the typing and writes nothing; Yes reloads the row into the fields and the list; only the
// next save writes.
TEST_F(ProjectEditorTest, ChangeBySomeoneElseIsRefused)
{
    const qlonglong a = addProject(QStringLiteral("A"), QStringLiteral("甲"));
    open();
    // Changes the name, a phone number and the stamp directly, so the Updatedate the window read
    // no longer matches.
    db.exec(QStringLiteral("Update 设置管理处 Set GYD_Name='别人改的', GYD_tel='1111', Updatedate='2024-02-02 00:00:00' "
                           "Where GYD_ID=?"),
            {a});
    w->setFieldText(1, QStringLiteral("我改的"));
    // 否: the typing stays on screen, nothing is written
    dialogs.answers << true << false;
    button("Command3D20")->click();
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(dialogs.shown.at(1).text, ui::changedBySomeoneElseQuestion());
    EXPECT_EQ(dialogs.shown.at(1).kind, testing_support::Shown::Question);
    EXPECT_EQ(dialogs.shown.at(1).title, QStringLiteral("系统提示"));
    EXPECT_EQ(column(a, QStringLiteral("GYD_Name")).toString(), QStringLiteral("别人改的"));
    EXPECT_EQ(w->fieldText(1), QStringLiteral("我改的"));
    // The list row also keeps the name it was loaded with.
    EXPECT_EQ(grid()->textMatrix(1, 2), QStringLiteral("甲"));
    // saved again, still refused: the typing never goes over the change it has not seen
    dialogs.clear();
    dialogs.answers << true << false;
    // Unchanged on the second try: the refusal did not adopt the new stamp.
    button("Command3D20")->click();
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(dialogs.shown.at(1).text, ui::changedBySomeoneElseQuestion());
    EXPECT_EQ(column(a, QStringLiteral("GYD_Name")).toString(), QStringLiteral("别人改的"));
    // 是: the row as it now stands, in the fields and in the list
    dialogs.clear();
    dialogs.answers << true << true;
    // Yes replaces the fields with the stored row, discarding "我改的".
    button("Command3D20")->click();
    EXPECT_EQ(w->fieldText(1), QStringLiteral("别人改的"));
    EXPECT_EQ(w->fieldText(4), QStringLiteral("1111"));
    EXPECT_EQ(grid()->textMatrix(1, 2), QStringLiteral("别人改的"));
    EXPECT_EQ(grid()->textMatrix(1, 6), QStringLiteral("1111"));

    // the next save writes the operator's new change and keeps the other one
    dialogs.clear();
    // With the reloaded stamp this save goes through and keeps the other writer's 1111 in GYD_tel,
    // because that value is now in field 4.
    w->setFieldText(5, QStringLiteral("2222"));
    dialogs.answers << true;
    button("Command3D20")->click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("管理项目保存成功！"));
    EXPECT_EQ(column(a, QStringLiteral("GYD_Name")).toString(), QStringLiteral("别人改的"));
    EXPECT_EQ(column(a, QStringLiteral("GYD_tel")).toString(), QStringLiteral("1111"));
    EXPECT_EQ(column(a, QStringLiteral("GYD_wxtel")).toString(), QStringLiteral("2222"));
}

// When the row has vanished, the save writes nothing and gives a plain message instead of the
// question; the list row is emptied.
TEST_F(ProjectEditorTest, ProjectDeletedBySomeoneElseIsNotWritten)
{
    const qlonglong a = addProject(QStringLiteral("A"), QStringLiteral("甲"));
    open();
    db.exec(QStringLiteral("Delete From 设置管理处 Where GYD_ID=?"), {a});
    // Only one answer is queued, for the save question, because a deleted row asks nothing
    // further.
    dialogs.answers << true;
    button("Command3D20")->click();
    // the list shows the project as it now stands: gone, with the message the other windows give
    EXPECT_EQ(dialogs.lastText(), ui::changedBySomeoneElseMessage());
    EXPECT_EQ(count(QStringLiteral("设置管理处")), 0);
    EXPECT_EQ(grid()->textMatrix(1, 1), QString());
}

// After a new save the window is in edit mode on the saved row. Typing another project's code into
// it is refused, so the edit save can never take that code, and 新增 is the only way to add another
// project.
TEST_F(ProjectEditorTest, CodeAfterANewSaveIsReadOnlyAndTheNextProjectIsAdded)
{
    addProject(QStringLiteral("A"), QStringLiteral("甲"));
    open();
    button("Command1")->click();
    fillValid(QStringLiteral("N"));
    dialogs.answers << true;
    button("Command3D20")->click();
    // the new row is shown in edit mode: its code can no longer be typed over
    EXPECT_EQ(w->fieldText(0), QStringLiteral("N"));
    EXPECT_TRUE(field(0)->isReadOnly());
    // a code put into the field all the same never takes another project's code
    fillValid(QStringLiteral("A"));
    dialogs.clear();
    dialogs.answers << true;
    button("Command3D20")->click();
    // The code field was filled anyway, and the edit save refuses it as a duplicate of A.
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("项目代号重复，请重新填写！"));
    EXPECT_EQ(db::scalar(db::MainConnection(), QStringLiteral("Select count(*) From 设置管理处 Where GYD_DH='A'")).toInt(), 1);
    // the next project comes through 新增 and is added beside N, which stays
    button("Command1")->click();
    fillValid(QStringLiteral("N2"));
    dialogs.answers << true;
    button("Command3D20")->click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("管理项目保存成功！"));
    EXPECT_EQ(grid()->textMatrix(2, 1), QStringLiteral("N"));
    EXPECT_EQ(grid()->textMatrix(3, 1), QStringLiteral("N2"));
    EXPECT_EQ(count(QStringLiteral("设置管理处")), 3);
}

// Deleting asks first, removes only the 设置管理处 row, renumbers the remaining rows and shows the row
// that became current.
TEST_F(ProjectEditorTest, DeleteRemovesTheRowAndRenumbers)
{
    addProject(QStringLiteral("A"), QStringLiteral("甲"));
    const qlonglong b = addProject(QStringLiteral("B"), QStringLiteral("乙"));
    addProject(QStringLiteral("C"), QStringLiteral("丙"));
    // A lock row for B that the delete must leave in place.
    db.exec(QStringLiteral("Insert Into 房产信息编辑设定 (管理处, 锁定) Values ('B', 1)"));
    open();
    clickRow(2);
    // No to the delete question keeps all three projects.
    dialogs.answers << false;
    button("Command3D22")->click();
    // The question names the project as "code name" inside 【】.
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("您确定要删除【B 乙】管理项目吗？"));
    EXPECT_EQ(count(QStringLiteral("设置管理处")), 3);
    dialogs.answers << true;
    button("Command3D22")->click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("管理项目删除成功！"));
    // Null here means no row with B's id remains.
    EXPECT_TRUE(column(b, QStringLiteral("GYD_ID")).isNull());
    EXPECT_EQ(count(QStringLiteral("房产信息编辑设定")), 1); // other tables untouched
    ASSERT_EQ(grid()->rows(), 3);
    EXPECT_EQ(grid()->textMatrix(2, 1), QStringLiteral("C"));
    // C moves up into row 2 and takes the number 2.
    EXPECT_EQ(grid()->textMatrix(2, 0), QStringLiteral("2"));
    EXPECT_EQ(w->fieldText(0), QStringLiteral("C")); // the row that became current is shown
}

// In new mode, delete shows its refusal straight away, without a question.
TEST_F(ProjectEditorTest, NewModeRefusesDelete)
{
    addProject(QStringLiteral("A"), QStringLiteral("甲"));
    open();
    button("Command1")->click();
    button("Command3D22")->click();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("新增状态时不能删除！")});
    EXPECT_EQ(count(QStringLiteral("设置管理处")), 1);
}

// Removing the last project leaves the header plus one blank current row rather than the header
// alone. Delete ignores that row, and the next new save fills it instead of adding a third row.
TEST_F(ProjectEditorTest, DeletingTheOnlyProjectLeavesOneEmptyRowForTheNext)
{
    addProject(QStringLiteral("A"), QStringLiteral("甲"));
    open();
    dialogs.answers << true;
    button("Command3D22")->click();
    EXPECT_EQ(count(QStringLiteral("设置管理处")), 0);
    ASSERT_EQ(grid()->rows(), 2);
    EXPECT_EQ(grid()->row(), 1);
    EXPECT_EQ(grid()->textMatrix(1, 1), QString());
    EXPECT_EQ(grid()->textMatrix(0, 1), QStringLiteral("代号"));
    // the empty row is no project: nothing to delete
    dialogs.clear();
    // The blank row has no id, so delete neither asks nor reports.
    button("Command3D22")->click();
    EXPECT_TRUE(dialogs.shown.isEmpty());

    button("Command1")->click();
    fillValid(QStringLiteral("NEXT"));
    dialogs.answers << true;
    button("Command3D20")->click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("管理项目保存成功！"));
    // Still two rows: the new project took the blank row.
    ASSERT_EQ(grid()->rows(), 2);
    EXPECT_EQ(grid()->textMatrix(1, 0), QStringLiteral("1"));
    EXPECT_EQ(grid()->textMatrix(1, 1), QStringLiteral("NEXT"));
}
