// The project list, showing a project, new mode and the department picker.
#include "ProjectFixture.h"

#include <QApplication>
#include "ui/Twips.h"

#include <QFontMetrics>
#include <QTest>

// Only projects without an end date are listed, ordered by code and not by insertion. The
// department column shows the department name, or nothing when the project has none, and the last
// column holds the hidden id.
TEST_F(ProjectEditorTest, ListsOnlyCurrentProjectsInCodeOrder)
{
    const qlonglong b = addProject(QStringLiteral("B2"), QStringLiteral("乙"));
    addProject(QStringLiteral("A0"), QStringLiteral("已撤"), QStringLiteral("2020-01-01"));
    // The third argument is the end date, the fourth the department code; a null code gives the
    // blank column checked below.
    const qlonglong a = addProject(QStringLiteral("A1"), QStringLiteral("甲"), QVariant(), QVariant());
    addProject(QStringLiteral("C3"), QStringLiteral("丙"), QVariant(), QStringLiteral("D2"));
    open();
    ui::FlexGrid *g = grid();
    ASSERT_EQ(g->rows(), 4);
    EXPECT_EQ(g->cols(), 12);
    const QStringList header{"序", "代号", "名称", "地址", "对应部门", "负责人", "业务电话", "维修电话", "传真", "联系电话一", "联系电话二", ""};
    for (int c = 0; c < 12; ++c)
        EXPECT_EQ(g->textMatrix(0, c), header.at(c));
    EXPECT_EQ(g->textMatrix(1, 1), QStringLiteral("A1"));
    EXPECT_EQ(g->textMatrix(2, 1), QStringLiteral("B2"));
    EXPECT_EQ(g->textMatrix(3, 1), QStringLiteral("C3"));
    EXPECT_EQ(g->textMatrix(3, 0), QStringLiteral("3"));
    EXPECT_EQ(g->textMatrix(1, 4), QString());           // no department
    EXPECT_EQ(g->textMatrix(2, 4), QStringLiteral("一部"));
    EXPECT_EQ(g->textMatrix(3, 4), QStringLiteral("二部"));
    EXPECT_EQ(g->textMatrix(1, 11), QString::number(a));
    EXPECT_EQ(g->textMatrix(2, 11), QString::number(b));
    EXPECT_EQ(g->colWidth(11), 0);
    EXPECT_TRUE(g->isColumnHidden(11));
    // the first project is shown
    EXPECT_EQ(g->row(), 1);
    EXPECT_EQ(w->fieldText(0), QStringLiteral("A1"));
    // In edit mode the code cannot be typed over, and Check1 is enabled for a project with a code.
    EXPECT_TRUE(field(0)->isReadOnly());
    EXPECT_TRUE(child<QCheckBox>(QStringLiteral("Check1"))->isEnabled());
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// With no current project, every field is empty, Check1 is disabled and the status list falls back
// to 在管.
TEST_F(ProjectEditorTest, EmptyTableShowsHeaderOnlyAndEmptyFields)
{
    addProject(QStringLiteral("Z9"), QStringLiteral("已撤"), QStringLiteral("2020-01-01"));
    open();
    EXPECT_EQ(grid()->rows(), 1);
    for (int i = 0; i < editors::ProjectEditor::kFieldCount; ++i)
        EXPECT_TRUE(w->fieldText(i).isEmpty()) << i;
    EXPECT_FALSE(child<QCheckBox>(QStringLiteral("Check1"))->isEnabled());
    EXPECT_EQ(child<QComboBox>(QStringLiteral("Combo2"))->currentText(), QStringLiteral("在管"));
    // deleting does nothing and asks nothing
    button("Command3D22")->click();
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// Each stored column lands in its field (the list index is the field index). Field 6 is "code
// name", and the bank column is split at its space, ignoring 银行账号. 商用物业 selects the Combo1 index,
// and 接口调用=1 checks Check2.
TEST_F(ProjectEditorTest, ShowsAllFieldsAndSplitsTheBankAtItsSpace)
{
    const qlonglong id = addProject(QStringLiteral("P1"), QStringLiteral("甲"));
    db.exec(QStringLiteral("Update 设置管理处 Set GYD_Name_eng='Jia', GYD_tel='1', GYD_wxtel='2', 传真='3', 联系电话1='4', "
                           "联系电话2='5', 管理处基本情况='多\n行', 办公地址_eng='Road', 单位名称='户', 开户银行='工商银行 6222', "
                           "银行账号='999', 不动产地址='不1', 不动产详细地址='不2', 结帐差额基数=12.5, 商用物业=2, "
                           "运营状态='撤管', 接口调用=1 Where GYD_ID=?"),
            {id});
    open();
    const QStringList expected{"P1", "甲", "地址", "负责人", "1", "2", "D1 一部", "3", "4", "5", "多\n行", "Jia",
                               "Road", "12.5", "户", "工商银行", "6222", "", "不1", "不2"};
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(w->fieldText(i), expected.at(i)) << "Text9_" << i;
    EXPECT_EQ(child<QComboBox>(QStringLiteral("Combo1"))->currentIndex(), 2);
    EXPECT_EQ(child<QComboBox>(QStringLiteral("Combo2"))->currentText(), QStringLiteral("撤管"));
    EXPECT_TRUE(child<QCheckBox>(QStringLiteral("Check2"))->isChecked());
}

// A stored type or status that matches no entry shows no selection, while a NULL status shows 在管.
TEST_F(ProjectEditorTest, UnknownTypeOrStatusShowsNoEntry)
{
    const qlonglong a = addProject(QStringLiteral("A"), QStringLiteral("甲"));
    const qlonglong b = addProject(QStringLiteral("B"), QStringLiteral("乙"));
    const qlonglong c = addProject(QStringLiteral("C"), QStringLiteral("丙"));
    db.exec(QStringLiteral("Update 设置管理处 Set 商用物业=5, 运营状态='停业' Where GYD_ID=?"), {a});
    db.exec(QStringLiteral("Update 设置管理处 Set 商用物业=Null, 运营状态=Null Where GYD_ID=?"), {b});
    db.exec(QStringLiteral("Update 设置管理处 Set 商用物业=-1 Where GYD_ID=?"), {c});
    open();
    auto *type = child<QComboBox>(QStringLiteral("Combo1"));
    auto *status = child<QComboBox>(QStringLiteral("Combo2"));
    EXPECT_EQ(type->currentIndex(), -1);
    EXPECT_EQ(status->currentIndex(), -1);
    clickRow(2);
    EXPECT_EQ(type->currentIndex(), -1);
    EXPECT_EQ(status->currentText(), QStringLiteral("在管"));
    clickRow(3);
    EXPECT_EQ(type->currentIndex(), -1);
    // a status stored with a trailing blank is that status, as the server compares it
    db.exec(QStringLiteral("Update 设置管理处 Set 运营状态='撤管 ' Where GYD_ID=?"), {c});
    // Moving off and back again re-reads C after the direct update.
    clickRow(1);
    clickRow(3);
    EXPECT_EQ(status->currentText(), QStringLiteral("撤管"));
}

// A column's width is its widest text in twips plus 90, so the short name does not widen it and
// the id column stays at 0.
TEST_F(ProjectEditorTest, ColumnsGrowToTheirWidestTextOnly)
{
    const QString longName = QStringLiteral("一个名字非常非常非常长的管理项目名称用来撑宽列");
    addProject(QStringLiteral("A"), longName);
    addProject(QStringLiteral("B"), QStringLiteral("短"));
    open();
    const int expected = ui::toTwips(QFontMetrics(w->font()).horizontalAdvance(longName)) + 90;
    EXPECT_EQ(grid()->colWidth(2), expected);
    EXPECT_EQ(grid()->colWidth(11), 0);
}

// A click and the Down key both make the row current and show it. Setting the header cell current
// leaves row 3 current.
TEST_F(ProjectEditorTest, ClickingARowShowsItAndKeyboardMovesShowToo)
{
    addProject(QStringLiteral("A"), QStringLiteral("甲"));
    addProject(QStringLiteral("B"), QStringLiteral("乙"), QVariant(), QStringLiteral("D2"));
    addProject(QStringLiteral("C"), QStringLiteral("丙"));
    open();
    clickRow(2);
    EXPECT_EQ(w->fieldText(1), QStringLiteral("乙"));
    EXPECT_EQ(w->fieldText(6), QStringLiteral("D2 二部"));
    QTest::keyClick(grid(), Qt::Key_Down);
    EXPECT_EQ(grid()->row(), 3);
    EXPECT_EQ(w->fieldText(0), QStringLiteral("C"));
    // the header row never becomes current
    grid()->setCurrentCell(0, 1);
    EXPECT_EQ(grid()->row(), 3);
}

TEST_F(ProjectEditorTest, DraggingToAnotherRowShowsThatRowsProject)
{
    const qlonglong a = addProject(QStringLiteral("A"), QStringLiteral("甲"));
    const qlonglong b = addProject(QStringLiteral("B"), QStringLiteral("乙"));
    addProject(QStringLiteral("C"), QStringLiteral("丙"));
    open();
    w->show();
    // Cell rectangles and mouse events need the window laid out and exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    ui::FlexGrid *g = grid();
    QWidget *vp = g->viewport();
    const QPoint from = g->cellRect(1, 2).center(), to = g->cellRect(2, 2).center();
    // Press on row 1, release on row 2: the row under the release becomes current and is shown.
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(vp, to);
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, to);
    ASSERT_EQ(g->row(), 2);
    EXPECT_EQ(w->fieldText(0), QStringLiteral("B"));
    EXPECT_EQ(w->fieldText(1), QStringLiteral("乙"));

    // the save then changes the current row's project
    w->setFieldText(4, QStringLiteral("5555"));
    dialogs.answers << true;
    button("Command3D20")->click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("管理项目保存成功！"));
    EXPECT_EQ(column(b, QStringLiteral("GYD_tel")).toString(), QStringLiteral("5555"));
    // The save went to B, the row current after the drag, and left A alone.
    EXPECT_TRUE(column(a, QStringLiteral("GYD_tel")).isNull());

    // a click on the row already current shows it again, leaving new mode
    button("Command1")->click();
    ASSERT_TRUE(w->isNewMode());
    clickRow(2);
    EXPECT_FALSE(w->isNewMode());
    EXPECT_EQ(w->fieldText(0), QStringLiteral("B"));
}

// If the row was deleted after listing, clicking it empties the fields and the flags. Check1 is
// disabled because its code would be empty.
TEST_F(ProjectEditorTest, ProjectGoneSinceListedShowsEmptyFields)
{
    const qlonglong a = addProject(QStringLiteral("A"), QStringLiteral("甲"));
    const qlonglong b = addProject(QStringLiteral("B"), QStringLiteral("乙"));
    db.exec(QStringLiteral("Update 设置管理处 Set 接口调用=1 Where GYD_ID=?"), {a});
    open();
    ASSERT_TRUE(child<QCheckBox>(QStringLiteral("Check2"))->isChecked());   // A's flag shown
    db.exec(QStringLiteral("Delete From 设置管理处 Where GYD_ID=?"), {b});
    clickRow(2);
    EXPECT_TRUE(w->fieldText(0).isEmpty());
    EXPECT_TRUE(w->fieldText(1).isEmpty());
    // nothing of project A is left in the flags, and the lock box cannot write for an empty code
    EXPECT_FALSE(child<QCheckBox>(QStringLiteral("Check2"))->isChecked());
    EXPECT_FALSE(child<QCheckBox>(QStringLiteral("Check1"))->isEnabled());
}

// Entering new mode empties the fields, unlocks the code and unselects the type. Leaving it locks
// the code again but keeps what was typed, without reloading the project.
TEST_F(ProjectEditorTest, ToggleNewProjectTwiceKeepsTypedFields)
{
    addProject(QStringLiteral("A"), QStringLiteral("甲"));
    open();
    QPushButton *mode = button("Command1");
    mode->click();
    EXPECT_EQ(mode->text(), QStringLiteral("取消"));
    EXPECT_TRUE(w->fieldText(0).isEmpty());
    EXPECT_TRUE(w->fieldText(1).isEmpty());
    EXPECT_FALSE(field(0)->isReadOnly());
    EXPECT_EQ(child<QComboBox>(QStringLiteral("Combo1"))->currentIndex(), -1);
    w->setFieldText(1, QStringLiteral("打了一半"));
    mode->click();
    EXPECT_EQ(mode->text(), QStringLiteral("新增"));
    EXPECT_TRUE(field(0)->isReadOnly());
    EXPECT_EQ(w->fieldText(1), QStringLiteral("打了一半"));
    EXPECT_TRUE(w->fieldText(0).isEmpty());
}

// The picker marks the node whose text equals field 6 exactly and disables the four command
// buttons while it is open. A double-click writes that node's "code name" into field 6 and closes
// it.
TEST_F(ProjectEditorTest, TreeSelectsTheExactNodeAndPicks)
{
    // D9 has an end date, so it and everything below it (D4, and D5 under D4) are left out. D3
    // appears through its later parent D1.
    db.exec(QStringLiteral("Insert Into 职能部门new (职能部门编号, 职能部门名称, 终止日期) Values ('D9', '撤销部', '2020-01-01'),"
                           " ('D3', '三部', Null), ('D4', '四部', Null), ('D5', '五部', Null)"));
    // D3 first under D9 (ended), later under D1; D4 under the ended D9; D5 below D4
    db.exec(QStringLiteral("Insert Into 上级部门new (职能部门编号, 上级部门编号, 起始日期) Values ('D3', 'D9', '2019-01-01'),"
                           " ('D3', 'D1', '2021-01-01'), ('D4', 'D9', '2021-01-01'), ('D5', 'D4', '2021-01-01')"));
    addProject(QStringLiteral("A"), QStringLiteral("甲"));
    open();
    auto *tree = child<QTreeWidget>(QStringLiteral("TreeView1"));
    QStringList tops;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        tops << tree->topLevelItem(i)->text(0);
    EXPECT_EQ(tops, (QStringList{"D1 一部", "D2 二部"}));
    ASSERT_EQ(tree->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), QStringLiteral("D3 三部"));
    EXPECT_TRUE(tree->findItems(QStringLiteral("D4 四部"), Qt::MatchRecursive).isEmpty());
    EXPECT_TRUE(tree->findItems(QStringLiteral("D5 五部"), Qt::MatchRecursive).isEmpty());
    EXPECT_EQ(tree->toolTip(), QStringLiteral("双击部门选中"));

    w->setFieldText(6, QStringLiteral("D3 三部"));
    button("Command5")->click();
    EXPECT_FALSE(tree->isHidden());
    ASSERT_NE(tree->currentItem(), nullptr);
    EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("D3 三部"));
    for (const char *b : {"Command1", "Command3D20", "Command3D22", "Command3D8"})
        EXPECT_FALSE(button(b)->isEnabled()) << b;
    // pick another department
    tree->setCurrentItem(tree->topLevelItem(1));
    emit tree->itemDoubleClicked(tree->topLevelItem(1), 0);
    EXPECT_TRUE(tree->isHidden());
    EXPECT_EQ(w->fieldText(6), QStringLiteral("D2 二部"));
    for (const char *b : {"Command1", "Command3D20", "Command3D22", "Command3D8"})
        EXPECT_TRUE(button(b)->isEnabled()) << b;

    // a bare code matches no node
    w->setFieldText(6, QStringLiteral("D3"));
    button("Command5")->click();
    EXPECT_EQ(tree->currentItem(), nullptr);
    // A second click on Command5 closes the picker and enables the buttons again.
    button("Command5")->click();
    EXPECT_TRUE(tree->isHidden());
    EXPECT_TRUE(button("Command3D20")->isEnabled());
}

// Load and show failures become message boxes titled 提示, in the form "错误号：" then "\r\n错误描述：",
// while the window keeps working.
TEST_F(ProjectEditorTest, LoadAndShowErrorsAreReportedNotFatal)
{
    addProject(QStringLiteral("A"), QStringLiteral("甲"));
    addProject(QStringLiteral("B"), QStringLiteral("乙"));
    db.exec(QStringLiteral("Drop Table 职能部门new"));
    open();
    // the department name of each listed project, then the tree
    const QStringList shown = dialogs.messages();
    // One box per listed project's department lookup (two here) plus one for the tree.
    ASSERT_GE(shown.size(), 3);
    EXPECT_TRUE(shown.at(0).startsWith(QStringLiteral("错误号："))) << shown.at(0).toStdString();
    EXPECT_TRUE(shown.at(0).contains(QStringLiteral("\r\n错误描述：")));
    EXPECT_EQ(dialogs.shown.at(0).title, QStringLiteral("提示"));
    // The projects are still listed despite the failed lookups.
    EXPECT_EQ(grid()->rows(), 3);
    EXPECT_EQ(child<QTreeWidget>(QStringLiteral("TreeView1"))->topLevelItemCount(), 0);

    dialogs.clear();
    db.exec(QStringLiteral("Drop Table 设置管理处"));
    // Showing a row of the dropped table reports once and leaves the fields empty.
    clickRow(2);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_FALSE(dialogs.shown.at(0).text.isEmpty());
    EXPECT_TRUE(w->fieldText(0).isEmpty());

    dialogs.clear();
    w.reset();
    open();
    // Reopened on the dropped table, the list shows the header only.
    ASSERT_EQ(dialogs.shown.size(), 2); // the list query and the tree
    EXPECT_EQ(grid()->rows(), 1);
}

// A department code read back blank-padded from its char(10) column: the field shows "code name", the
// tree finds and selects it, and the save stores the code without the blanks.
TEST_F(ProjectEditorTest, APaddedDepartmentCodeIsShownSelectedAndStoredWithoutItsBlanks)
{
    // The code is stored padded to ten characters, the way a char(10) column returns it.
    db.exec(QStringLiteral("Insert Into 职能部门new (职能部门编号, 职能部门名称) Values ('D7        ', '七部')"));
    db.exec(QStringLiteral("Insert Into 上级部门new (职能部门编号, 上级部门编号, 起始日期) Values ('D7        ', 'D1        ', "
                           "'2021-01-01')"));
    const qlonglong id = addProject(QStringLiteral("A"), QStringLiteral("甲"), QVariant(), QStringLiteral("D7        "));
    open();
    clickRow(1);
    EXPECT_EQ(w->fieldText(6), QStringLiteral("D7 七部"));
    EXPECT_EQ(grid()->textMatrix(1, 4), QStringLiteral("七部"));
    auto *tree = child<QTreeWidget>(QStringLiteral("TreeView1"));
    ASSERT_EQ(tree->findItems(QStringLiteral("D7 七部"), Qt::MatchRecursive | Qt::MatchExactly).size(), 1);
    button("Command5")->click();
    ASSERT_NE(tree->currentItem(), nullptr);
    EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("D7 七部"));
    // The padded parent code also finds its parent, so D7 sits under D1.
    EXPECT_EQ(tree->currentItem()->parent() ? tree->currentItem()->parent()->text(0) : QString(), QStringLiteral("D1 一部"));
    emit tree->itemDoubleClicked(tree->currentItem(), 0);
    EXPECT_EQ(w->fieldText(6), QStringLiteral("D7 七部"));

    w->setFieldText(1, QStringLiteral("甲二"));
    dialogs.answers << true;
    button("Command3D20")->click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("管理项目保存成功！")) << dialogs.messages().join('|').toStdString();
    // The stored code has its padding removed.
    EXPECT_EQ(column(id, QStringLiteral("对应部门代号")).toString(), QStringLiteral("D7"));
}
