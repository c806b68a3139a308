/*
 * Checks that the operator status bar shows label and value pairs for operator, department and
 * post in panels 1 to 6, today's date in panel 7 and an eight-character time in panel 8.
 */
#include "ui/StatusBar.h"

#include <QDate>

#include <gtest/gtest.h>

TEST(OperatorStatusBar, PanelsCarryNamesDateAndTime)
{
    ui::OperatorStatusBar bar(QStringLiteral("张三"), QStringLiteral("工程部"), QStringLiteral("主管"));
    const QStringList expected{QStringLiteral("操作员"), QStringLiteral("张三"), QStringLiteral("部门"),
                               QStringLiteral("工程部"), QStringLiteral("岗位"), QStringLiteral("主管")};
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(bar.panelText(i + 1), expected.at(i));
    EXPECT_EQ(bar.panelText(7), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    EXPECT_EQ(bar.panelText(8).size(), 8); // HH:mm:ss
}
