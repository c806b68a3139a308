#pragma once
// What a login may see in the reports, without any window: the special-audit right read as the main
// window reads it, for the command-line tool.
#include <QString>

namespace db { class Connection; }

namespace reports {

// True when the department and post hold the special-audit right for operations management.
bool readSpecialAuditRight(db::Connection &c, const QString &deptCode, const QString &postCode);

} // namespace reports
