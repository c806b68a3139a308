/*
 * Fills the window registry with the program's windows, each under the caption of its menu item.
 * Most entries get a factory that builds a window class with a parent. The five code tables share
 * one editor created for a CodeTableKind, and the reports become the items of the 统计汇总 menu, taken
 * from the report registry.
 */
#include "ClientWindows.h"

#include "editors/ChargeItemSetEditor.h"
#include "editors/CodeTableEditor.h"
#include "editors/ProjectEditor.h"
#include "mainwin/GuideWindow.h"
#include "mainwin/WindowRegistry.h"
#include "operations/OperationsEntryWindow.h"
#include "reports/registry/ReportRegistry.h"

namespace {
// Turns any widget class constructible from a parent into a factory, so each registration names
// only the class.
template <class W>
mainwin::WindowFactory make()
{
    return [](QWidget *parent) -> QWidget * { return new W(parent); };
}

mainwin::WindowFactory codeTable(editors::CodeTableKind kind)
{
    // The kind is captured by value, so each factory keeps its own table kind after codeTable
    // returns.
    return [kind](QWidget *parent) -> QWidget * { return editors::createCodeTableEditor(kind, parent); };
}
} // namespace

void registerReportMenu(const QList<reports::ReportDescription> &reports)
{
    QList<mainwin::ProgramMenuItem> items;
    for (const reports::ReportDescription &r : reports)
        items.append({r.caption, r.window});
    mainwin::setProgramMenuItems(QStringLiteral("统计汇总"), items);
}

void registerClientWindows()
{
    using editors::CodeTableKind;
    mainwin::registerWindow(QStringLiteral("项目信息录入"), make<operations::OperationsEntryWindow>());
    registerReportMenu(reports::reportRegistry());
    mainwin::registerWindow(QStringLiteral("项目分类设置"), codeTable(CodeTableKind::ProjectCategory));
    mainwin::registerWindow(QStringLiteral("服务性质设置"), codeTable(CodeTableKind::ServiceNature));
    mainwin::registerWindow(QStringLiteral("业主方性质设置"), codeTable(CodeTableKind::OwnerNature));
    mainwin::registerWindow(QStringLiteral("所属区域设置"), codeTable(CodeTableKind::Region));
    mainwin::registerWindow(QStringLiteral("园区性质设置"), codeTable(CodeTableKind::ParkNature));
    mainwin::registerWindow(QStringLiteral("收费项目集合设置"), make<editors::ChargeItemSetEditor>());
    mainwin::registerWindow(QStringLiteral("管理项目设置"), make<editors::ProjectEditor>());
    mainwin::registerWindow(QStringLiteral("使用说明"), make<mainwin::GuideWindow>());
}
