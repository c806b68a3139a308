/*
 * One dialog, set up from a CodeTableDefinition, browses, adds, changes and deletes the entries of
 * a classification code table through CodeTableStore. The list shows "code name" texts. Picking
 * one reads its row into the fields and into m_shownRow, which browse-mode saves and deletes act
 * on. The caption of Command1 is the mode: 新增 while browsing, 取消新增 while adding. Before the fields
 * are replaced by another selection, by 新增 or by closing, mayDropChanges lets the user save, drop
 * or stay. After each write the list is reloaded and the entry is found again by its code.
 */
#include "editors/CodeTableEditor.h"

#include "db/ColumnTypes.h"
#include "db/ServerCollation.h"
#include "db/DbError.h"
#include "db/Sql.h"
#include "ui/Messages.h"
#include "login/LoginState.h"
#include "mainwin/SharedProcedures.h"
#include "ui/Application.h"
#include "ui/BusyCursor.h"
#include "ui/Dialogs.h"
#include "ui/StatusBar.h"
#include "ui/Twips.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace editors {

namespace {
const QString kTitle = QStringLiteral("系统提示");
const QString kAutoCode = QStringLiteral("<保存时自动生成>");
const QString kBrowseCaption = QStringLiteral("新增");
const QString kAddCaption = QStringLiteral("取消新增");

// Geometry comes already converted from twips. Title labels get 10.5-point dark red text, and
// every label is named Label1_<index>.
QLabel *makeLabel(QWidget *parent, int index, const QString &text, QRect twipsRect, bool title)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QStringLiteral("Label1_%1").arg(index));
    l->setGeometry(twipsRect);
    if (title) {
        QFont f = l->font();
        f.setPointSizeF(10.5);
        l->setFont(f);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, QColor(128, 0, 0));
        l->setPalette(p);
    }
    return l;
}

// Auto-default is off, so a focused button does not become the dialog's default button for Enter.
QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption, QRect twipsRect, bool enabled)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(twipsRect);
    b->setEnabled(enabled);
    b->setAutoDefault(false);
    return b;
}
} // namespace

CodeTableEditor::CodeTableEditor(CodeTableKind kind, QWidget *parent)
    : QDialog(parent), m_kind(kind), m_def(codeTableDefinition(kind)), m_store(m_def)
{
    buildControls();
    ui::keepOpenOnEscape(this);
    // The controls exist before load() fills them; load runs through ui::guarded like the handlers
    // connected below.
    ui::guarded([this] { load(); })();
}

void CodeTableEditor::buildControls()
{
    setObjectName(m_def.windowName);
    setWindowTitle(m_def.caption);
    setFixedSize(ui::twips(8625), ui::twips(5130));

    makeLabel(this, 4, m_def.caption, ui::twipsRect(4305, 105, 1260, 300), true);
    makeLabel(this, 0, m_def.listLabel, ui::twipsRect(240, 120, 1260, 300), true);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("List1"));
    m_list->setGeometry(ui::twipsRect(90, 450, 3885, 4140));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    makeLabel(this, 1, m_def.codeLabel, ui::twipsRect(4305, 585, 720, 255), false);
    m_code = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("Text1"));
    m_code->setGeometry(ui::twipsRect(4245, 870, 2925, 375));
    m_code->setMaxLength(db::inputMaxLength(m_def.table, m_def.codeColumn));
    m_code->setText(kAutoCode);
    m_auto = new QCheckBox(QStringLiteral("自动编号"), this);
    m_auto->setObjectName(QStringLiteral("Check1"));
    m_auto->setGeometry(ui::twipsRect(7305, 915, 1110, 285));
    // Auto numbering starts ticked, which matches the placeholder text put in the code field just
    // above.
    m_auto->setChecked(true);
    makeLabel(this, 2, m_def.nameLabel, ui::twipsRect(4290, 1335, 720, 255), false);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("Text2"));
    m_name->setMaxLength(db::inputMaxLength(m_def.table, m_def.nameColumn));
    m_name->setGeometry(ui::twipsRect(4245, 1590, 4215, 375));
    makeLabel(this, 3, QStringLiteral("备注"), ui::twipsRect(4335, 2100, 360, 255), false);
    m_remark = new QPlainTextEdit(this);
    m_remark->setObjectName(QStringLiteral("Text3"));
    m_remark->setGeometry(ui::twipsRect(4245, 2385, 4215, 1845));
    m_remark->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_remark->setTabChangesFocus(true);
    m_addCancel = makeButton(this, "Command1", kBrowseCaption, ui::twipsRect(4200, 4380, 990, 345), true);
    m_save = makeButton(this, "Command2", QStringLiteral("保存"), ui::twipsRect(5235, 4365, 990, 345), false);
    m_delete = makeButton(this, "Command3", QStringLiteral("删除"), ui::twipsRect(6300, 4365, 990, 345), false);
    m_exit = makeButton(this, "Command4", QStringLiteral("退出"), ui::twipsRect(7545, 4365, 990, 345), true);

    const login::LoginState &ls = login::loginState();
    auto *status = new ui::OperatorStatusBar(ls.EmployeeName, ls.DeptName, ls.PostName, this);
    // this window's bar has no post panels: operator, department, date, time
    for (const char *panel : {"Panel5", "Panel6"})
        if (auto *l = status->findChild<QLabel *>(QString::fromLatin1(panel)))
            l->hide();
    status->setSizeGripEnabled(false);
    const int barHeight = status->sizeHint().height();
    // The bar is placed by hand along the bottom edge at its preferred height, because the dialog
    // positions every widget itself.
    status->setGeometry(0, height() - barHeight, width(), barHeight);

    setTabOrder(m_code, m_name);
    setTabOrder(m_name, m_remark);
    setTabOrder(m_remark, m_addCancel);
    setTabOrder(m_addCancel, m_save);
    setTabOrder(m_save, m_delete);
    setTabOrder(m_delete, m_exit);
    setTabOrder(m_exit, m_list);
    setTabOrder(m_list, m_auto);

    // the switch and the entry display also run when the program changes the tick or the selection
    connect(m_auto, &QCheckBox::toggled, this, ui::guarded([this] { autoNumberSwitch(); }));
    connect(m_list, &QListWidget::itemSelectionChanged, this, ui::guarded([this] { listSelectionChanged(); }));
    // a click on the entry already selected shows it again (leaving add mode)
    m_list->viewport()->installEventFilter(this);
    connect(m_list, &QListWidget::itemClicked, this, ui::guarded([this] {
                if (m_pressOnSelected && mayDropChanges())
                    ShowSelectedEntry();
            }));
    connect(m_addCancel, &QPushButton::clicked, this, ui::guarded([this] { addOrCancel(); }));
    connect(m_save, &QPushButton::clicked, this, ui::guarded([this] { save(); }));
    connect(m_delete, &QPushButton::clicked, this, ui::guarded([this] { deleteEntry(); }));
    connect(m_exit, &QPushButton::clicked, this, ui::guarded([this] { close(); }));
}

bool CodeTableEditor::eventFilter(QObject *watched, QEvent *event)
{
    // The filter only records; every event still goes on to QDialog::eventFilter.
    if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonPress) {
        const QListWidgetItem *item = m_list->itemAt(static_cast<QMouseEvent *>(event)->position().toPoint());
        m_pressOnSelected = item && item->isSelected();
    }
    return QDialog::eventFilter(watched, event);
}

void CodeTableEditor::closeEvent(QCloseEvent *event)
{
    // If the user chooses to stay, the close is ignored and the window keeps its typing.
    if (!ui::mayCloseAfterAsking([this] { return mayDropChanges(); })) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// In add mode, any typed name or remark counts, and so does a typed code, but only when auto
// numbering is off, since otherwise the field holds the placeholder. In browse mode with no row
// read, nothing counts. A stored NULL remark against a blank field counts as equal.
bool CodeTableEditor::hasUnsavedChanges() const
{
    const QString name = m_name->text().trimmed();
    const QString remark = m_remark->toPlainText().trimmed();
    if (inAddMode())
        return !name.isEmpty() || !remark.isEmpty() || (!m_auto->isChecked() && !m_code->text().trimmed().isEmpty());
    if (!m_shownRow)
        return false;
    // what a save would write, against what was read
    return name != m_shownRow->name.trimmed()
        || remark != (m_shownRow->remark.isNull() ? QString() : m_shownRow->remark.toString().trimmed());
}

bool CodeTableEditor::mayDropChanges()
{
    if (!hasUnsavedChanges())
        return true;
    // the window's caption without its last two characters ("设置") names what the table holds
    const QString kindName = m_def.caption.endsWith(QStringLiteral("设置")) ? m_def.caption.chopped(2) : m_def.caption;
    const QString what = inAddMode() ? QString(QStringLiteral("新增的") + kindName)
                                     : QString(kindName + QStringLiteral("【") + m_shownRow->code.trimmed()
                                               + QLatin1Char(' ') + m_shownRow->name + QStringLiteral("】"));
    // save is passed in, so choosing 是 runs a full save, and its result decides whether the change
    // of entry goes ahead.
    return ui::saveOrDropChanges(what, [this] { return save(); });
}

void CodeTableEditor::listSelectionChanged()
{
    const QList<QListWidgetItem *> selected = m_list->selectedItems();
    // No selection, the same row again, or nothing typed: the picked entry is simply shown.
    if (selected.isEmpty() || m_list->row(selected.first()) == m_shownListRow || !hasUnsavedChanges()) {
        ShowSelectedEntry();
        return;
    }
    // the typing belongs to the entry shown: it stays selected while the user answers and a save runs
    const QString wanted = entryCode(selected.first()->text());
    {
        // Signals are blocked so that putting the selection back does not run this handler again.
        // In add mode from an empty list the shown row is -1, so the selection is cleared instead.
        const QSignalBlocker block(m_list);
        m_list->setCurrentRow(m_shownListRow);
        if (m_shownListRow < 0)
            m_list->clearSelection();
    }
    if (!mayDropChanges())
        return;
    // A save in mayDropChanges reloads the list, so the pick is found by its code, not by its old
    // row; if the code is gone, nothing changes.
    showEntryWithCode(wanted);
}

void CodeTableEditor::showEntryWithCode(const QString &code)
{
    // a save reloads the list: the entry picked is found again by its code
    for (int i = 0; i < m_list->count(); ++i) {
        // Codes are compared the way the server compares text, so a code read back padded, such as
        // "7   ", still matches "7".
        if (db::compareServerText(entryCode(m_list->item(i)->text()), code) == 0) {
            selectEntry(i);
            return;
        }
    }
}

void CodeTableEditor::load()
{
    // Order: centre the window, clear the fields, put in the placeholder, fill the list, then show
    // the first entry.
    mainwin::CentreOnMainWindow(this);
    iniText();
    if (m_auto->isChecked())
        showAutoCode(true);
    LoadCodeList();
    if (m_list->count() > 0) {
        selectEntry(0);
    } else {
        // An empty table opens straight in add mode, with only save enabled.
        m_addCancel->setText(kAddCaption);
        m_save->setEnabled(true);
        m_delete->setEnabled(false);
    }
}

bool CodeTableEditor::inAddMode() const
{
    // The mode lives only in this caption; every switch of mode sets the caption together with the
    // enabled buttons.
    return m_addCancel->text() == kAddCaption;
}

void CodeTableEditor::showAutoCode(bool automatic)
{
    m_code->setText(automatic ? kAutoCode : QString());
    // The field is read-only while automatic, so the placeholder cannot be typed over.
    m_code->setReadOnly(automatic);
}

void CodeTableEditor::selectEntry(int row)
{
    {
        // Blocked so that listSelectionChanged does not run its unsaved-typing check; the entry is
        // shown directly below.
        const QSignalBlocker block(m_list);
        m_list->setCurrentRow(row);
    }
    ShowSelectedEntry();
}

void CodeTableEditor::iniText()
{
    m_code->clear();
    m_name->clear();
    m_remark->clear();
}

void CodeTableEditor::LoadCodeList()
{
    // The blocker keeps the clear and refill from firing listSelectionChanged, and m_shownListRow
    // is reset because old row numbers no longer apply. A read error is reported with its number
    // and description and leaves the list empty.
    const QSignalBlocker block(m_list);
    m_list->clear();
    m_shownListRow = -1;
    try {
        m_list->addItems(m_store.entries());
    } catch (const db::DbError &e) {
        ui::dialogs().message(QStringLiteral("错误号: ") + QString::number(e.number()) + QStringLiteral(" 错误描述: ")
                                  + e.description(),
                              kTitle, ui::Icon::Information);
    }
}

void CodeTableEditor::ShowSelectedEntry()
{
    const QList<QListWidgetItem *> selected = m_list->selectedItems();
    // With nothing selected, the fields and m_shownRow stay as they are.
    if (m_list->count() == 0 || selected.isEmpty())
        return;
    iniText();
    m_addCancel->setText(kBrowseCaption);
    // Cleared before the read, so a failed read leaves no old row for a save or delete to act on.
    m_shownRow.reset();
    m_shownListRow = m_list->row(selected.first());
    std::optional<CodeTableRow> row;
    try {
        row = m_store.find(entryCode(selected.first()->text()));
    } catch (const db::DbError &) {
        // nothing is shown, so nothing may be saved or deleted: the empty code would name another row
        m_save->setEnabled(false);
        m_delete->setEnabled(false);
        throw;
    }
    if (!row) {
        // the entry is gone: nothing shown may be saved or deleted either
        m_save->setEnabled(false);
        m_delete->setEnabled(false);
        // A listed entry whose code no longer finds a row is reported as error 3021.
        throw db::DbError(3021, QStringLiteral("BOF 或 EOF 中有一个是“真”，或者当前的记录已被删除，所需的操作要求一个当前的记录。"));
    }
    m_shownRow = row;
    m_code->setText(row->code);
    m_code->setReadOnly(true);
    // Setting the tick runs autoNumberSwitch, but the caption is already 新增, so the code just
    // shown is kept.
    m_auto->setChecked(true);
    m_name->setText(row->name);
    m_remark->setPlainText(row->remark.isNull() ? QString() : row->remark.toString());
    m_save->setEnabled(true);
    m_delete->setEnabled(true);
}

void CodeTableEditor::autoNumberSwitch()
{
    // In browse mode the code field shows the row's code and the tick changes nothing.
    if (inAddMode())
        showAutoCode(m_auto->isChecked());
}

void CodeTableEditor::addOrCancel()
{
    // 取消新增 is the user's own choice to drop the new entry; 新增 would drop the typing of the one shown
    if (!inAddMode() && !mayDropChanges())
        return;
    iniText();
    if (inAddMode()) {
        m_addCancel->setText(kBrowseCaption);
        m_save->setEnabled(false);
        m_delete->setEnabled(false);
        // Cancel goes back to the selected list row; with none selected, the fields stay blank and
        // save and delete stay disabled.
        ShowSelectedEntry();
        return;
    }
    m_addCancel->setText(kAddCaption);
    showAutoCode(m_auto->isChecked());
    m_name->clear();
    m_name->setFocus();
    m_save->setEnabled(true);
    m_delete->setEnabled(false);
}

bool CodeTableEditor::save()
{
    if (m_name->text().trimmed().isEmpty()) {
        ui::dialogs().message(QStringLiteral("请输入分类名称！"), kTitle, ui::Icon::Information);
        m_name->setFocus();
        return false;
    }
    // a text its column cannot hold is named here, before anything is sent
    const auto tooLong = [this](QLineEdit *field, const QString &column, const QString &label) {
        const db::TextCapacity capacity = db::textCapacity(m_def.table, column);
        // A capacity of zero or less is not checked. The trimmed text is measured by lengthIn in
        // the column's own units against capacity.size.
        if (capacity.size <= 0 || db::lengthIn(capacity, field->text().trimmed()) <= capacity.size)
            return false;
        ui::dialogs().message(label + QStringLiteral("太长（") + db::capacityText(capacity) + QStringLiteral("），请重新输入！"),
                              kTitle, ui::Icon::Information);
        field->setFocus();
        return true;
    };
    if (tooLong(m_name, m_def.nameColumn, m_def.nameLabel)
        || (inAddMode() && !m_auto->isChecked() && tooLong(m_code, m_def.codeColumn, m_def.codeLabel)))
        return false;
    const QString remark = m_remark->toPlainText().trimmed();
    // A blank remark is written as a typed NULL, not as an empty text.
    const QVariant remarkValue = remark.isEmpty() ? db::null(db::Type::Text) : QVariant(remark);
    if (inAddMode()) {
        if (m_auto->isChecked()) {
            const QString name = m_name->text().trimmed();
            // The generated code goes into the field, so the reload below can find the new entry.
            m_code->setText(ui::whileBusy([&] { return m_store.addGenerated(name, remarkValue).code; }));
        } else {
            const QString code = m_code->text().trimmed();
            if (holdsBlank(code)) {
                ui::dialogs().message(QStringLiteral("编号中不能有空格，请重新输入！"), kTitle, ui::Icon::Information);
                m_code->setFocus();
                return false;
            }
            // the check for a taken code is part of the insert, so no one else's entry slips in between
            const QString name = m_name->text().trimmed();
            if (!ui::whileBusy([&] { return m_store.addTyped(code, name, remarkValue); })) {
                ui::dialogs().message(QStringLiteral("输入的编号已经存在，请重新输入！"), kTitle, ui::Icon::Information);
                m_code->setFocus();
                return false;
            }
            // The trimmed code is written back to the field, and the reload below looks it up by
            // that text.
            m_code->setText(code);
        }
    } else if (m_list->count() > 0) {
        if (!m_shownRow)
            return false;
        try {
            const QString name = m_name->text().trimmed(), remarkText = m_remark->toPlainText().trimmed();
            ui::whileBusy([&] { m_store.change(*m_shownRow, name, remarkText); });
        } catch (const db::DbError &e) {
            // Only RowChanged is handled here; every other error goes on to the caller.
            if (e.number() != db::DbError::RowChanged)
                throw;
            const QString code = m_shownRow->code;
            // changed, not deleted: the typing stays unless the operator asks for the stored entry;
            // until then every save is compared with the entry as it was shown
            if (m_store.find(code)) {
                if (ui::dialogs().question(ui::changedBySomeoneElseQuestion(), kTitle, ui::Icon::Question))
                    showAfterRefusedSave(code);
                return false;
            }
            // The row is gone; the list is reloaded, and the first entry or add mode follows.
            showAfterRefusedSave(code);
            ui::dialogs().message(ui::changedBySomeoneElseMessage(), kTitle, ui::Icon::Information);
            return false;
        }
    }

    // The saved entry is shown again as it now stands, so that the next save expects what was
    // written. A char code comes back padded with blanks ("7" as "7   "): it is found again as the
    // server compares codes.
    const QString saved = m_code->text();
    m_shownRow.reset();
    LoadCodeList();
    // Every matching row is selected in turn, and ShowSelectedEntry sets m_shownRow again from the
    // fresh read.
    for (int i = 0; i < m_list->count(); ++i)
        if (db::compareServerText(entryCode(m_list->item(i)->text()), saved) == 0)
            selectEntry(i);
    // Still empty: no listed entry matched the saved code after the reload.
    if (!m_shownRow) {
        // gone meanwhile (deleted by someone else): as after a refused save
        showAfterRefusedSave(saved);
        return false;
    }
    m_addCancel->setText(kBrowseCaption);
    m_save->setEnabled(true);
    m_delete->setEnabled(true);
    return true;
}

void CodeTableEditor::deleteEntry()
{
    if (m_list->count() == 0)
        return;
    // The question quotes the name field as it stands, which may hold unsaved typing.
    if (!ui::dialogs().question(QStringLiteral("确认要删除名称为【") + m_name->text() + QStringLiteral("】的项目分类吗？"),
                                kTitle, ui::Icon::Question))
        return;
    // The question comes first; with no row read, answering yes still deletes nothing.
    if (!m_shownRow)
        return;
    // The delete addresses the row by its ID, so it does not depend on the code or name shown.
    ui::whileBusy([&] { m_store.remove(*m_shownRow); });
    m_shownRow.reset();
    iniText();
    LoadCodeList();
    if (m_list->count() > 0) {
        selectEntry(0);
        return;
    }
    m_addCancel->setText(kAddCaption);
    m_save->setEnabled(true);
    m_delete->setEnabled(false);
    showAutoCode(true);
    m_auto->setChecked(true);
}

// Drops the typing, rereads the list, and shows the entry with this code. If it is gone, the first
// entry is shown, or add mode when the table is empty.
void CodeTableEditor::showAfterRefusedSave(const QString &code)
{
    iniText();
    m_shownRow.reset();
    LoadCodeList();
    for (int i = 0; i < m_list->count(); ++i) {
        if (db::compareServerText(entryCode(m_list->item(i)->text()), code) == 0) {
            selectEntry(i);
            return;
        }
    }
    // deleted by someone else: as after a delete here
    if (m_list->count() > 0) {
        selectEntry(0);
        return;
    }
    m_addCancel->setText(kAddCaption);
    m_save->setEnabled(true);
    m_delete->setEnabled(false);
    m_auto->setChecked(true);
    showAutoCode(true);
}

CodeTableEditor *createCodeTableEditor(CodeTableKind kind, QWidget *parent)
{
    return new CodeTableEditor(kind, parent);
}

} // namespace editors
