#pragma once
// The statements of the main window. No widgets here.
#include <QPair>
#include <QString>
#include <QVector>

namespace mainwin {

// True when the department and post hold the special-audit right for operations management.
bool hasSpecialAuditRight(const QString &deptCode, const QString &postCode);

// Sets SpecialAuditAllowed for the current login. The flag stays false when the lookup fails
// (the error goes on to the caller).
void ReadSpecialAuditPermission();

// (FormName, Popedom) pairs granted to the post for a program, ordered by Popedom (false first).
QVector<QPair<QString, bool>> menuPermissions(const QString &postCode, const QString &memo);

} // namespace mainwin
