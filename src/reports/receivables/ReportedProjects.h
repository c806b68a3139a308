#pragma once
// Which of the ticked projects the receivable report lists: those with operations data, a row in
// 设置管理处 and property contracts (type '01', running or suspended). The reports built on the
// receivable report's rules (the arrears trend, the payment reminders) take their projects from here.
// Knows no widget.
#include "reports/receivables/UnreceivedEngine.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace db { class Connection; }

namespace reports {

struct ReportedProject {
    QString code;    // as the tree spells it
    QString name;    // GYD_Name (the first row when a code is entered twice)
    QString state;   // 运营状态
};

// The reported projects in the order given, each once (codes that the server finds equal are one
// project). A few statements per slice of codes, each within the bound-value limit.
QVector<ReportedProject> reportedProjects(db::Connection &c, const QStringList &projectCodes);

// The From/Where part shared by the statements over the projects' property contracts and their
// billing lines: 合同信息 joined to 合同类型 and WYZJ, contracts of type '01' running or suspended,
// lines of the property-fee set. The caller appends " And 合同信息.区域代号 In (...)".
QString propertyFeeLinesFrom();

} // namespace reports
