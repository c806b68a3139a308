#pragma once
// ops-report's login, checked as the login window checks it, and the projects the login may see.
#include "reports/frame/ReportDescription.h"

#include <QString>
#include <QStringList>

namespace reporttool {

// The password from OPS_PASSWORD, else asked on the terminal without echo.
QString readPassword();
// The login as the login window checks it; sets the login state and the special-audit flag. Throws ToolError.
void logIn(const QString &user, const QString &post);
// The projects the report's tree would show the login, in tree order, narrowed to --projects when given.
QStringList selectedProjects(const reports::ReportDescription &report, const QString &requested);

} // namespace reporttool
