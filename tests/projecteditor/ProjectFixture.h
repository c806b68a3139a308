/*
 * Gives each project editor test a fresh TestDb, scripted dialogs and operator E01, with
 * departments D1 and D2 already stored. Projects are inserted straight into 设置管理处 by SQL and read
 * back with column() and count(), so no check depends on the window. open() builds the
 * ProjectEditor in w. Every widget helper (child, grid, field, button, clickRow, fillValid)
 * dereferences w, so open() must come first. Widgets are found by object name.
 */
#pragma once
// A fresh database, scripted dialogs and a login for the project editor tests.
#include "ScriptedDialogs.h"
#include "TestDb.h"

#include "editors/ProjectEditor.h"
#include "login/LoginState.h"
#include "ui/FlexGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>
#include <memory>

class ProjectEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // loginState() is shared by the whole process and some tests switch to E02, so it is
        // cleared before operator E01 is set again.
        login::loginState().clear();
        login::loginState().EmployeeNo = QStringLiteral("E01");
        login::loginState().EmployeeName = QStringLiteral("张三");
        db.exec(QStringLiteral("Insert Into 职能部门new (职能部门编号, 职能部门名称) Values ('D1', '一部'), ('D2', '二部')"));
    }

    // Adds a project; returns its GYD_ID.
    qlonglong addProject(const QString &code, const QString &name, const QVariant &ended = QVariant(),
                         const QVariant &dept = QStringLiteral("D1"))
    {
        db.exec(QStringLiteral("Insert Into 设置管理处 (GYD_DH, GYD_Name, 办公地址, GYD_fzrName, 对应部门代号, 终止日期, "
                               "商用物业, 运营状态, Updatedate) Values (?, ?, '地址', '负责人', ?, ?, 0, '在管', "
                               "'2024-01-01 00:00:00')"),
                {code, name, dept, ended});
        return db::scalar(db::MainConnection(), QStringLiteral("Select max(GYD_ID) From 设置管理处")).toLongLong();
    }

    QVariant column(qlonglong id, const QString &col)
    {
        return db::scalar(db::MainConnection(), QStringLiteral("Select ") + col + QStringLiteral(" From 设置管理处 Where GYD_ID = ?"),
                          {id});
    }

    int count(const QString &table)
    {
        return db::scalar(db::MainConnection(), QStringLiteral("Select count(*) From ") + table).toInt();
    }

    void open()
    {
        w = std::make_unique<editors::ProjectEditor>();
    }

    template <class T>
    T *child(const QString &name)
    {
        T *c = w->findChild<T *>(name);
        EXPECT_NE(c, nullptr) << name.toStdString();
        return c;
    }
    ui::FlexGrid *grid() { return child<ui::FlexGrid>(QStringLiteral("Grid6")); }
    QLineEdit *field(int i) { return child<QLineEdit>(QStringLiteral("Text9_%1").arg(i)); }
    QPushButton *button(const char *name) { return child<QPushButton>(QString::fromLatin1(name)); }

    // Clicks a list row as the operator does.
    void clickRow(int row)
    {
        ui::FlexGrid *g = grid();
        // Clicks the centre of the row's column-2 cell so that the grid's own mouse handling moves
        // the current row. The ASSERT ends the test if the click was refused, so tests that expect
        // a refusal click the viewport directly.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, g->cellRect(row, 2).center());
        ASSERT_EQ(g->row(), row);
    }

    // Fills every required field of a valid project.
    void fillValid(const QString &code)
    {
        w->setFieldText(0, code);
        w->setFieldText(1, QStringLiteral("名称") + code);
        w->setFieldText(2, QStringLiteral("地址") + code);
        w->setFieldText(3, QStringLiteral("王五"));
        w->setFieldText(6, QStringLiteral("D2 二部"));
        child<QComboBox>(QStringLiteral("Combo1"))->setCurrentIndex(1);
    }

    testing_support::TestDb db;
    testing_support::ScriptedDialogs dialogs;
    // Declared last, so the window is destroyed before the dialogs and the database it uses.
    std::unique_ptr<editors::ProjectEditor> w;
};
