// Saving and deleting a project, the lock box and the interface flag of the project editor.
#include "editors/ProjectEditor.h"

#include "db/Connection.h"
#include "ui/BusyCursor.h"
#include "ui/Messages.h"
#include "login/LoginState.h"
#include "mainwin/SharedProcedures.h"
#include "ui/Dialogs.h"
#include "ui/FlexGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace editors {

namespace {
const QString kTitle = QStringLiteral("系统提示");

db::DbError rowGone()
{
    return db::DbError(3021, QStringLiteral("BOF 或 EOF 中有一个是“真”，或者当前的记录已被删除，所需的操作要求一个当前的记录。"));
}

QDateTime nowToTheSecond()
{
    QDateTime now = QDateTime::currentDateTime();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    return now;
}
} // namespace

ProjectForm ProjectEditor::readForm() const
{
    ProjectForm f;
    for (int i = 0; i < kFieldCount; ++i)
        f.field[i] = fieldText(i);
    f.projectType = Combo1->currentIndex();
    f.statusSelected = Combo2->currentIndex() >= 0;
    f.status = Combo2->currentText();
    return f;
}

bool ProjectEditor::SaveProject(bool confirm)
{
    const bool newMode = isNewMode();
    // A new project may also be the first one, into an empty list.
    if (dataRowCount() < 1 && !newMode)
        return false;
    if (!newMode) {
        // the empty row left by deleting the last project holds no project
        if (currentListId().toString().isEmpty())
            return false;
        // a save writes only the project the fields show: after a delete or a cancelled new entry
        // the fields may hold what was typed for no row at all
        if (!m_showsCurrentRow || m_shown.isEmpty() || m_shown.id().toString() != currentListId().toString()) {
            ui::dialogs().message(QStringLiteral("请先在列表中选择要修改的管理项目！"), kTitle, ui::Icon::Information);
            return false;
        }
    }
    const ProjectForm form = readForm();
    if (const auto failure = projectvalues::checkForSave(form)) {
        ui::dialogs().message(failure->message, kTitle, ui::Icon::Information);
        (failure->focusField == kFocusCombo1 ? static_cast<QWidget *>(Combo1) : m_field[failure->focusField])
            ->setFocus();
        return false;
    }
    if (confirm
        && !ui::dialogs().question(newMode ? QStringLiteral("您确定要保存新增的管理项目吗？")
                                           : QStringLiteral("您确定要保存修改的管理项目吗？"),
                                   kTitle, ui::Icon::Question))
        return false;
    const QString employeeNo = login::loginState().EmployeeNo;
    try {
        const QDateTime now = nowToTheSecond();
        int row = Grid6->row();
        if (newMode) {
            if (projectstore::codeExists(projectvalues::trimSpaces(form.field[0]))) {
                ui::dialogs().message(QStringLiteral("项目代号重复，请重新填写！"), kTitle, ui::Icon::Information);
                m_field[0]->setFocus();
                return false;
            }
            const QVariant id = ui::whileBusy(
                [&] { return projectstore::insertProject(projectvalues::saveValues(form, true, now, employeeNo)); });
            const ProjectRow written = projectstore::project(id);
            if (written.isEmpty())
                throw rowGone();
            m_movingRow = true;
            if (dataRowCount() < 1) {
                row = 1;
                Grid6->setRows(2);
            } else if (!Grid6->textMatrix(row, 1).isEmpty() || dataRowCount() > 1) {
                row = Grid6->rows();
                Grid6->setRows(row + 1);
            } else {
                row = 1; // the single empty row left by deleting the last project
            }
            m_movingRow = false;
            Grid6->setTextMatrix(row, 0, QString::number(row));
            fillListRow(row, written);
            // the saved project is shown as any listed one: its code read-only, its own lock state,
            // so that what is typed next is either a change of it or, after 新增, another project
            selectListRow(row);
            ShowProject();
        } else {
            const QVariant id = currentListId();
            const ProjectRow stored = projectstore::project(id);
            if (stored.isEmpty()) {
                // deleted by someone else: nothing is written
                projectGoneFromList(row);
                return false;
            }
            // the code is read-only here, but a code taken from another project is never written
            if (form.field[0] != stored.text(QStringLiteral("GYD_DH")) && projectstore::codeExists(form.field[0], id)) {
                ui::dialogs().message(QStringLiteral("项目代号重复，请重新填写！"), kTitle, ui::Icon::Information);
                m_field[0]->setFocus();
                return false;
            }
            // Compare with the project as it was shown, so that a change made by someone else in
            // the meantime is refused rather than overwritten.
            try {
                ui::whileBusy([&] {
                    projectstore::updateProject(
                        id,
                        projectvalues::saveValues(form, false, now, employeeNo, m_shown.value(QStringLiteral("运营状态"))),
                        m_shown);
                });
            } catch (const db::DbError &e) {
                if (e.number() != db::DbError::RowChanged)
                    throw;
                if (projectstore::project(id).isEmpty()) {
                    projectGoneFromList(row);
                    return false;
                }
                // show the row as it now stands; the next save starts from it, so it writes over
                // nothing the operator has not seen
                ShowProject();
                if (!m_shown.isEmpty())
                    fillListRow(row, m_shown);
                ui::dialogs().message(ui::changedBySomeoneElseMessage(), kTitle, ui::Icon::Information);
                return false;
            }
            const ProjectRow written = projectstore::project(id);
            if (written.isEmpty())
                throw rowGone();
            fillListRow(row, written);
            m_shown = written;
            // what is in the fields now is what is stored
            m_baseline = readForm();
        }
        Command1->setText(QStringLiteral("新增"));
        selectListRow(row);
        ui::dialogs().message(QStringLiteral("管理项目保存成功！"), kTitle, ui::Icon::Information);
        return true;
    } catch (const db::DbError &e) {
        m_movingRow = false;
        mainwin::ReportProcedureError(e, QStringLiteral("Command3d20_Click"));
        return false;
    }
}

void ProjectEditor::removeListRow(int row)
{
    m_movingRow = true;
    if (dataRowCount() == 1) {
        mainwin::ResetGridRows(Grid6);
        Grid6->setCurrentCell(1, 1);
    } else {
        ui::GridData g = Grid6->gridData();
        for (int r = row; r + 1 < g.rows(); ++r)
            for (int c = 0; c < g.cols(); ++c)
                g.setText(r, c, g.text(r + 1, c));
        g.setRows(g.rows() - 1);
        for (int r = g.fixedRows(); r < g.rows(); ++r)
            g.setText(r, 0, QString::number(r));
        Grid6->setGridData(g);
        Grid6->setCurrentCell(qMin(row, g.rows() - 1), 1);
    }
    m_movingRow = false;
    selectListRow(Grid6->row());
    m_shown = ProjectRow();
    if (!currentListId().toString().isEmpty()) {
        // the row that became current is shown, so that a save writes only what is on screen
        ShowProject();
    } else {
        ClearProjectFields();
        clearProjectFlags();
        m_showsCurrentRow = false;
        static_cast<QLineEdit *>(m_field[0])->setReadOnly(true);
        m_baseline = readForm();
    }
    Command1->setText(QStringLiteral("新增"));
}

void ProjectEditor::projectGoneFromList(int row)
{
    removeListRow(row);
    ui::dialogs().message(ui::changedBySomeoneElseMessage(), kTitle, ui::Icon::Information);
}

void ProjectEditor::DeleteProject()
{
    if (dataRowCount() < 1)
        return;
    if (isNewMode()) {
        ui::dialogs().message(QStringLiteral("新增状态时不能删除！"), kTitle, ui::Icon::Information);
        return;
    }
    const int row = Grid6->row();
    const QString id = Grid6->textMatrix(row, kIdColumn);
    if (id.isEmpty())
        return; // the empty row left by deleting the last project holds no project
    if (!ui::dialogs().question(QStringLiteral("您确定要删除【") + Grid6->textMatrix(row, 1) + QLatin1Char(' ')
                                    + Grid6->textMatrix(row, 2) + QStringLiteral("】管理项目吗？"),
                                kTitle, ui::Icon::Question))
        return;
    try {
        ui::whileBusy([&] { projectstore::deleteProject(id); });
        removeListRow(row);
        ui::dialogs().message(QStringLiteral("管理项目删除成功！"), kTitle, ui::Icon::Information);
    } catch (const db::DbError &e) {
        m_movingRow = false;
        mainwin::ReportProcedureError(e, QStringLiteral("Command3d22_Click"));
    }
}

// ---- lock and interface flag ----

int ProjectEditor::锁定设置(const QString &code)
{
    const LockState s = projectstore::lockState(code);
    m_lockRowId = s.rowId;
    m_lockCode = code;
    return s.state;
}

void ProjectEditor::lockClicked()
{
    const bool locked = Check1->checkState() == Qt::Checked;
    const QString code = fieldText(0);
    if (projectvalues::isBlank(code)) {
        showLockState(2); // no project, so no lock row to write
        return;
    }
    const login::LoginState &ls = login::loginState();
    try {
        // the box acts on the project in the code field; its lock row is looked up as it is written,
        // so that a row another operator added since is updated rather than doubled
        m_lockRowId = ui::whileBusy(
            [&] { return projectstore::writeLock(code, locked, nowToTheSecond(), ls.EmployeeName, ls.EmployeeNo); });
        m_lockCode = code;
    } catch (const std::exception &) {
        // show what is stored, if it can still be read, and let the central handler report
        try {
            showLockState(锁定设置(code));
        } catch (const std::exception &) {
        }
        throw;
    }
}

void ProjectEditor::interfaceFlagClicked()
{
    const int state = Check2->isChecked() ? 1 : 0;
    const QString code = fieldText(0);
    try {
        // a new connection is opened first and takes the place of the working one only once it is
        // open: a failed reopen leaves the program working on the connection it had
        const bool written = ui::whileBusy([&] {
            db::ReopenMainConnection();
            return projectstore::writeInterfaceFlag(code, state);
        });
        if (!written) {
            Check2->setChecked(!state);
            // in new mode the code is only typed; a listed project has gone since it was shown
            if (!isNewMode() && m_showsCurrentRow && m_shown.text(QStringLiteral("GYD_DH")) == code)
                projectGoneFromList(Grid6->row());
        }
    } catch (const db::DbError &e) {
        // nothing was written: the box shows what is stored
        Check2->setChecked(!state);
        ui::dialogs().message(ui::withReason(QString::number(e.number()) + QLatin1Char(' ') + e.description(), e),
                              QString(), ui::Icon::None);
    }
}

} // namespace editors
