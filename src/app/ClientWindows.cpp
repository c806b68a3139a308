#include "ClientWindows.h"

#include "editors/ChargeItemSetEditor.h"
#include "editors/CodeTableEditor.h"
#include "editors/ProjectEditor.h"
#include "mainwin/GuideWindow.h"
#include "mainwin/WindowRegistry.h"
#include "operations/OperationsEntryWindow.h"
#include "reports/ledger/LedgerWindow.h"
#include "reports/list/ProjectListWindow.h"
#include "reports/receivables/UnreceivedWindow.h"
#include "reports/arrears/ArrearsWindow.h"
#include "reports/reminders/RemindersWindow.h"

namespace {
template <class W>
mainwin::WindowFactory make()
{
    return [](QWidget *parent) -> QWidget * { return new W(parent); };
}

mainwin::WindowFactory codeTable(editors::CodeTableKind kind)
{
    return [kind](QWidget *parent) -> QWidget * { return editors::createCodeTableEditor(kind, parent); };
}
} // namespace

void registerClientWindows()
{
    using editors::CodeTableKind;
    mainwin::registerWindow(QStringLiteral("项目信息录入"), make<operations::OperationsEntryWindow>());
    mainwin::registerWindow(QStringLiteral("在管项目一览表"), make<reports::ProjectListWindow>());
    mainwin::registerWindow(QStringLiteral("项目经营分析台账"), make<reports::LedgerWindow>());
    mainwin::registerWindow(QStringLiteral("项目应收未收款明细表"), make<reports::UnreceivedWindow>());
    mainwin::registerWindow(QStringLiteral("催缴通知单"), make<reports::RemindersWindow>());
    mainwin::registerWindow(QStringLiteral("项目欠费趋势表"), make<reports::ArrearsWindow>());
    mainwin::registerWindow(QStringLiteral("项目分类设置"), codeTable(CodeTableKind::ProjectCategory));
    mainwin::registerWindow(QStringLiteral("服务性质设置"), codeTable(CodeTableKind::ServiceNature));
    mainwin::registerWindow(QStringLiteral("业主方性质设置"), codeTable(CodeTableKind::OwnerNature));
    mainwin::registerWindow(QStringLiteral("所属区域设置"), codeTable(CodeTableKind::Region));
    mainwin::registerWindow(QStringLiteral("园区性质设置"), codeTable(CodeTableKind::ParkNature));
    mainwin::registerWindow(QStringLiteral("收费项目集合设置"), make<editors::ChargeItemSetEditor>());
    mainwin::registerWindow(QStringLiteral("管理项目设置"), make<editors::ProjectEditor>());
    mainwin::registerWindow(QStringLiteral("使用说明"), make<mainwin::GuideWindow>());
}
