#pragma once
// The walk's cases for the collections windows (催缴通知单, 项目欠费趋势表).
#include <QString>

class QWidget;
namespace testing_support { class ScriptedDialogs; }

namespace e2e_collections {

// The reminders window: a run, the notices' preview, PDF, CSV and workbook, the settings dialog, and
// the receivable window's 催缴通知 taking its run over, each notice equal to the receivable figure.
void remindersPath(testing_support::ScriptedDialogs &dialogs, const QString &user, const QString &exportDir, QWidget *w);
// What the trend window adds to a report's path: the code column hidden, the note shown, a 合计 row.
void arrearsChecks(testing_support::ScriptedDialogs &dialogs, QWidget *w);

} // namespace e2e_collections
