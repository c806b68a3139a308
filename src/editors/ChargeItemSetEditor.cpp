/*
 * A dialog that edits which charge items belong to a chosen charge item set. The right list holds
 * every charge item and the left list holds the members of the set chosen in the combo box; each
 * list can be ticked and has a tick-all box. Add writes the ticked charge items into the set
 * through m_store, and remove deletes the ticked members after a confirmation. Both then reload
 * the member list. Choosing a set clears the charge item ticks and reloads the members. The
 * constructor builds the controls before load fills them.
 */
#include "editors/ChargeItemSetEditor.h"

#include "editors/CodeTableStore.h"
#include "login/LoginState.h"
#include "mainwin/SharedProcedures.h"
#include "ui/Application.h"
#include "ui/BusyCursor.h"
#include "ui/Dialogs.h"
#include "ui/StatusBar.h"
#include "ui/Twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

namespace editors {

namespace {
// Caption and prompt shared by add and remove when no set is chosen.
const QString kTitle = QStringLiteral("系统提示");
const QString kChooseSet = QStringLiteral("请选择一个收费项目集合！");

QLabel *makeLabel(QWidget *parent, int index, const QString &text, QRect rect, const QColor &colour = QColor())
{
    auto *l = new QLabel(text, parent);
    // The index keeps the object names of the labels distinct; an invalid colour leaves the
    // palette unchanged.
    l->setObjectName(QStringLiteral("Label1_%1").arg(index));
    l->setGeometry(rect);
    if (colour.isValid()) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, colour);
        l->setPalette(p);
    }
    return l;
}

QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption, QRect rect)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(rect);
    // Without auto-default, a focused button does not become the default one that Enter presses.
    b->setAutoDefault(false);
    return b;
}

QListWidget *makeCheckList(QWidget *parent, const char *name, QRect rect)
{
    auto *l = new QListWidget(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(rect);
    // the tick is the selection: no separate highlight to confuse it with
    l->setSelectionMode(QAbstractItemView::NoSelection);
    return l;
}

void fillCheckList(QListWidget *list, const QStringList &entries)
{
    list->clear();
    for (const QString &text : entries) {
        auto *item = new QListWidgetItem(text, list);
        // Items can be ticked but not selected, and every entry starts unticked.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

QStringList tickedEntries(const QListWidget *list)
{
    QStringList ticked;
    // Ticked texts are collected in list order.
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            ticked << list->item(i)->text();
    return ticked;
}

void tickAll(QListWidget *list, bool ticked)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}
} // namespace

ChargeItemSetEditor::ChargeItemSetEditor(QWidget *parent) : QDialog(parent)
{
    buildControls();
    ui::keepOpenOnEscape(this);
    // load runs only after buildControls has created the combo box and lists it fills.
    ui::guarded([this] { load(); })();
}

void ChargeItemSetEditor::buildControls()
{
    setObjectName(QStringLiteral("frm收费项目集合设置"));
    setWindowTitle(QStringLiteral("收费项目集合设置"));
    // The fixed size must be set before the status bar is placed, because that placement uses
    // height() and width().
    setFixedSize(ui::twips(11565), ui::twips(7665));

    makeLabel(this, 1, QStringLiteral("收费项目集合"), ui::twipsRect(390, 210, 1080, 255));
    m_sets = new QComboBox(this);
    m_sets->setObjectName(QStringLiteral("Combo1"));
    m_sets->setGeometry(ui::twipsRect(1530, 180, 3675, 375));
    m_sets->setEditable(false);
    makeLabel(this, 2, QStringLiteral("运营收费项目集合列表"), ui::twipsRect(315, 600, 1800, 255), QColor(128, 0, 0));
    m_allMembers = new QCheckBox(QStringLiteral("全选"), this);
    m_allMembers->setObjectName(QStringLiteral("Check2"));
    m_allMembers->setGeometry(ui::twipsRect(4455, 630, 750, 255));
    m_members = makeCheckList(this, "List2", ui::twipsRect(240, 900, 5040, 6300));
    m_add = makeButton(this, "Command1", QStringLiteral("<< 添加"), ui::twipsRect(5370, 2010, 1095, 345));
    m_remove = makeButton(this, "Command2", QStringLiteral("移除 >>"), ui::twipsRect(5370, 3105, 1095, 345));
    m_exit = makeButton(this, "Command3", QStringLiteral("退出"), ui::twipsRect(5385, 5985, 1095, 345));
    makeLabel(this, 0, QStringLiteral("收费项目列表"), ui::twipsRect(6660, 210, 1260, 300), QColor(0, 0, 192));
    m_allItems = new QCheckBox(QStringLiteral("全选"), this);
    m_allItems->setObjectName(QStringLiteral("Check1"));
    m_allItems->setGeometry(ui::twipsRect(10425, 285, 825, 255));
    m_items = makeCheckList(this, "List1", ui::twipsRect(6570, 585, 4755, 6585));

    const login::LoginState &ls = login::loginState();
    auto *status = new ui::OperatorStatusBar(ls.EmployeeName, ls.DeptName, ls.PostName, this);
    status->setSizeGripEnabled(false);
    const int barHeight = status->sizeHint().height();
    // The bar sits along the bottom edge, at its own preferred height.
    status->setGeometry(0, height() - barHeight, width(), barHeight);

    // Tab order runs from the charge item list to the set combo box, then through the member
    // controls, and ends at the exit button.
    setTabOrder(m_items, m_allItems);
    setTabOrder(m_allItems, m_sets);
    setTabOrder(m_sets, m_members);
    setTabOrder(m_members, m_add);
    setTabOrder(m_add, m_remove);
    setTabOrder(m_remove, m_allMembers);
    setTabOrder(m_allMembers, m_exit);

    // A set chosen by the program is taken like one the user picks; picking the chosen set again
    // takes it again too (which clears the ticks of the charge items). A pick emits the index change
    // first and then the activation, in one go: the activation after a change is not run twice.
    connect(m_sets, &QComboBox::currentIndexChanged, this, ui::guarded([this] {
                m_choseSinceActivation = true;
                // The zero-delay timer clears the flag on the next turn of the event loop. An
                // activation that arrives in the same go still sees it set and is skipped, while a
                // later pick of the same set is taken again.
                QTimer::singleShot(0, this, [this] { m_choseSinceActivation = false; });
                chooseSet();
            }));
    connect(m_sets, &QComboBox::activated, this, ui::guarded([this] {
                if (!m_choseSinceActivation)
                    chooseSet();
                // The flag is cleared either way, so the next activation of the same index runs
                // chooseSet.
                m_choseSinceActivation = false;
            }));
    connect(m_allItems, &QCheckBox::toggled, this, ui::guarded([this] { selectAll(m_allItems, m_items); }));
    connect(m_allMembers, &QCheckBox::toggled, this, ui::guarded([this] { selectAll(m_allMembers, m_members); }));
    connect(m_add, &QPushButton::clicked, this, ui::guarded([this] { add(); }));
    connect(m_remove, &QPushButton::clicked, this, ui::guarded([this] { remove(); }));
    connect(m_exit, &QPushButton::clicked, this, ui::guarded([this] { close(); }));
}

void ChargeItemSetEditor::load()
{
    mainwin::CentreOnMainWindow(this);
    {
        // Signals are blocked so that filling the box and setting index -1 never run chooseSet. No
        // set is chosen at first, so add and remove ask for one.
        const QSignalBlocker block(m_sets);
        m_sets->addItems(ChargeItemSetStore::setNames());
        m_sets->setCurrentIndex(-1);
    }
    LoadChargeItems();
}

void ChargeItemSetEditor::LoadChargeItems()
{
    fillCheckList(m_items, m_store.chargeItems());
}

void ChargeItemSetEditor::LoadSetMembers(const QString &setName)
{
    fillCheckList(m_members, m_store.members(setName));
}

void ChargeItemSetEditor::AddSetMember(const QString &setName, const QString &code, const QString &name)
{
    m_store.addMember(setName, code, name);
}

void ChargeItemSetEditor::chooseSet()
{
    if (m_sets->currentIndex() < 0)
        return;
    // Ticks on the charge items are cleared before the members of the newly chosen set are loaded.
    tickAll(m_items, false);
    LoadSetMembers(m_sets->currentText());
}

void ChargeItemSetEditor::selectAll(QCheckBox *box, QListWidget *list)
{
    if (list->count() == 0) {
        // With nothing to tick, the box is unticked again. The toggled signal this emits runs
        // selectAll once more, which finds the list still empty and changes nothing.
        box->setChecked(false);
        return;
    }
    tickAll(list, box->isChecked());
    // Moves the current row to the first item without selecting it.
    list->setCurrentRow(0, QItemSelectionModel::NoUpdate);
}

void ChargeItemSetEditor::add()
{
    if (m_sets->currentIndex() < 0) {
        ui::dialogs().message(kChooseSet, kTitle, ui::Icon::Information);
        m_sets->setFocus();
        return;
    }
    const QStringList ticked = tickedEntries(m_items);
    if (ticked.isEmpty()) {
        ui::dialogs().message(QStringLiteral("请勾选要添加到集合中的收费项目！"), kTitle, ui::Icon::Information);
        return;
    }
    const QString set = m_sets->currentText();
    ui::whileBusy([&] {
        for (const QString &entry : ticked) {
            // a name with a blank is taken up to that blank, as the entry splits
            const QStringList pieces = entry.split(QLatin1Char(' '));
            // An entry without a blank gives an empty name, because value(1) of a one-piece list
            // is an empty text.
            AddSetMember(set, pieces.value(0), pieces.value(1));
        }
    });
    // The member list is reloaded once, after all additions, so the new members appear unticked.
    LoadSetMembers(set);
}

void ChargeItemSetEditor::remove()
{
    if (m_sets->currentIndex() < 0) {
        ui::dialogs().message(kChooseSet, kTitle, ui::Icon::Information);
        m_sets->setFocus();
        return;
    }
    const QStringList ticked = tickedEntries(m_members);
    if (ticked.isEmpty()) {
        ui::dialogs().message(QStringLiteral("请勾选要从集合中移除的收费项目！"), kTitle, ui::Icon::Information);
        return;
    }
    // Declining the question removes nothing.
    if (!ui::dialogs().question(QStringLiteral("您确定要从集合中移除勾选的收费项目吗？"), kTitle, ui::Icon::Question))
        return;
    const QString set = m_sets->currentText();
    ui::whileBusy([&] {
        for (const QString &entry : ticked)
            m_store.removeMember(set, entryCode(entry));
    });
    // Reloading shows what the store now holds for the set.
    LoadSetMembers(set);
}

} // namespace editors
