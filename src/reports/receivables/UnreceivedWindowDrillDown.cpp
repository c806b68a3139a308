// The drill-down of the receivable window: row highlight, the button over a figure, the floating
// detail panel with its list, dragging and closing.
#include "reports/receivables/UnreceivedWindow.h"

#include "db/Connection.h"
#include "db/Values.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/FlexGrid.h"
#include "ui/Twips.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>

namespace reports {

namespace {

// Colour of the on-screen mark of the clicked row.
const QColor kHighlight(192, 192, 255);
// Button size in twips; the height is only the initial one, since placeDrillButton gives the
// button the height of its cell.
constexpr int kButtonWidth = 165, kButtonHeight = 225;
// Offset of the detail grid inside the panel, in twips; placeDetailPanel also derives the grid's
// size from it.
constexpr int kDetailLeft = 60, kDetailTop = 420;

// Drawn at run time: a 16×16 red cross for the panel's close label.
QPixmap closePicture()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(160, 40, 40), 2.5));
    p.drawLine(4, 4, 12, 12);
    p.drawLine(12, 4, 4, 12);
    return pm;
}

// A small right-pointing triangle for the drill-down button.
QIcon drillPicture()
{
    QPixmap pm(10, 14);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(40, 80, 160));
    p.setPen(Qt::NoPen);
    const QPointF arrow[] = {{2, 3}, {8, 7}, {2, 11}};
    p.drawPolygon(arrow, 3);
    return QIcon(pm);
}

} // namespace

// Creates the drill-down button and the floating panel Picture6 with its title, close image and
// detail grid, all hidden at first. It also wires scrolling and the run button so the button
// follows its cell or goes away.
void UnreceivedWindow::buildDrillDown()
{
    m_command10 = new QPushButton(this);
    m_command10->setObjectName(QStringLiteral("Command10"));
    m_command10->setIcon(drillPicture());
    m_command10->setToolTip(QStringLiteral("应收未收款明细"));
    m_command10->resize(ui::twips(kButtonWidth), ui::twips(kButtonHeight));
    m_command10->setFocusPolicy(Qt::NoFocus);   // the grid keeps its current cell
    m_command10->hide();
    connect(m_command10, &QPushButton::clicked, this, ui::guarded([this] { drillDownClicked(); }));
    // Command5 is looked up by name among the frame's children; if it is not found,
    // FillUnreceivedGrid still hides the button at the start of a run.
    if (auto *run = findChild<QPushButton *>(QStringLiteral("Command5")))
        connect(run, &QPushButton::clicked, this, [this] { hideDrillButton(); });
    // Either scroll bar moving places the button again, which hides it once its cell leaves the
    // data area.
    for (QScrollBar *bar : {grid()->horizontalScrollBar(), grid()->verticalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, [this] { placeDrillButton(); });

    m_picture6 = new QFrame(this);
    m_picture6->setObjectName(QStringLiteral("Picture6"));
    m_picture6->setFrameShape(QFrame::Box);
    m_picture6->setAutoFillBackground(true);
    // The gradient runs top to bottom over the panel's own bounds, so it stretches with whatever
    // size placeDetailPanel gives the panel.
    QLinearGradient back(0, 0, 0, 1);
    back.setCoordinateMode(QGradient::ObjectBoundingMode);
    back.setColorAt(0, QColor(222, 232, 248));
    back.setColorAt(1, QColor(250, 252, 255));
    QPalette pal = m_picture6->palette();
    pal.setBrush(QPalette::Window, back);
    m_picture6->setPalette(pal);
    // This window filters the panel's mouse events to drag it.
    m_picture6->installEventFilter(this);
    m_picture6->hide();

    m_panelTitle = new QLabel(QStringLiteral("应收未收款明细"), m_picture6);
    m_panelTitle->setObjectName(QStringLiteral("Label1_4"));
    QFont bold = m_panelTitle->font();
    bold.setBold(true);
    m_panelTitle->setFont(bold);
    m_panelTitle->move(ui::twips(120), ui::twips(90));
    m_panelTitle->adjustSize();

    m_closeImage = new QLabel(m_picture6);
    m_closeImage->setObjectName(QStringLiteral("Image1_0"));
    m_closeImage->setPixmap(closePicture());
    // Starts at x 0; placeDetailPanel moves it to the right edge once the panel has its width.
    m_closeImage->setGeometry(0, ui::twips(90), 16, 16);
    m_closeImage->setCursor(Qt::PointingHandCursor);
    // QLabel has no clicked signal, so a click on the close image is caught in eventFilter.
    m_closeImage->installEventFilter(this);

    m_detailGrid = new ui::FlexGrid(m_picture6);
    m_detailGrid->setObjectName(QStringLiteral("MSFlexGrid2"));
    m_detailGrid->move(ui::twips(kDetailLeft), ui::twips(kDetailTop));
    m_detailGrid->setGridData(unreceivedDetailHeaderGrid(fontTextWidth(reportFont())));
    connect(m_detailGrid, &ui::FlexGrid::cellClicked, this, ui::guarded([this](int row, int) { selectDetailLine(row); }));
}

// Any click on the report hides the detail panel first. Only body rows go on to the highlight and
// button logic.
void UnreceivedWindow::gridClicked()
{
    m_picture6->hide();
    ui::FlexGrid *g = grid();
    if (g->rows() <= kUnreceivedHeaderRows)
        return;
    const int c = g->col(), r = g->row();
    if (r < kUnreceivedHeaderRows)
        return;   // a header cell: nothing to highlight
    // The last row is the grand total: it gets no highlight and no button.
    if (r == g->rows() - 1) {
        hideDrillButton();
        return;
    }

    // The mark is drawn on screen only: the row returned to gets its own colours back, and neither
    // the export nor the print sees the mark.
    g->setRowHighlight(r, 1, g->cols() - 2, kHighlight);
    // highlightedRow() reports this row.
    m_highlightedRow = r;
    g->setCurrentCell(r, c);

    const ui::GridData &d = g->gridData();
    if (isSubtotalRow(d, r) || isGrandTotalRow(d, r))
        return;   // the button keeps its state and place
    // offersDrillDown decides by column alone, and an empty cell has no figure to explain. For
    // example, a click on an empty figure cell hides a button left over from an earlier click.
    if (!offersDrillDown(c) || d.text(r, c).isEmpty()) {
        hideDrillButton();
        return;
    }
    // The column is stored in the button's Tag property as text and read back with toInt by
    // drillDownClicked. The row comes from the grid's current cell, which was just set.
    m_command10->setProperty("Tag", QString::number(c));
    m_buttonRow = r;
    m_buttonCol = c;
    placeDrillButton();
}

void UnreceivedWindow::hideDrillButton()
{
    m_buttonRow = m_buttonCol = -1;
    m_command10->hide();
}

void UnreceivedWindow::placeDrillButton()
{
    // The button stays over its cell when the grid scrolls or the window resizes, and is hidden
    // while the cell is out of view (or under the fixed rows and columns).
    ui::FlexGrid *g = grid();
    // Row and column -1 mean no button (see hideDrillButton). A row or column past the grid's end,
    // as after a rerun with fewer rows, also hides it.
    if (m_buttonRow < 0 || m_buttonRow >= g->rows() || m_buttonCol < 0 || m_buttonCol >= g->cols()) {
        m_command10->hide();
        return;
    }
    const QRect cell = g->cellRect(m_buttonRow, m_buttonCol);
    // The test uses the button's own width and the cell's height. A button that would reach into
    // the fixed rows or columns, or past the viewport edge, is hidden instead of clipped.
    const QRect button(cell.topLeft(), QSize(m_command10->width(), cell.height()));
    if (!cell.isValid() || !g->dataArea().contains(button)) {
        m_command10->hide();
        return;
    }
    // cellRect is in viewport coordinates, and the button is a child of this window, so the point
    // has to be mapped.
    const QPoint topLeft = g->viewport()->mapTo(this, cell.topLeft());
    m_command10->setGeometry(topLeft.x(), topLeft.y(), m_command10->width(), cell.height());
    m_command10->show();
    m_command10->raise();
}

void UnreceivedWindow::resizeEvent(QResizeEvent *event)
{
    ReportFrame::resizeEvent(event);
    // The null check covers resize events that arrive before buildDrillDown has created the
    // button.
    if (m_command10)
        placeDrillButton();
}

void UnreceivedWindow::drillDownClicked()
{
    ui::FlexGrid *g = grid();
    // The row is the grid's current cell, which gridClicked set with setCurrentCell; the column is
    // the one stored in the button's Tag.
    if (g->rows() <= kUnreceivedHeaderRows)
        return;
    // the figure under the button: its column is the button's
    const std::optional<DrillDownTarget> t =
        drillDownTarget(g->gridData(), g->row(), m_command10->property("Tag").toString().toInt());
    // No target leaves the panel as it was.
    if (!t)
        return;
    placeDetailPanel();
    // The set query is "Select DH" followed by the target's piece, and is passed unchanged to the
    // detail queries.
    const QString setQuery = QStringLiteral("Select DH") + t->drill.setPiece;
    // Columns with an ageing group list the lines of that band, which is found again from the
    // column title; other columns list item lines.
    if (t->drill.group)
        ShowAgeingDetail(t->project, t->customer, setQuery, t->title);
    else
        ShowItemDetail(t->project, t->customer, setQuery);
}

void UnreceivedWindow::placeDetailPanel()
{
    // The panel covers Picture2 plus the height of Picture3 below it. If either is not found, the
    // panel is not shown, yet drillDownClicked still loads the detail.
    const QWidget *area = findChild<QWidget *>(QStringLiteral("Picture2"));
    const QWidget *buttons = findChild<QWidget *>(QStringLiteral("Picture3"));
    if (!area || !buttons)
        return;
    m_picture6->setGeometry(area->x(), area->y(), area->width(), area->height() + buttons->height());
    m_picture6->show();
    m_picture6->raise();
    // The close image is placed as far in from the right edge as the title is from the left edge.
    m_closeImage->move(m_picture6->width() - m_panelTitle->x() - m_closeImage->width(), m_closeImage->y());
    // Width leaves kDetailLeft on the left and twice that on the right, and 90 twips are left
    // below. qMax keeps both sizes non-negative on a small panel.
    m_detailGrid->resize(qMax(0, m_picture6->width() - 3 * m_detailGrid->x()),
                         qMax(0, m_picture6->height() - m_detailGrid->y() - ui::twips(90)));
    // repaint paints at once, before the detail query that follows runs.
    m_picture6->repaint();
}

void UnreceivedWindow::ShowItemDetail(const QString &projectCode, const QString &customer, const QString &setQuery)
{
    const CutOff cut = m_runCutOff;   // the lines behind the figure the grid shows
    showDetail([&](ui::GridData &list) {
        detail().ShowItemDetail(db::MainConnection(), list, projectCode, customer, setQuery, cut);
    });
}

void UnreceivedWindow::ShowAgeingDetail(const QString &projectCode, const QString &customer, const QString &setQuery,
                                        const QString &groupTitle)
{
    // The group is found again from the title. A title without an ageing group shows nothing more,
    // and the panel stays as placed.
    const std::optional<DrillDown> drill = drillDownForTitle(groupTitle);
    if (!drill || !drill->group)
        return;
    const CutOff cut = m_runCutOff;
    showDetail([&](ui::GridData &list) {
        detail().ShowAgeingDetail(db::MainConnection(), list, projectCode, customer, setQuery, *drill->group, cut);
    });
}

void UnreceivedWindow::showDetail(const std::function<void(ui::GridData &)> &fill)
{
    showWaitPanel();
    ui::GridData list = m_detailGrid->gridData();   // widened widths stay for later details
    try {
        // If the fill throws, the copy is dropped and the detail grid keeps its earlier lines; the
        // wait panel is hidden before the exception is rethrown.
        fill(list);
    } catch (...) {
        hideWaitPanel();
        throw;
    }
    m_detailGrid->setGridData(list);
    hideWaitPanel();
    // Shown after every successful fill, including one that finds no lines.
    ui::dialogs().message(QStringLiteral("客户应收未收款明细统计完成！"), QStringLiteral("系统提示"), ui::Icon::Information);
}

void UnreceivedWindow::closeDetailPanel()
{
    m_picture6->hide();
}

void UnreceivedWindow::selectDetailLine(int row)
{
    // Out-of-range rows and a grid without columns are ignored.
    if (row < 0 || row >= m_detailGrid->rows() || m_detailGrid->cols() == 0)
        return;
    QAbstractItemModel *m = m_detailGrid->model();
    // Selects the whole line, from the first column to the last, and replaces any earlier
    // selection.
    m_detailGrid->selectionModel()->select(QItemSelection(m->index(row, 0), m->index(row, m_detailGrid->cols() - 1)),
                                           QItemSelectionModel::ClearAndSelect);
}

bool UnreceivedWindow::eventFilter(QObject *watched, QEvent *event)
{
    // A release over the close image closes the panel, and the event is consumed.
    if (watched == m_closeImage && event->type() == QEvent::MouseButtonRelease) {
        closeDetailPanel();
        return true;
    }
    // Events of every other watched object go to the frame's own filter.
    if (watched != m_picture6)
        return ReportFrame::eventFilter(watched, event);
    switch (event->type()) {
    // The press records the grab point inside the panel, in twips, and starts a drag.
    case QEvent::MouseButtonPress: {   // any button
        const QPoint p = static_cast<QMouseEvent *>(event)->position().toPoint();
        m_panelDragX = ui::toTwips(p.x());
        m_panelDragY = ui::toTwips(p.y());
        m_panelDragging = true;
        return true;
    }
    case QEvent::MouseMove:
        if (m_panelDragging) {
            const QPoint p = static_cast<QMouseEvent *>(event)->position().toPoint();
            // New position = panel position + cursor position in the panel − grab point, all in
            // twips. For example, a panel at 1000 grabbed at 200 with the cursor now at 260 moves
            // to 1060.
            const int left = ui::toTwips(m_picture6->x()) + ui::toTwips(p.x()) - m_panelDragX;
            const int top = ui::toTwips(m_picture6->y()) + ui::toTwips(p.y()) - m_panelDragY;
            m_picture6->move(ui::twips(left), ui::twips(top));
        }
        // Moves over the panel are consumed even when no drag is in progress.
        return true;
    case QEvent::MouseButtonRelease:
        m_panelDragging = false;
        return true;
    default:
        // All other panel events, painting included, go on to the frame's filter.
        return ReportFrame::eventFilter(watched, event);
    }
}

} // namespace reports
