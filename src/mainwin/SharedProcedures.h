#pragma once
// Small window procedures shared by every window.
#include <QString>

namespace db {
class DbError;
}
class QWidget;
class QMainWindow;

namespace ui { class FlexGrid; }

namespace mainwin {

// The main window whose client area windows are centred on (set by the main window when it loads).
void setMainWindow(QMainWindow *w);
QMainWindow *mainWindow();
// The main window's inner area below the menu and the banner (where the child windows live); when none
// is set, the main window's central widget counts.
void setMainClientArea(QWidget *area);

// left = (client width - window width) / 2, top = (client height - window height) / 2, in the main
// window's inner area below the menu and banner. Does nothing without a main window.
void CentreOnMainWindow(QWidget *window);

// A message box with error number + " " + procedure name, OK only, no icon, no title.
void ReportProcedureError(int errorNumber, const QString &procedureName);
// The same for a failed statement, followed by the reason when another user held the record.
void ReportProcedureError(const db::DbError &error, const QString &procedureName);

// Row count to 1 and then 2: drops every data row and leaves one empty row under the header.
void ResetGridRows(ui::FlexGrid *grid);

} // namespace mainwin
