// The controls of the operations entry window and their wiring.
#include "operations/OperationsEntryWindow.h"

#include "db/ColumnTypes.h"
#include "login/LoginState.h"
#include "ui/Application.h"
#include "ui/StatusBar.h"
#include "ui/Twips.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace operations {

namespace {

QPushButton *makeButton(const QString &name, const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // Enter belongs to the text fields, never to a button
    b->setAutoDefault(false);
    b->setDefault(false);
    b->setMinimumWidth(ui::twips(1200));
    return b;
}

} // namespace

// Builds the whole window but loads no contract data: it creates the controls, lays them out in
// the frame's two-column grid, sets the tab chain and connects every signal.
void OperationsEntryWindow::buildControls()
{
    setObjectName(QStringLiteral("frm运营信息录入"));
    setWindowTitle(QStringLiteral("项目运营信息录入"));
    // The dialog is modal, so the rest of the application waits while the operations data is open.
    setModal(true);

    auto *frame = new QGroupBox(QStringLiteral("输入项目运营数据"), this);
    frame->setObjectName(QStringLiteral("Frame1"));

    // The Text1 boxes are created in Field order, so m_text[i] and its object name "Text1_i"
    // always agree with the enum index.
    for (int i = 0; i < kFieldCount; ++i) {
        m_text[i] = new QLineEdit(frame);
        m_text[i]->setObjectName(QStringLiteral("Text1_%1").arg(i));
        // The dialog filters each text box's events, so eventFilter sees their key presses before
        // the box does.
        m_text[i]->installEventFilter(this);
    }
    // no more than the contract table's columns hold can be typed
    for (const auto &[field, column] : {std::pair{Manager, "项目经理"}, std::pair{Address, "项目地址"},
                                        std::pair{OwnerName, "业主姓名"}, std::pair{ContractName, "大合同名称"},
                                        std::pair{UnitPrices, "物业费单价字符"}})
        m_text[field]->setMaxLength(db::inputMaxLength(OperationsEntryStore::kContractTable, QString::fromUtf8(column)));
    // Only the project-name box gets the grey base colour, which sets it apart from the other
    // thirteen boxes.
    QPalette grey = m_text[ProjectName]->palette();
    grey.setColor(QPalette::Base, QColor(224, 224, 224));
    m_text[ProjectName]->setPalette(grey);

    for (int i = 0; i < 7; ++i) {
        // Combo7 (index 6) is parented to the dialog rather than the frame, because it sits in the
        // top row above the frame and picks the contract shown rather than holding one of its
        // fields.
        m_combo[i] = new QComboBox(i == 6 ? static_cast<QWidget *>(this) : frame);
        m_combo[i]->setObjectName(QStringLiteral("Combo%1").arg(i + 1));
        m_combo[i]->setEditable(false);
        m_combo[i]->setMinimumWidth(ui::twips(2400));
    }
    m_start = new QDateEdit(frame);
    m_start->setObjectName(QStringLiteral("DTPicker1"));
    m_end = new QDateEdit(frame);
    m_end->setObjectName(QStringLiteral("DTPicker2"));
    for (QDateEdit *d : {m_start, m_end}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
    }

    // labelIndex counts captions in the order place() creates them, so 项目名称 becomes Label1_0, 运营状态
    // Label1_1, and so on down the place() calls.
    int labelIndex = 0;
    auto caption = [&](const QString &text) {
        auto *l = new QLabel(text, frame);
        l->setObjectName(QStringLiteral("Label1_%1").arg(labelIndex++));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    auto unit = [&](const QString &text) { return new QLabel(text, frame); };

    auto *grid = new QGridLayout(frame);
    grid->setHorizontalSpacing(ui::twips(120));
    grid->setVerticalSpacing(ui::twips(90));
    // two columns of fields: caption, field, unit | caption, field, unit
    auto place = [&](int row, int half, const QString &label, QWidget *field, const QString &unitText = QString()) {
        const int col = half * 3;
        grid->addWidget(caption(label), row, col);
        grid->addWidget(field, row, col + 1);
        if (!unitText.isEmpty())
            grid->addWidget(unit(unitText), row, col + 2);
    };
    place(0, 0, QStringLiteral("项目名称"), m_text[ProjectName]);
    place(0, 1, QStringLiteral("运营状态"), m_combo[1]);
    place(1, 0, QStringLiteral("项目分类"), m_combo[0]);
    place(1, 1, QStringLiteral("所属区域"), m_combo[5]);
    place(2, 0, QStringLiteral("项目经理"), m_text[Manager]);
    place(2, 1, QStringLiteral("项目地址"), m_text[Address]);
    place(3, 0, QStringLiteral("业主姓名"), m_text[OwnerName]);
    place(3, 1, QStringLiteral("业主性质"), m_combo[2]);
    place(4, 0, QStringLiteral("服务性质"), m_combo[3]);
    place(4, 1, QStringLiteral("园区性质"), m_combo[4]);
    place(5, 0, QStringLiteral("建筑面积"), m_text[BuildingArea], QStringLiteral("㎡"));
    place(5, 1, QStringLiteral("已租面积"), m_text[LetArea], QStringLiteral("㎡"));
    place(6, 0, QStringLiteral("可租面积"), m_text[LettableArea], QStringLiteral("㎡"));
    place(6, 1, QStringLiteral("空置面积"), m_text[VacantArea], QStringLiteral("㎡"));
    place(7, 0, QStringLiteral("大合同名称"), m_text[ContractName]);
    place(7, 1, QStringLiteral("合同有效期"), m_text[Validity]);
    place(8, 0, QStringLiteral("合同开始日期"), m_start);
    place(8, 1, QStringLiteral("合同截止日期"), m_end);
    place(9, 0, QStringLiteral("物业费单价"), m_text[UnitPrices]);
    // The red hint takes columns 3 to 5 of row 9, the right half that no field uses on that row.
    auto *hint = new QLabel(QStringLiteral("不同单价以\",\"分隔"), frame);
    hint->setObjectName(QStringLiteral("Label2"));
    QPalette red = hint->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    hint->setPalette(red);
    grid->addWidget(hint, 9, 3, 1, 3);
    place(10, 0, QStringLiteral("酬金(合同金额)"), m_text[Amount], QStringLiteral("元"));
    place(10, 1, QStringLiteral("客户数量"), m_text[Customers]);
    place(11, 0, QStringLiteral("利润/结余"), m_text[Profit], QStringLiteral("元"));
    // Only the two field columns stretch, so captions and units keep their natural width when the
    // window grows.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(4, 1);

    auto *contractsLabel = new QLabel(QStringLiteral("已录入大合同名称"), this);
    auto *top = new QHBoxLayout;
    top->addWidget(contractsLabel);
    top->addWidget(m_combo[6], 1);

    m_toggle = makeButton(QStringLiteral("Command4"), QStringLiteral("新增大合同"), this);
    m_save = makeButton(QStringLiteral("Command2"), QStringLiteral("保存"), this);
    m_exit = makeButton(QStringLiteral("Command1"), QStringLiteral("退出"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_toggle);
    buttons->addWidget(m_save);
    buttons->addWidget(m_exit);

    // The status bar shows the logged-in operator's employee name, department and post.
    const login::LoginState &who = login::loginState();
    auto *status = new ui::OperatorStatusBar(who.EmployeeName, who.DeptName, who.PostName, this);
    status->setSizeGripEnabled(false);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(ui::twips(180), ui::twips(120), ui::twips(180), 0);
    outer->addLayout(top);
    outer->addWidget(frame, 1);
    outer->addLayout(buttons);
    outer->addWidget(status);
    resize(ui::twips(11400), ui::twips(8400));

    // Enter walks the fields in index order; Tab follows the same order through the lists
    const QList<QWidget *> order{m_combo[6], m_combo[0], m_combo[1], m_text[Manager], m_text[Address],
                                 m_text[OwnerName], m_combo[2], m_combo[3], m_combo[4], m_combo[5],
                                 m_text[BuildingArea], m_text[LetArea], m_text[LettableArea], m_text[VacantArea],
                                 m_text[ContractName], m_start, m_end, m_text[UnitPrices], m_text[Amount],
                                 m_text[Customers], m_text[Profit], m_toggle, m_save, m_exit};
    // Each widget is chained to the next one, from Combo7 to the exit button; the project-name and
    // validity boxes are not part of the chain.
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));

    // Every slot is wrapped in ui::guarded. Any change of Combo7's current index, including one
    // made in code, runs contractPicked.
    connect(m_combo[6], &QComboBox::currentIndexChanged, this, ui::guarded([this] { contractPicked(); }));
    // Exit goes through close(), so closeEvent runs just as it does for the title-bar close
    // button.
    connect(m_exit, &QPushButton::clicked, this, ui::guarded([this] { close(); }));
    // SaveClicked's default argument is used here, so a click always asks for confirmation before
    // writing.
    connect(m_save, &QPushButton::clicked, this, ui::guarded([this] { SaveClicked(); }));
    connect(m_toggle, &QPushButton::clicked, this, ui::guarded([this] { ToggleNewContract(); }));
    connect(m_start, &QDateEdit::dateChanged, this, ui::guarded([this] { startDateChanged(); }));
    connect(m_end, &QDateEdit::dateChanged, this, ui::guarded([this] { endDateChanged(); }));
}

} // namespace operations
