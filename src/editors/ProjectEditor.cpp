/*
 * A window for editing management projects: a grid lists the current projects, and the field area
 * on its left shows the project of the grid's current row. The constructor builds and connects the
 * widgets, then OnLoad fills the list through BMSZCL, which selects the first row and calls
 * ShowProject. ShowProject fetches the project by the ID in the hidden last column, fills the
 * fields and takes a baseline from readForm; any change in readForm against that baseline counts
 * as unsaved. Every step that replaces the fields goes through mayDropChanges first. m_movingRow
 * mutes row changes made by code, and m_shownByMove stops a click from showing a row twice.
 */
#include "editors/ProjectEditor.h"

#include "db/ColumnTypes.h"

#include "db/Dialect.h"
#include "db/Values.h"
#include "editors/ProjectEditorTree.h"
#include "login/LoginState.h"
#include "mainwin/SharedProcedures.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/FlexGrid.h"
#include "ui/Messages.h"
#include "ui/StatusBar.h"
#include "ui/Twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTreeWidget>

namespace editors {

namespace {

// Width and height of the form in twips, without its status bar.
constexpr int kFormWidth = 16650;
constexpr int kFormHeight = 9420;

// The lock box is grayed only by the window; a click turns it on or off.
class LockCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    // Qt's tristate box would cycle through the partial state on clicks; this override flips only
    // between checked and unchecked, so the partial state that showLockState(2) sets can come only
    // from code.
    void nextCheckState() override { setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked); }
};

// Label texts of the fields, by Text9 index.
const char *const kFieldLabels[ProjectEditor::kFieldCount] = {
    "项目代号", "名称",     "项目地址",     "负 责 人", "业务电话", "维修电话", "对应部门",
    "传    真", "联系电话(一)", "联系电话(二)", "基本情况", "英文名称", "英文地址", "结帐差额基数",
    "银行户名", "开户银行", "银行账号",     "开发商",   "不动产地址", "不动产详细地址"};

// Layout of the field area: rows of 405 twips from the top of the area the tree covers.
constexpr int kTop = 1560, kRow = 405, kH = 300;
constexpr int kLabelL = 120, kFieldL = 1440, kLabelR = 4560, kFieldR = 5880, kLabelW = 1290;
// kFullW spans from the left field column to the end of the right one: 5880 + 3015 - 1440 = 7455
// twips, used by the two real-estate address rows.
constexpr int kFieldWL = 2925, kFieldWR = 3015, kFullW = kFieldR + kFieldWR - kFieldL;

// Row 3, for example, starts at 1560 + 3 * 405 = 2775 twips, leaving 105 twips between fields of
// height 300.
int rowTop(int row)
{
    return kTop + row * kRow;
}

} // namespace

ProjectEditor::ProjectEditor(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frm管理处设置"));
    setWindowTitle(QStringLiteral("管理项目设置"));
    // Widgets must exist before connectControls wires them, and OnLoad comes last so that its list
    // fill runs with every signal already connected.
    buildControls();
    connectControls();
    ui::guarded([this] { OnLoad(); })();
}

void ProjectEditor::buildControls()
{
    const login::LoginState &ls = login::loginState();
    // The status bar shows the logged-in operator's name, department and post as held by the login
    // state.
    StatusBar1 = new ui::OperatorStatusBar(ls.EmployeeName, ls.DeptName, ls.PostName, this);
    // The form keeps its design size on a page that scrolls in a smaller window (a 1024×768
    // screen): every field and button stays whole and within reach.
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("scrForm"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // With resizing off the page keeps its fixed design size, so a smaller window gets scroll bars
    // rather than squeezed fields.
    m_scroll->setWidgetResizable(false);
    m_page = new QWidget;
    m_page->setObjectName(QStringLiteral("pageForm"));
    m_page->setFixedSize(ui::twips(kFormWidth), ui::twips(kFormHeight));
    m_scroll->setWidget(m_page);
    // Initial size is the page plus the status bar's height, matching sizeHint; resizeEvent then
    // places the two.
    resize(ui::twips(kFormWidth), ui::twips(kFormHeight) + StatusBar1->sizeHint().height());
    setMinimumSize(ui::twips(4500), ui::twips(3000));

    auto *heading = new QLabel(QStringLiteral("管理项目设置"), m_page);
    heading->setObjectName(QStringLiteral("LabelTitle"));
    QFont hf = heading->font();
    hf.setPointSizeF(hf.pointSizeF() * 1.6);
    hf.setBold(true);
    heading->setFont(hf);
    heading->setGeometry(ui::twipsRect(120, 360, 8895, 720));

    for (int i = 0; i < kFieldCount; ++i) {
        // Field 10 (basic situation) is the only multi-line field, a QPlainTextEdit; fieldText,
        // setFieldText and the max-length loop special-case index 10, since every other field is
        // cast to QLineEdit.
        if (i == 10) {
            m_description = new QPlainTextEdit(m_page);
            m_field[i] = m_description;
        } else {
            m_field[i] = new QLineEdit(m_page);
        }
        m_field[i]->setObjectName(QStringLiteral("Text9_%1").arg(i));
    }
    // no more than the column holds can be typed (the department field shows its name as well)
    for (const projectvalues::TextField &t : projectvalues::textFields())
        if (t.field != 6 && t.field != 10)
            static_cast<QLineEdit *>(m_field[t.field])->setMaxLength(
                db::inputMaxLength(QStringLiteral("设置管理处"), QString::fromUtf8(t.column)));
    auto label = [this](const QString &name, const QString &text, int left, int top) {
        auto *l = new QLabel(text, m_page);
        l->setObjectName(name);
        l->setGeometry(ui::twipsRect(left, top, kLabelW, kH));
        return l;
    };
    // Places label and field of one Text9 index on a row, left or right column; width 0 means the
    // side's default width, and index 13 gets the label name Label1 instead of Label5_13.
    auto place = [&](int index, bool right, int row, int width = 0) {
        const int top = rowTop(row);
        label(index == 13 ? QStringLiteral("Label1") : QStringLiteral("Label5_%1").arg(index),
              QString::fromUtf8(kFieldLabels[index]), right ? kLabelR : kLabelL, top);
        m_field[index]->setGeometry(
            ui::twipsRect(right ? kFieldR : kFieldL, top, width ? width : (right ? kFieldWR : kFieldWL), kH));
    };

    // The entry index is the stored value of the 商用物业 column: ShowProject sets the index straight
    // from that number.
    Combo1 = new QComboBox(m_page);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->addItems({QStringLiteral("居住物业"), QStringLiteral("商用物业"), QStringLiteral("公租物业")});
    Combo2 = new QComboBox(m_page);
    Combo2->setObjectName(QStringLiteral("Combo2"));
    Check1 = new LockCheckBox(QStringLiteral("产业信息锁定"), m_page);
    Check1->setObjectName(QStringLiteral("Check1"));
    // Tristate so that an unknown lock state can show as partial; the box stays disabled until a
    // project with a readable lock row is shown.
    Check1->setTristate(true);
    Check1->setEnabled(false);
    Check2 = new QCheckBox(QStringLiteral("允许接口调用"), m_page);
    Check2->setObjectName(QStringLiteral("Check2"));
    Command5 = new QPushButton(QStringLiteral("…"), m_page);
    Command5->setObjectName(QStringLiteral("Command5"));

    place(0, false, 0);
    place(1, true, 0);
    label(QStringLiteral("Label5_20"), QStringLiteral("项目类型"), kLabelL, rowTop(1));
    Combo1->setGeometry(ui::twipsRect(kFieldL, rowTop(1), kFieldWL, kH));
    place(11, true, 1);
    place(3, false, 2);
    place(2, true, 2);
    // The department field is 420 twips narrower so that the 390-wide button fits at its right
    // end: 1440 + 2925 - 390 = 3975.
    place(6, false, 3, kFieldWL - 420);
    Command5->setGeometry(ui::twipsRect(kFieldL + kFieldWL - 390, rowTop(3), 390, kH));
    place(12, true, 3);
    place(7, false, 4);
    place(10, true, 4);
    // The description spans three rows: 2 * 405 + 300 = 1110 twips high.
    m_field[10]->setGeometry(ui::twipsRect(kFieldR, rowTop(4), kFieldWR, 2 * kRow + kH));
    place(4, false, 5);
    place(5, false, 6);
    place(8, false, 7);
    place(17, true, 7);
    place(9, false, 8);
    place(14, true, 8);
    place(15, false, 9);
    place(16, true, 9);
    Check2->setGeometry(ui::twipsRect(kFieldL, rowTop(10), kFieldWL, kH));
    label(QStringLiteral("Label5_21"), QStringLiteral("运营管理"), kLabelR, rowTop(10));
    Combo2->setGeometry(ui::twipsRect(kFieldR, rowTop(10), kFieldWR, kH));
    place(18, false, 11, kFullW);
    place(19, false, 12, kFullW);
    place(13, false, 13);
    Check1->setGeometry(ui::twipsRect(kFieldR, rowTop(13), kFieldWR, kH));

    Grid6 = new ui::FlexGrid(m_page);
    Grid6->setObjectName(QStringLiteral("Grid6"));
    // The grid takes the right part of the page: 16650 - 9135 - 120 = 7395 twips wide.
    Grid6->setGeometry(ui::twipsRect(9135, 1440, kFormWidth - 9135 - 120, 7290));
    Grid6->setSelectionBehavior(QAbstractItemView::SelectRows);
    // columns are sized to their text; a cut-off last character reads better than an ellipsis
    Grid6->setTextElideMode(Qt::ElideNone);
    // Twelve columns: row number, ten project texts, and an untitled last column for the project
    // ID that OnLoad hides with width 0.
    Grid6->setCols(12);
    Grid6->setFixedCols(1);
    const QStringList headers = QStringLiteral("序|代号|名称|地址|对应部门|负责人|业务电话|维修电话|传真|联系电话一|联系电话二|")
                                    .split(QLatin1Char('|'));
    for (int c = 0; c < 12; ++c)
        Grid6->setTextMatrix(0, c, headers.value(c));
    Grid6->setColWidth(0, 450);

    TreeView1 = new QTreeWidget(m_page);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setToolTip(QStringLiteral("双击部门选中"));
    // Double-click is taken by PickDepartment, so it must not also fold or unfold the branch.
    TreeView1->setExpandsOnDoubleClick(false);
    // The tree stays hidden until Command5 lays it over the field area.
    TreeView1->hide();

    struct ButtonDef {
        QPushButton **button;
        const char *name;
        const char *caption;
    };
    const ButtonDef buttons[] = {{&Command1, "Command1", "新增"},       {&Command3D20, "Command3D20", "保存"},
                                  {&Command3D22, "Command3D22", "删除"}, {&Command3D8, "Command3D8", "输出至Excel"},
                                  {&Command2, "Command2", "退出"}};
    int left = 9135;
    for (const ButtonDef &b : buttons) {
        *b.button = new QPushButton(QString::fromUtf8(b.caption), m_page);
        (*b.button)->setObjectName(QString::fromUtf8(b.name));
        (*b.button)->setGeometry(ui::twipsRect(left, 8880, 1275, 420));
        // Buttons are 1275 twips wide in steps of 1485: lefts 9135, 10620, 12105, 13590 and 15075.
        left += 1485;
    }

    // Tab order follows the fields as the form lists them, then the buttons.
    QList<QWidget *> order{m_field[0], m_field[1], Combo1,      m_field[11], m_field[3],  m_field[2],  m_field[6],
                           Command5,   m_field[12], m_field[7], m_field[10], m_field[4],  m_field[5],  m_field[8],
                           m_field[17], m_field[9], m_field[14], m_field[15], m_field[16], Check2,      Combo2,
                           m_field[18], m_field[19], m_field[13], Check1,     Grid6,       Command1,    Command3D20,
                           Command3D22, Command3D8,  Command2};
    // Each call chains one widget to the one before it, so the focus walks the list in order.
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
}

void ProjectEditor::connectControls()
{
    // A press that makes a row current shows its project at once (so does a drag over the rows);
    // a click on the row that already was current shows it again, leaving new mode.
    Grid6->viewport()->installEventFilter(this);
    connect(Grid6, &ui::FlexGrid::cellClicked, this, ui::guarded([this](int row, int) {
                // Header rows carry no project; clicks on them are ignored.
                if (row < Grid6->fixedRows())
                    return;
                // A press that changed the current row has already shown it in
                // gridCurrentRowChanged; the click that ends the same press is swallowed here and
                // the flag reset.
                if (m_shownByMove) {
                    m_shownByMove = false;
                    return;
                }
                // showing the row again drops what was typed
                if (!mayDropChanges())
                    return;
                ShowProject();
            }));
    connect(Grid6->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            ui::guarded([this](const QModelIndex &cur, const QModelIndex &prev) {
                // An invalid index is passed as -1, which gridCurrentRowChanged treats as neither
                // a header nor a data row.
                gridCurrentRowChanged(cur.isValid() ? cur.row() : -1, prev.isValid() ? prev.row() : -1);
            }));
    connect(Command1, &QPushButton::clicked, this, ui::guarded([this] { ToggleNewProject(); }));
    connect(Command5, &QPushButton::clicked, this, ui::guarded([this] { ToggleDepartmentTree(); }));
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, ui::guarded([this] { PickDepartment(); }));
    connect(Command3D20, &QPushButton::clicked, this, ui::guarded([this] { SaveProject(); }));
    connect(Command3D22, &QPushButton::clicked, this, ui::guarded([this] { DeleteProject(); }));
    connect(Check1, &QCheckBox::clicked, this, ui::guarded([this] { lockClicked(); }));
    connect(Check2, &QCheckBox::clicked, this, ui::guarded([this] { interfaceFlagClicked(); }));
    connect(Command2, &QPushButton::clicked, this, [this] {
        // Inside an MDI frame the frame is closed, so the whole subwindow goes, not only this
        // widget.
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            sub->close();
        else
            close();
    });
}

void ProjectEditor::OnLoad()
{
    // Index 0 (在管) is also what ShowProject picks for a NULL operating status.
    Combo2->addItems({QStringLiteral("在管"), QStringLiteral("撤管")});
    Combo2->setCurrentIndex(0);
    for (int c = 0; c < Grid6->cols(); ++c)
        Grid6->setColAlignment(c, ui::GridData::AlignCenter);
    Grid6->setRows(1);
    // The ID column is hidden at width 0; applyColumnWidthRule never widens it, as its loop stops
    // before kIdColumn.
    Grid6->setColWidth(kIdColumn, 0);
    BMSZCL();
    TreeView1->clear();
    m_treeNodes.clear();
    BuildDepartmentTree();
    // Taken last, so that the form as loaded counts as unchanged.
    m_baseline = readForm();
}

bool ProjectEditor::eventFilter(QObject *watched, QEvent *event)
{
    // A new press resets the flag; if the press then moves the current row the flag is set again,
    // otherwise the click re-shows the already current row.
    if (watched == Grid6->viewport() && event->type() == QEvent::MouseButtonPress)
        m_shownByMove = false;
    return QWidget::eventFilter(watched, event);
}

void ProjectEditor::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Centring only on the first show keeps a window the operator has moved where it is.
    if (!m_centred) {
        m_centred = true;
        QWidget *frame = qobject_cast<QMdiSubWindow *>(parentWidget());
        mainwin::CentreOnMainWindow(frame ? frame : this);
    }
}

void ProjectEditor::closeEvent(QCloseEvent *e)
{
    // The close goes ahead only when there is nothing unsaved or the operator settles it in
    // mayDropChanges.
    e->setAccepted(ui::mayCloseAfterAsking([this] { return mayDropChanges(); }));
}

QSize ProjectEditor::sizeHint() const
{
    return QSize(ui::twips(kFormWidth), ui::twips(kFormHeight) + StatusBar1->sizeHint().height());
}

void ProjectEditor::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    const int h = StatusBar1->sizeHint().height();
    StatusBar1->setGeometry(0, height() - h, width(), h);
    // The scroll area fills everything above the status bar; qMax keeps its height from going
    // negative in a tiny window.
    m_scroll->setGeometry(0, 0, width(), qMax(0, height() - h));
}

// ---- list ----

void ProjectEditor::BMSZCL()
{
    QVector<ProjectRow> projects;
    try {
        // On failure the list is left empty and the code below takes the empty-list path, clearing
        // fields and flags.
        projects = projectstore::currentProjects();
    } catch (const std::exception &e) {
        // the list stays empty, but the operator learns why
        ui::reportUntrappedError(e);
    }
    // Resetting rows can move the current row; m_movingRow makes gridCurrentRowChanged ignore
    // that.
    m_movingRow = true;
    mainwin::ResetGridRows(Grid6);
    Grid6->setRows(1);
    m_movingRow = false;
    if (projects.isEmpty()) {
        ClearProjectFields();
        clearProjectFlags();
        // With no project shown, lock and interface boxes stay disabled and a save has no current
        // row to write to.
        m_shown = ProjectRow();
        m_showsCurrentRow = false;
        m_baseline = readForm();
        return;
    }
    setUpdatesEnabled(false);
    // Rows are built on a copy of the grid's data and set in one step, with painting off, instead
    // of cell by cell.
    ui::GridData g = Grid6->gridData();
    for (const ProjectRow &p : projects) {
        const int r = g.addRow();
        // The first column numbers the data rows: the first project gets "1", the next "2".
        g.setText(r, 0, QString::number(r));
        const QStringList texts = listTexts(p);
        for (int c = 1; c <= kIdColumn; ++c)
            g.setText(r, c, texts.at(c - 1));
    }
    m_movingRow = true;
    Grid6->setGridData(g);
    m_movingRow = false;
    for (int r = 1; r < Grid6->rows(); ++r)
        applyColumnWidthRule(r);
    setUpdatesEnabled(true);
    if (dataRowCount() > 0) {
        // Selecting row 1 under m_movingRow does not trigger a show, so ShowProject is called
        // explicitly.
        selectListRow(1);
        ShowProject();
    }
}

QStringList ProjectEditor::listTexts(const ProjectRow &p)
{
    const QVariant dept = p.value(QStringLiteral("对应部门代号"));
    return {p.text(QStringLiteral("GYD_DH")),
            p.text(QStringLiteral("Gyd_name")),
            p.text(QStringLiteral("办公地址")),
            dept.isNull() ? QString() : DepartmentName(db::trimmedCode(dept)),
            p.text(QStringLiteral("GYD_fzrName")),
            p.text(QStringLiteral("GYD_TEL")),
            p.text(QStringLiteral("GYD_WXTEL")),
            p.text(QStringLiteral("传真")),
            p.text(QStringLiteral("联系电话1")),
            p.text(QStringLiteral("联系电话2")),
            p.text(QStringLiteral("GYD_ID"))};
}

void ProjectEditor::fillListRow(int row, const ProjectRow &p)
{
    // Refreshes one row in place, with the same texts and width rule as a full fill.
    const QStringList texts = listTexts(p);
    for (int c = 1; c <= kIdColumn; ++c)
        Grid6->setTextMatrix(row, c, texts.at(c - 1));
    applyColumnWidthRule(row);
}

void ProjectEditor::applyColumnWidthRule(int row)
{
    const QFontMetrics fm(font());
    for (int c = 0; c < kIdColumn; ++c) {
        // For example a text 1200 twips wide needs 1290; a column of 1100 is widened to 1290, one
        // of 1500 is left as is.
        const int needed = ui::toTwips(fm.horizontalAdvance(Grid6->textMatrix(row, c))) + 90;
        if (needed > Grid6->colWidth(c))
            Grid6->setColWidth(c, needed);
    }
}

void ProjectEditor::selectListRow(int row)
{
    // Moving the current row from code must not show or ask about changes; callers do that
    // themselves.
    m_movingRow = true;
    Grid6->setCurrentCell(row, 1);
    Grid6->selectRow(row);
    m_movingRow = false;
}

int ProjectEditor::dataRowCount() const
{
    return Grid6->rows() - Grid6->fixedRows();
}

QVariant ProjectEditor::currentListId() const
{
    // The ID is read as text from the hidden column of the current row.
    return Grid6->textMatrix(Grid6->row(), kIdColumn);
}

void ProjectEditor::gridCurrentRowChanged(int row, int previous)
{
    // Row moves made by code are skipped, and so is a change that leaves the row as it was.
    if (m_movingRow || row == previous)
        return;
    if (row >= 0 && row < Grid6->fixedRows()) {
        // the header row is never a project: stay on the row that was current
        if (previous >= Grid6->fixedRows())
            selectListRow(previous);
        return;
    }
    // Whatever makes a row current (keys, a press, a drag) shows its project, so that a save
    // never writes one project's fields over another.
    if (row >= Grid6->fixedRows()) {
        // Marks the row as shown by this move, so the click that may follow does not show it
        // again.
        m_shownByMove = true;
        if (previous >= Grid6->fixedRows() && hasUnsavedChanges()) {
            // the changes belong to the row that was current: it is current again while they are saved
            const QString wanted = Grid6->textMatrix(row, kIdColumn);
            // The previous row is made current again so that a save from mayDropChanges writes to
            // the project the changes belong to; if the operator cancels, that row simply stays
            // current.
            selectListRow(previous);
            if (!mayDropChanges())
                return;
            // a save may have added a row; the one picked is found by its project
            int target = row;
            // The target row is found again by its ID, since a save may have added rows; without a
            // match the row number picked is kept, clamped to the last row.
            for (int r = Grid6->fixedRows(); r < Grid6->rows(); ++r)
                if (!wanted.isEmpty() && Grid6->textMatrix(r, kIdColumn) == wanted)
                    target = r;
            selectListRow(qMin(target, Grid6->rows() - 1));
        }
        ShowProject();
    }
}

// ---- one project ----

void ProjectEditor::ShowProject()
{
    if (dataRowCount() < 1)
        return;
    const int row = Grid6->row();
    try {
        // The project is fetched again by ID rather than taken from the list texts, so the fields
        // show the stored values.
        m_shown = projectstore::project(Grid6->textMatrix(row, kIdColumn));
    } catch (const std::exception &e) {
        m_shown = ProjectRow();
        ui::reportUntrappedError(e);
    }
    if (m_shown.isEmpty()) {
        // gone since the list was filled: leave nothing of another project in the fields
        ClearProjectFields();
    } else {
        const ProjectRow &p = m_shown;
        setFieldText(0, p.text(QStringLiteral("GYD_DH")));
        setFieldText(1, p.text(QStringLiteral("Gyd_name")));
        setFieldText(2, p.text(QStringLiteral("办公地址")));
        setFieldText(3, p.text(QStringLiteral("GYD_fzrName")));
        setFieldText(4, p.text(QStringLiteral("GYD_TEL")));
        setFieldText(5, p.text(QStringLiteral("GYD_WXTEL")));
        const QVariant dept = p.value(QStringLiteral("对应部门代号"));
        // The department field holds the trimmed code, a blank and the department name.
        setFieldText(6, dept.isNull() ? QString()
                                      : db::trimmedCode(dept) + QLatin1Char(' ')
                                            + DepartmentName(projectvalues::trimSpaces(dept.toString())));
        setFieldText(7, p.text(QStringLiteral("传真")));
        setFieldText(8, p.text(QStringLiteral("联系电话1")));
        setFieldText(9, p.text(QStringLiteral("联系电话2")));
        setFieldText(10, p.text(QStringLiteral("管理处基本情况")));
        setFieldText(11, p.text(QStringLiteral("GYD_Name_eng")));
        setFieldText(12, p.text(QStringLiteral("办公地址_eng")));
        setFieldText(14, p.text(QStringLiteral("单位名称")));
        // Bank name and account are derived together from the two columns and shown in fields 15
        // and 16.
        const auto bank = projectvalues::bankFields(p.value(QStringLiteral("开户银行")), p.value(QStringLiteral("银行账号")));
        setFieldText(15, bank.first);
        setFieldText(16, bank.second);
        setFieldText(18, p.text(QStringLiteral("不动产地址")));
        setFieldText(19, p.text(QStringLiteral("不动产详细地址")));
        // a type outside the list shows no entry rather than a wrong one
        const QVariant type = p.value(QStringLiteral("商用物业"));
        bool typeOk = false;
        const int t = type.toInt(&typeOk);
        // A stored 1 selects 商用物业; a NULL, non-numeric, negative or 3 and above leaves the box
        // empty at -1.
        Combo1->setCurrentIndex(!type.isNull() && typeOk && t >= 0 && t < Combo1->count() ? t : -1);
        setFieldText(13, p.text(QStringLiteral("结帐差额基数")));
        Check2->setChecked(p.value(QStringLiteral("接口调用")).toInt() != 0);
        const QVariant status = p.value(QStringLiteral("运营状态"));
        // NULL status shows 在管; a non-NULL text that matches no entry leaves the box empty.
        int statusIndex = status.isNull() ? 0 : -1;
        // the stored text may differ from the entry by letter case or trailing blanks, as the server allows
        for (int i = 0; statusIndex < 0 && i < Combo2->count(); ++i)
            if (db::serverTextKey(Combo2->itemText(i)) == db::serverTextKey(status.toString()))
                statusIndex = i;
        Combo2->setCurrentIndex(statusIndex);
    }
    selectListRow(row);
    Command3D22->setEnabled(true);
    // A saved project's code is read-only; only new mode lets it be typed.
    static_cast<QLineEdit *>(m_field[0])->setReadOnly(true);
    Command1->setText(QStringLiteral("新增"));
    // A save in edit mode writes to the current row only while this is true.
    m_showsCurrentRow = !m_shown.isEmpty();
    m_baseline = readForm();
    if (m_shown.isEmpty()) {
        // no project to read the flags of: neither box may show, or write to, another project
        clearProjectFlags();
        return;
    }
    Check1->setEnabled(true);
    Check2->setEnabled(true);
    try {
        // 锁定设置 is given the shown project's code and its result picks the lock box state.
        showLockState(锁定设置(fieldText(0)));
    } catch (const std::exception &e) {
        // without a known lock row a click could write to another project's row
        m_lockRowId = 0;
        m_lockCode.clear();
        Check1->setEnabled(false);
        ui::reportUntrappedError(e);
    }
}

void ProjectEditor::showLockState(int state)
{
    // 1 checks the box, 0 clears it, any other number, such as 2, shows it partly checked.
    Check1->setCheckState(state == 1 ? Qt::Checked : state == 0 ? Qt::Unchecked : Qt::PartiallyChecked);
}

void ProjectEditor::clearProjectFlags()
{
    m_lockRowId = 0;
    m_lockCode.clear();
    // State 2 shows the lock as unknown, partly checked, and disabled.
    showLockState(2);
    Check1->setEnabled(false);
    Check2->setChecked(false);
    Check2->setEnabled(false);
}

void ProjectEditor::ClearProjectFields()
{
    // Combo boxes and check boxes are not touched; callers reset them as they need.
    for (int i = 0; i < kFieldCount; ++i)
        setFieldText(i, QString());
}

QString ProjectEditor::fieldText(int index) const
{
    if (index == 10)
        return m_description->toPlainText();
    return static_cast<QLineEdit *>(m_field[index])->text();
}

void ProjectEditor::setFieldText(int index, const QString &text)
{
    if (index == 10)
        m_description->setPlainText(text);
    else
        static_cast<QLineEdit *>(m_field[index])->setText(text);
}

bool ProjectEditor::isNewMode() const
{
    // The mode is read from the button caption: 取消 means a new project is being entered, so
    // caption and mode must be changed together.
    return Command1->text() == QStringLiteral("取消");
}

bool ProjectEditor::hasUnsavedChanges() const
{
    // Every field and box readForm covers is compared with the baseline; editing a value and
    // typing it back counts as unchanged.
    return readForm() != m_baseline;
}

bool ProjectEditor::mayDropChanges()
{
    if (!hasUnsavedChanges())
        return true;
    QString what;
    // The question names either the new project or the current row's code and name from columns 1
    // and 2.
    if (isNewMode()) {
        what = QStringLiteral("新增的管理项目");
    } else {
        const int row = Grid6->row();
        what = QStringLiteral("管理项目【") + Grid6->textMatrix(row, 1) + QLatin1Char(' ') + Grid6->textMatrix(row, 2)
            + QStringLiteral("】");
    }
    return ui::saveOrDropChanges(what, [this] { return SaveProject(false); });
}

QString ProjectEditor::DepartmentName(const QString &code)
{
    // A DbError is shown with its number and description, and the name comes back empty; other
    // exceptions go on to the caller.
    try {
        return projectstore::departmentName(code);
    } catch (const db::DbError &e) {
        ui::dialogs().message(QStringLiteral("错误号：") + QString::number(e.number()) + QStringLiteral("\r\n")
                                  + QStringLiteral("错误描述：") + e.description(),
                              QStringLiteral("提示"), ui::Icon::Information);
        return QString();
    }
}

void ProjectEditor::ToggleNewProject()
{
    auto *code = static_cast<QLineEdit *>(m_field[0]);
    // Entering new mode: fields emptied, project type blank, code field opened for typing and
    // focused.
    if (!isNewMode()) {
        // the fields are emptied for the new project: changes of the shown one go first
        if (!mayDropChanges())
            return;
        Command1->setText(QStringLiteral("取消"));
        ClearProjectFields();
        // both boxes write rows for a saved project: none for a code still being typed
        clearProjectFlags();
        Combo1->setCurrentIndex(-1);
        code->setReadOnly(false);
        code->setFocus();
    } else {
        // cancelling the new project is the operator's own choice to drop it; the form shows the
        // project the list highlights again, so that what is seen is what a save would change
        Command1->setText(QStringLiteral("新增"));
        code->setReadOnly(true);
        if (dataRowCount() > 0) {
            ShowProject();
            return;
        }
        ClearProjectFields();
        Combo1->setCurrentIndex(-1);
    }
    // the fields no longer show the current row's project: a save in edit mode waits for one
    m_showsCurrentRow = false;
    m_baseline = readForm();
}

// ---- department tree ----

void ProjectEditor::BuildDepartmentTree()
{
    // The builder turns the flat department list into nodes, each with key, parent key, text and
    // image number.
    const QVector<Department> list = projectstore::departments();
    const QVector<DepartmentNode> nodes = DepartmentTreeBuilder(list).BuildDepartmentTree();
    const QIcon images[2] = {style()->standardIcon(QStyle::SP_DirIcon), style()->standardIcon(QStyle::SP_FileIcon)};
    QHash<QString, QTreeWidgetItem *> byKey;
    for (const DepartmentNode &n : nodes) {
        // A node whose parent key has not been seen yet becomes a top-level item, so parents must
        // come before their children.
        QTreeWidgetItem *parent = byKey.value(n.parentKey);
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TreeView1);
        item->setText(0, n.text);
        item->setData(0, Qt::UserRole, n.key);
        // Image 1 shows a folder icon, image 2 a file icon.
        item->setIcon(0, images[n.image - 1]);
        byKey.insert(n.key, item);
        m_treeNodes.append(item);
    }
    TreeView1->expandAll();
}

void ProjectEditor::setEditButtonsEnabled(bool on)
{
    // While the tree is open the edit buttons are off; Command2 stays enabled so the window can
    // still be closed.
    for (QPushButton *b : {Command1, Command3D20, Command3D22, Command3D8})
        b->setEnabled(on);
}

void ProjectEditor::ToggleDepartmentTree()
{
    // The tree is laid over the field area at the grid's height and raised above the fields it
    // covers.
    TreeView1->setGeometry(ui::twipsRect(120, 1440, 8895, 7290));
    TreeView1->raise();
    setTreeShown(TreeView1->isHidden());
}

void ProjectEditor::setTreeShown(bool shown)
{
    TreeView1->setVisible(shown);
    if (!shown) {
        setEditButtonsEnabled(true);
        return;
    }
    // The department field's text is matched exactly against the item texts; the first equal item
    // is selected.
    const QString wanted = fieldText(6);
    QTreeWidgetItem *match = nullptr;
    for (QTreeWidgetItem *item : qAsConst(m_treeNodes)) {
        if (item->text(0) == wanted) {
            match = item;
            break;
        }
    }
    // without a match nothing stays selected from an earlier pick
    TreeView1->setCurrentItem(match);
    if (match) {
        // Every ancestor of the match is expanded so that the item can be scrolled into view.
        for (QTreeWidgetItem *p = match->parent(); p; p = p->parent())
            p->setExpanded(true);
        TreeView1->scrollToItem(match);
    }
    TreeView1->setFocus();
    setEditButtonsEnabled(false);
}

void ProjectEditor::PickDepartment()
{
    // A double-click writes the current item's text into the department field, then hides the tree
    // and enables the edit buttons again.
    if (!m_treeNodes.isEmpty() && TreeView1->currentItem())
        setFieldText(6, TreeView1->currentItem()->text(0));
    setTreeShown(false);
}

} // namespace editors
