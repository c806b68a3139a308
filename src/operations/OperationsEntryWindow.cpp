/*
 * Runs the dialog in which an operator keeps the master contracts of the management project tied
 * to their department: it finds the project, fills the code lists and the contract list, shows one
 * contract, checks the typed fields and saves them through OperationsEntryStore. The toggle
 * button's text is the mode: 新增大合同 while an existing contract is shown, 取消新增 in new mode, where a
 * placeholder entry with ID 0 stands in the contract list. m_shownIndex names the contract whose
 * data fills the fields, m_loaded keeps that row as read, and m_baseline is the formState() taken
 * after each load or save.
 */
#include "operations/OperationsEntryWindow.h"

#include "db/ColumnTypes.h"
#include "db/Dialect.h"
#include "db/Values.h"
#include "login/LoginState.h"
#include "mainwin/SharedProcedures.h"
#include "operations/ContractValidity.h"
#include "ui/Application.h"
#include "ui/BusyCursor.h"
#include "ui/Dialogs.h"
#include "ui/Messages.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>

#include <cmath>

namespace operations {

namespace {

// Both the toggle's text outside new mode and the placeholder entry's text; newMode() is true
// whenever the toggle shows anything else.
const QString kNewContract = QStringLiteral("新增大合同");
const QString kCancelNew = QStringLiteral("取消新增");
const QString kTitle = QStringLiteral("系统提示");

void inform(const QString &text)
{
    ui::dialogs().message(text, kTitle, ui::Icon::Information);
}

// A Null value shows as an empty field rather than as whatever toString() makes of it.
QString textOf(const QVariant &v)
{
    return v.isNull() ? QString() : v.toString();
}

// A decimals value of 4 gives four places, any other value two.
QString fixedOrEmpty(const QVariant &v, int decimals)
{
    if (v.isNull())
        return QString();
    return decimals == 4 ? db::format4(v.toDouble()) : db::format2(v.toDouble());
}

// The text fields saved into text columns of the contract table, with their labels.
struct TextColumn {
    OperationsEntryWindow::Field field;
    const char *column;
    const char *label;
};
// Column and label differ only for the unit prices, whose message names the field as the operator
// sees it.
const std::array<TextColumn, 5> &textColumns()
{
    static const std::array<TextColumn, 5> columns{{{OperationsEntryWindow::Manager, "项目经理", "项目经理"},
                                                   {OperationsEntryWindow::Address, "项目地址", "项目地址"},
                                                   {OperationsEntryWindow::OwnerName, "业主姓名", "业主姓名"},
                                                   {OperationsEntryWindow::ContractName, "大合同名称", "大合同名称"},
                                                   {OperationsEntryWindow::UnitPrices, "物业费单价字符", "物业费单价"}}};
    return columns;
}

// A typed number; nothing when the text is blank or no finite number.
std::optional<double> typedNumber(const QString &typed)
{
    bool ok = false;
    // The C locale makes the point the decimal separator whatever the system locale; a non-finite
    // result is refused like a text that does not parse.
    const double v = QLocale::c().toDouble(typed.trimmed(), &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// A typed number rounded to its fixed decimals; Null when blank. The save checks the numbers
// first, so a text that is no number does not get here.
QVariant fixedNumber(const QString &typed, int decimals)
{
    if (!typedNumber(typed))
        return db::null(db::Type::Number);
    // rounded half up from the typed digits: 2.675 is 2.68, though its nearest double is below it
    return db::roundedDecimalText(typed, decimals).toDouble();
}

// The first list entry that contains the stored code (the stored text up to its first space).
// A Null or empty value leaves the list unselected, and the save then asks for a choice; a code
// no entry contains keeps the selection.
void selectStoredCode(QComboBox *list, const QVariant &stored)
{
    // A stored "03 Office" gives the code "03", which selects the first entry containing "03".
    const QString code = textOf(stored).section(QLatin1Char(' '), 0, 0);
    if (code.isEmpty()) {
        list->setCurrentIndex(-1);
        return;
    }
    for (int i = 0; i < list->count(); ++i) {
        if (list->itemText(i).contains(code)) {
            list->setCurrentIndex(i);
            return;
        }
    }
}

} // namespace

// The controls must exist before OnLoad fills and reads them.
OperationsEntryWindow::OperationsEntryWindow(QWidget *parent) : QDialog(parent)
{
    buildControls();
    ui::keepOpenOnEscape(this);
    OnLoad();
}

// Any std::exception from the step is reported and swallowed, so one failing load step does not
// stop the next.
template <class F> void OperationsEntryWindow::reportingErrors(F step)
{
    try {
        step();
    } catch (const std::exception &e) {
        ui::reportUntrappedError(e);
    }
}

void OperationsEntryWindow::OnLoad()
{
    mainwin::CentreOnMainWindow(this);
    {
        // Blocked so that setting both pickers to today does not run the date checks and their
        // messages.
        const QSignalBlocker b1(m_start), b2(m_end);
        m_start->setDate(QDate::currentDate());
        m_end->setDate(QDate::currentDate());
    }
    // Only the status list is filled here and left unselected; FindOperatorProject then picks the
    // project's stored status.
    m_combo[1]->addItems({QStringLiteral("在管"), QStringLiteral("撤管")});
    m_combo[1]->setCurrentIndex(-1);
    ClearEntryFields();
    // The project comes first: LoadContractList uses the m_projectCode it sets.
    reportingErrors([this] { FindOperatorProject(login::loginState().DeptCode); });
    reportingErrors([this] { FillCodeLists(); });
    reportingErrors([this] { LoadContractList(); });
    m_shownIndex = m_combo[6]->currentIndex();
    // Taken after all loading, so nothing filled by code counts as an unsaved change.
    m_baseline = formState();
}

void OperationsEntryWindow::ClearEntryFields()
{
    for (QLineEdit *t : m_text) {
        t->clear();
        t->setReadOnly(false);
    }
    // The project name and the validity are only ever filled by code.
    m_text[ProjectName]->setReadOnly(true);
    m_text[Validity]->setReadOnly(true);
}

void OperationsEntryWindow::FindOperatorProject(const QString &deptCode)
{
    // Cleared first, so a department without a project leaves the name empty, which SaveClicked
    // and mayDropChanges treat as having no project.
    m_text[ProjectName]->clear();
    const std::optional<OperatorProject> p = m_store.findOperatorProject(deptCode);
    if (!p)
        return;
    m_text[ProjectName]->setText(p->name);
    m_projectCode = p->code;
    m_projectStatus = p->status;
    // an empty or unknown status keeps the list as it is: unselected on load, so the save asks for
    // a choice instead of writing an empty status that would list the project under 撤管
    const QString status = p->status.isNull() ? QStringLiteral("在管") : p->status.toString();
    // the stored text may differ from the entry by letter case or trailing blanks, as the server allows
    for (int i = 0; i < m_combo[1]->count(); ++i)
        if (db::serverTextKey(m_combo[1]->itemText(i)) == db::serverTextKey(status)) {
            m_combo[1]->setCurrentIndex(i);
            break;
        }
}

// A non-empty list starts at its first entry; an empty list stays at -1, which SaveClicked accepts
// and listValue fills from the loaded row.
void OperationsEntryWindow::FillCodeLists()
{
    const std::pair<CodeList, QComboBox *> lists[] = {{CodeList::ProjectClass, m_combo[0]},
                                                      {CodeList::OwnerKind, m_combo[2]},
                                                      {CodeList::ServiceKind, m_combo[3]},
                                                      {CodeList::ParkKind, m_combo[4]},
                                                      {CodeList::Region, m_combo[5]}};
    for (const auto &[list, combo] : lists) {
        const QStringList entries = m_store.codeListEntries(list);
        combo->clear();
        combo->addItems(entries);
        combo->setCurrentIndex(-1);
        if (combo->count() > 0)
            combo->setCurrentIndex(0);
    }
}

void OperationsEntryWindow::LoadContractList()
{
    const QVector<ContractEntry> contracts = m_store.contractList(m_projectCode);
    // A project without contracts goes into new mode at once.
    if (contracts.isEmpty()) {
        m_toggle->setText(kCancelNew);
        return;
    }
    {
        // Blocked so that adding entries does not run contractPicked for each one.
        const QSignalBlocker block(m_combo[6]);
        m_combo[6]->clear();
        for (const ContractEntry &c : contracts)
            m_combo[6]->addItem(c.name, c.id);
    }
    selectContractEntry(0);
}

// Selects a contract without passing through contractPicked, so no unsaved-change question is
// asked; an index of -1 loads nothing.
void OperationsEntryWindow::selectContractEntry(int index)
{
    {
        const QSignalBlocker block(m_combo[6]);
        m_combo[6]->setCurrentIndex(index);
    }
    m_shownIndex = m_combo[6]->currentIndex();
    if (m_combo[6]->currentIndex() >= 0)
        LoadContract();
}

void OperationsEntryWindow::contractPicked()
{
    const int picked = m_combo[6]->currentIndex();
    if (picked < 0)
        return;
    // The bounds check covers an m_shownIndex left over from a list that has since changed length.
    if (picked != m_shownIndex && m_shownIndex >= 0 && m_shownIndex < m_combo[6]->count() && hasUnsavedChanges()) {
        // the changes belong to the contract shown: it stays picked while they are saved or dropped
        const qint64 wanted = m_combo[6]->itemData(picked).toLongLong();
        {
            const QSignalBlocker block(m_combo[6]);
            // The shown contract is put back so that a save made from the question writes the
            // contract the typing belongs to.
            m_combo[6]->setCurrentIndex(m_shownIndex);
        }
        if (!mayDropChanges())
            return;
        // a save lists the contracts again: the one picked is found by its ID
        int index = 0;
        for (int i = 0; i < m_combo[6]->count(); ++i)
            if (m_combo[6]->itemData(i).toLongLong() == wanted)
                index = i;
        selectContractEntry(index);
        return;
    }
    m_shownIndex = picked;
    LoadContract();
}

// Each list contributes "index:text", so an unselected list (-1) differs from a selected entry
// with an empty text; the contract list and the toggle are not part of the state.
QStringList OperationsEntryWindow::formState() const
{
    QStringList state;
    for (const QLineEdit *t : m_text)
        state << t->text();
    for (int i = 0; i < 6; ++i)
        state << QString::number(m_combo[i]->currentIndex()) + QLatin1Char(':') + m_combo[i]->currentText();
    state << m_start->date().toString(Qt::ISODate) << m_end->date().toString(Qt::ISODate);
    return state;
}

bool OperationsEntryWindow::mayDropChanges()
{
    // without a project nothing could be saved anyway
    if (m_text[ProjectName]->text().isEmpty() || !hasUnsavedChanges())
        return true;
    // The question names the shown contract by its list text, or the new contract in new mode.
    const QString what = newMode() ? QStringLiteral("新增大合同")
                                   : QStringLiteral("大合同【") + m_combo[6]->itemText(m_shownIndex) + QStringLiteral("】");
    // The save is run without its own confirmation, since the operator has just been asked.
    return ui::saveOrDropChanges(what, [this] { return SaveClicked(false); });
}

void OperationsEntryWindow::closeEvent(QCloseEvent *event)
{
    // A refusal keeps the dialog open.
    if (!ui::mayCloseAfterAsking([this] { return mayDropChanges(); })) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

bool OperationsEntryWindow::LoadContract()
{
    // The placeholder's data is 0, which is never found, so loading it puts the window in new mode
    // and returns false.
    const qint64 id = m_combo[6]->currentData().toLongLong();
    const std::optional<ContractRow> row = m_store.contract(m_projectCode, id);
    if (!row) {
        m_toggle->setText(kCancelNew);
        return false;
    }
    // Kept for saveContract's comparison and for listValue's fallback on empty lists.
    m_loaded = row;
    const ContractRow &r = *row;
    // In the order of m_combo[0] to m_combo[5].
    const char *listColumns[] = {"管理处分类", "运营状态", "业主性质", "服务性质", "园区性质", "所属区域"};
    for (int i = 0; i < 6; ++i)
        selectStoredCode(m_combo[i], r.value(QString::fromUtf8(listColumns[i])));

    m_text[Manager]->setText(textOf(r.value(QStringLiteral("项目经理"))));
    m_text[Address]->setText(textOf(r.value(QStringLiteral("项目地址"))));
    m_text[OwnerName]->setText(textOf(r.value(QStringLiteral("业主姓名"))));
    m_text[BuildingArea]->setText(fixedOrEmpty(r.value(QStringLiteral("建筑面积")), 4));
    m_text[LetArea]->setText(fixedOrEmpty(r.value(QStringLiteral("已租面积")), 4));
    m_text[LettableArea]->setText(fixedOrEmpty(r.value(QStringLiteral("可租面积")), 4));
    m_text[VacantArea]->setText(fixedOrEmpty(r.value(QStringLiteral("空置面积")), 4));
    {
        // shown as stored: loading is no edit, so the pickers' checks stay silent
        const QSignalBlocker b1(m_start), b2(m_end);
        const QDate start = db::toDate(r.value(QStringLiteral("合同开始日期")));
        // An unreadable start date keeps the date already shown; an unreadable end date takes the
        // start date.
        if (start.isValid())
            m_start->setDate(start);
        const QDate end = db::toDate(r.value(QStringLiteral("合同截止日期")));
        m_end->setDate(end.isValid() ? end : m_start->date());
    }
    m_text[ContractName]->setText(textOf(r.value(QStringLiteral("大合同名称"))));
    const QString validity = textOf(r.value(QStringLiteral("合同有效期")));
    // A stored text that is none of the three labels leaves the validity field as it was.
    if (validityColor(validity) != 0)
        showValidity(validity, validityColor(validity));
    m_text[UnitPrices]->setText(textOf(r.value(QStringLiteral("物业费单价字符"))));
    m_text[Amount]->setText(fixedOrEmpty(r.value(QStringLiteral("合同金额")), 2));
    const QVariant customers = r.value(QStringLiteral("客户数量"));
    // Fifteen significant digits show a whole count such as 12.0 as "12".
    m_text[Customers]->setText(customers.isNull() ? QString() : QString::number(customers.toDouble(), 'g', 15));
    m_text[Profit]->setText(fixedOrEmpty(r.value(QStringLiteral("利润结余")), 2));
    // Taken after the load so the contract as stored counts as unchanged.
    m_baseline = formState();
    return true;
}

void OperationsEntryWindow::ToggleNewContract()
{
    // entering new mode empties the fields: changes of the contract shown go first; leaving it is
    // the operator's own choice to drop the new one
    if (m_toggle->text() == kNewContract && !mayDropChanges())
        return;
    // Its destructor runs on every return below, so the shown index and the baseline always match
    // the state the toggle ends in.
    struct BaselineAtEnd {
        OperationsEntryWindow *w;
        ~BaselineAtEnd()
        {
            w->m_shownIndex = w->m_combo[6]->currentIndex();
            w->m_baseline = w->formState();
        }
    } baselineAtEnd{this};
    // The project and code lists are read again, so new mode starts from empty fields and current
    // lists.
    ClearEntryFields();
    FindOperatorProject(login::loginState().DeptCode);
    FillCodeLists();
    QComboBox *contracts = m_combo[6];
    if (m_toggle->text() == kNewContract) {
        m_toggle->setText(kCancelNew);
        {
            const QSignalBlocker block(contracts);
            // The placeholder has ID 0; selecting it empties nothing more, but LoadContract finds
            // no row and confirms new mode.
            contracts->addItem(kNewContract, 0);
        }
        selectContractEntry(contracts->count() - 1);
        // Disabled so the operator cannot pick another contract while the new one is being typed.
        contracts->setEnabled(false);
        return;
    }
    m_toggle->setText(kNewContract);
    // With no contract listed there is nothing to go back to.
    if (contracts->count() == 0) {
        // a project without master contracts stays in new mode
        contracts->setEnabled(false);
        m_toggle->setText(kCancelNew);
        return;
    }
    {
        // every placeholder goes: none may stay behind as an entry to pick and save
        const QSignalBlocker block(contracts);
        // Removed from the end so that the indices still to visit do not shift.
        for (int i = contracts->count() - 1; i >= 0; --i)
            if (contracts->itemData(i).toLongLong() == 0)
                contracts->removeItem(i);
    }
    if (contracts->count() > 0)
        selectContractEntry(0);
    contracts->setEnabled(true);
}

// Each check informs, moves the focus to the field concerned and returns false; confirm is false
// when called from mayDropChanges, which has already asked.
bool OperationsEntryWindow::SaveClicked(bool confirm)
{
    const QString projectName = m_text[ProjectName]->text();
    if (projectName.isEmpty()) {
        inform(QStringLiteral("操作员无对应管理项目，不能保存运营数据！"));
        return false;
    }
    if (confirm && !ui::dialogs().question(QStringLiteral("您确定要保存项目【") + projectName + QStringLiteral("】的运营数据吗？"),
                                kTitle, ui::Icon::Question))
        return false;
    // Run before the required-field check because it also fills the read-only validity field,
    // which that check would otherwise find empty.
    if (!endDateAccepted())
        return false;
    for (int i = 0; i < kFieldCount; ++i) {
        // Every field but the profit must hold some text; the contract name is checked again
        // trimmed below.
        if (i == Profit || !m_text[i]->text().isEmpty())
            continue;
        inform(QStringLiteral("必填数据，请输入！"));
        m_text[i]->setFocus();
        return false;
    }
    if (m_text[ContractName]->text().trimmed().isEmpty()) {
        inform(QStringLiteral("大合同名称必须输入！"));
        m_text[ContractName]->setFocus();
        return false;
    }
    // a text its column cannot hold is named here, before anything is sent
    for (const auto &[index, column, label] : textColumns()) {
        QLineEdit *f = m_text[index];
        const db::TextCapacity capacity = db::textCapacity(OperationsEntryStore::kContractTable, QString::fromUtf8(column));
        // The unit prices are written untrimmed, so their length is measured as written.
        const QString written = index == UnitPrices ? f->text() : f->text().trimmed();
        // A capacity of 0 or less is taken as unknown and the field is not checked.
        if (capacity.size <= 0 || db::lengthIn(capacity, written) <= capacity.size)
            continue;
        inform(QString::fromUtf8(label) + QStringLiteral("太长（") + db::capacityText(capacity)
               + QStringLiteral("），请重新输入！"));
        f->setFocus();
        f->selectAll();
        return false;
    }
    // the database would refuse these with its own text; name the field instead
    const std::pair<Field, const char *> numbers[] = {{BuildingArea, "建筑面积"}, {LetArea, "已租面积"},
                                                      {LettableArea, "可租面积"}, {VacantArea, "空置面积"},
                                                      {Amount, "酬金(合同金额)"}, {Profit, "利润/结余"}};
    for (const auto &[index, label] : numbers) {
        QLineEdit *f = m_text[index];
        // Blank numbers pass, as fixedNumber writes them as Null.
        if (f->text().trimmed().isEmpty() || typedNumber(f->text()))
            continue;
        inform(QString::fromUtf8(label) + QStringLiteral("必须是数字，请重新输入！"));
        f->setFocus();
        f->selectAll();
        return false;
    }
    // within the column's range, areas and counts not negative: the database would refuse the value
    // or keep another one without a word
    const struct {
        Field field;
        const char *label;
        int decimals;
        // An area of 123456789012345.6 rounds to "123456789012345.6000", whose 15 whole digits
        // exceed 14, so it is out of range.
        int wholeDigits;   // decimal(18, s): 18 - s digits before the point; 0: money
        bool negativeAllowed;
    } limits[] = {{BuildingArea, "建筑面积", 4, 14, false}, {LetArea, "已租面积", 4, 14, false},
                  {LettableArea, "可租面积", 4, 14, false}, {VacantArea, "空置面积", 4, 14, false},
                  {Amount, "酬金(合同金额)", 2, 16, true},   {Profit, "利润/结余", 2, 0, true}};
    for (const auto &l : limits) {
        QLineEdit *f = m_text[l.field];
        if (f->text().trimmed().isEmpty())
            continue;
        const QString rounded = db::roundedDecimalText(f->text(), l.decimals);
        const QString whole = rounded.section(QLatin1Char('.'), 0, 0).remove(QLatin1Char('-'));
        const bool fits = l.wholeDigits > 0 ? whole.size() <= l.wholeDigits
                                            : std::fabs(rounded.toDouble()) <= 922337203685477.5807;
        QString why;
        if (!l.negativeAllowed && rounded.startsWith(QLatin1Char('-')))
            why = QStringLiteral("不能为负数");
        else if (rounded.isEmpty() || !fits)
            why = QStringLiteral("超出允许范围");
        if (why.isEmpty())
            continue;
        inform(QString::fromUtf8(l.label) + why + QStringLiteral("，请重新输入！"));
        f->setFocus();
        f->selectAll();
        return false;
    }
    {
        QLineEdit *f = m_text[Customers];
        QString why;
        // Checked with the same conversion that fieldValues writes, range first, then sign.
        if (!db::vbValInRange(f->text(), 2147483647.0))
            why = QStringLiteral("超出允许范围");
        else if (db::vbVal(f->text()) < 0)
            why = QStringLiteral("不能为负数");
        if (!why.isEmpty()) {
            inform(QStringLiteral("客户数量") + why + QStringLiteral("，请重新输入！"));
            f->setFocus();
            f->selectAll();
            return false;
        }
    }
    const std::pair<QComboBox *, const char *> lists[] = {{m_combo[0], "项目分类"}, {m_combo[1], "运营状态"},
                                                          {m_combo[2], "业主性质"}, {m_combo[3], "服务性质"},
                                                          {m_combo[4], "园区性质"}, {m_combo[5], "所属区域"}};
    // The status list is required even when empty; the others only when they have entries.
    for (const auto &[list, label] : lists) {
        if (list->currentIndex() >= 0)
            continue;
        // a code table with no entries offers nothing to choose: its list is not required
        if (list != m_combo[1] && list->count() == 0)
            continue;
        inform(QString::fromUtf8(label) + QStringLiteral("必须选择！"));
        list->setFocus();
        return false;
    }
    return SaveContract();
}

db::FieldValues OperationsEntryWindow::fieldValues() const
{
    // Pairs with savedColumns() by position: 23 values for its 23 columns, ending with the
    // operator's employee number and the save time.
    const QVariantList values{
        m_text[ContractName]->text().trimmed(),
        listValue(0, QStringLiteral("管理处分类")),
        m_combo[1]->currentText(),
        db::textOrNull(m_text[Manager]->text()),
        db::textOrNull(m_text[Address]->text()),
        db::textOrNull(m_text[OwnerName]->text()),
        listValue(2, QStringLiteral("业主性质")),
        listValue(3, QStringLiteral("服务性质")),
        listValue(4, QStringLiteral("园区性质")),
        listValue(5, QStringLiteral("所属区域")),
        fixedNumber(m_text[BuildingArea]->text(), 4),
        fixedNumber(m_text[LetArea]->text(), 4),
        fixedNumber(m_text[LettableArea]->text(), 4),
        fixedNumber(m_text[VacantArea]->text(), 4),
        m_start->date(),
        m_end->date(),
        m_text[Validity]->text(),
        db::textOrNull(m_text[UnitPrices]->text(), false),
        fixedNumber(m_text[Amount]->text(), 2),
        db::vbVal(m_text[Customers]->text()),
        fixedNumber(m_text[Profit]->text(), 2),
        login::loginState().EmployeeNo,
        QDateTime::currentDateTime(),
    };
    const QStringList &columns = OperationsEntryStore::savedColumns();
    db::FieldValues fields;
    for (int i = 0; i < columns.size(); ++i)
        fields.append({columns.at(i), values.at(i)});
    return fields;
}

QVariant OperationsEntryWindow::listValue(int combo, const QString &column) const
{
    const QComboBox *list = m_combo[combo];
    // The list text holds the full entry, code and name, as the list shows it.
    if (list->currentIndex() >= 0)
        return list->currentText();
    // An empty list keeps the value stored in the contract shown, so a save does not write over it
    // with Null; this needs the loaded row to be the picked contract.
    if (list->count() == 0 && !newMode() && m_loaded && m_combo[6]->currentIndex() >= 0
        && m_loaded->id == m_combo[6]->currentData().toLongLong())
        return m_loaded->value(column);
    return db::null(db::Type::Text);
}

// For each empty code list with no stored value to keep, a notice naming the menu item where its
// entries are kept.
QStringList OperationsEntryWindow::emptyListNotices() const
{
    const struct {
        int combo;
        const char *column;
        const char *label;
        const char *menuItem;
    } lists[] = {{0, "管理处分类", "项目分类", "项目分类设置"}, {2, "业主性质", "业主性质", "业主方性质设置"},
                 {3, "服务性质", "服务性质", "服务性质设置"},   {4, "园区性质", "园区性质", "园区性质设置"},
                 {5, "所属区域", "所属区域", "所属区域设置"}};
    QStringList notices;
    for (const auto &l : lists)
        if (m_combo[l.combo]->count() == 0 && listValue(l.combo, QString::fromUtf8(l.column)).isNull())
            notices << QString::fromUtf8(l.label) + QStringLiteral("未填写：请先在“基础设置”菜单的“")
                    + QString::fromUtf8(l.menuItem) + QStringLiteral("”中录入") + QString::fromUtf8(l.label)
                    + QStringLiteral("。");
    return notices;
}

bool OperationsEntryWindow::SaveContract()
{
    // ID 0 is never found, so the save adds a row; the window leaves new mode only once it did
    const qint64 id = newMode() || m_combo[6]->currentIndex() < 0 ? 0 : m_combo[6]->currentData().toLongLong();
    // Taken from the values about to be written and shown after a successful save.
    const QStringList notices = emptyListNotices();
    qint64 written = 0;
    try {
        const db::FieldValues values = fieldValues();
        written = ui::whileBusy([&] {
            return m_store.saveContract(m_projectCode, m_text[ProjectName]->text(), id, values,
                                        m_combo[1]->currentText(), m_loaded, m_projectStatus);
        });
    } catch (const std::exception &e) {
        const auto *dbe = dynamic_cast<const db::DbError *>(&e);
        const int number = dbe ? dbe->number() : db::DbError::Unknown;
        const QString description = dbe ? dbe->description() : QString::fromLocal8Bit(e.what());
        if (number == db::DbError::RowChanged) {
            // the typing stays unless the operator asks for what is stored now; until then every save
            // is compared with the rows as they were read, so nothing unseen is written over
            if (ui::dialogs().question(ui::changedBySomeoneElseQuestion(), kTitle, ui::Icon::Question)) {
                reportingErrors([this, id] {
                    // The contract is reloaded only when it exists; in new mode the typing stays.
                    if (id != 0)
                        LoadContract();
                    // the project's status as it now stands, which the save would write over
                    FindOperatorProject(login::loginState().DeptCode);
                    // The baseline is reset only with a reloaded contract, so new-mode typing
                    // still counts as unsaved.
                    if (id != 0)
                        m_baseline = formState();
                });
            }
            return false;
        }
        const QString message = QStringLiteral("项目经营数据保存失败，请重新保存！") + QLatin1Char('\n')
            + QStringLiteral("错误代码：") + QString::number(number) + QStringLiteral(" 错误描述：") + description;
        // Shown for any other failure, with the error number and description, or the unknown
        // number and what() for non-database errors.
        ui::dialogs().message(dbe ? ui::withReason(message, *dbe) : message, QString(), ui::Icon::None);
        return false;
    }
    // Leaving new mode only after the write succeeded keeps the new contract's typing when the
    // save fails.
    m_toggle->setText(kNewContract);
    // The status just written becomes the one later saves are compared with.
    m_projectStatus = m_combo[1]->currentText();
    // the data is stored: a failure to show it again is reported but is no failed save
    reportingErrors([this, written] {
        LoadContractList();
        // the row written, by its ID: another contract may bear the same name
        int index = -1;
        for (int i = 0; i < m_combo[6]->count(); ++i)
            if (m_combo[6]->itemData(i).toLongLong() == written)
                index = i;
        // When the written ID is not listed, the selection made by LoadContractList stays.
        if (index >= 0)
            selectContractEntry(index);
        // Enabled again, as new mode disabled the list.
        m_combo[6]->setEnabled(true);
    });
    m_shownIndex = m_combo[6]->currentIndex();
    m_baseline = formState();
    inform(notices.isEmpty() ? QStringLiteral("项目经营数据已保存！")
                             : QStringLiteral("项目经营数据已保存！") + QLatin1Char('\n') + notices.join(QLatin1Char('\n')));
    return true;
}

void OperationsEntryWindow::startDateChanged()
{
    // Only a warning: the date stays as set until the save, which refuses it through
    // endDateAccepted.
    if (m_start->date() > m_end->date()) {
        inform(QStringLiteral("合同开始日期不能晚于合同截止日期，请重新设置！"));
        m_start->setFocus();
    }
}

void OperationsEntryWindow::endDateChanged()
{
    // Refreshes the validity shown each time the end date changes and is accepted.
    endDateAccepted();
}

bool OperationsEntryWindow::endDateAccepted()
{
    if (m_end->date() < m_start->date()) {
        inform(QStringLiteral("合同截止日期不能早于合同开始日期，请重新设置！"));
        m_end->setFocus();
        return false;
    }
    // Measured from today's date, so the same contract can show another label on a later day.
    const operations::Validity v = ContractValidity(m_end->date());
    showValidity(v.text, v.color);
    return true;
}

bool OperationsEntryWindow::newMode() const
{
    return m_toggle->text() != kNewContract;
}

void OperationsEntryWindow::showValidity(const QString &text, QRgb color)
{
    QLineEdit *field = m_text[Validity];
    field->setText(text);
    QPalette p = field->palette();
    // The base role is the background of the line edit, so the field takes the label's colour.
    p.setColor(QPalette::Base, QColor(color));
    field->setPalette(p);
}

bool OperationsEntryWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter moves the focus to the next field in Field order; Profit, the last, and other
            // widgets pass the key on.
            for (int i = 0; i < Profit; ++i) {
                if (watched == m_text[i]) {
                    m_text[i + 1]->setFocus();
                    return true;
                }
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace operations
