#include "ui/FlexGrid.h"

#include "spreadsheet/CellText.h"

#include "ui/Twips.h"

#include <QApplication>
#include <QCache>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPalette>
#include <QHelpEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QWheelEvent>

#include <set>

namespace ui {

int GridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_grid.rows();
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_grid.cols();
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    const int r = index.row(), c = index.column();
    const bool fixed = r < m_grid.fixedRows() || c < m_grid.fixedCols();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return m_grid.text(r, c);
    case Qt::BackgroundRole: {
        if (r == m_highlightRow && c >= m_highlightFirst && c <= m_highlightLast)
            return m_highlightColor;
        const QRgb b = m_grid.backColor(r, c);
        if (b)
            return QColor::fromRgb(b);
        if (fixed)
            return QApplication::palette().color(QPalette::Button);
        return QVariant();
    }
    case Qt::ForegroundRole: {
        const QRgb f = m_grid.foreColor(r, c);
        return f ? QVariant(QColor::fromRgb(f)) : QVariant();
    }
    case Qt::TextAlignmentRole: {
        if (fixed && r < m_grid.fixedRows())
            return int(Qt::AlignCenter);
        switch (m_grid.colAlignment(c)) {
        case GridData::AlignLeft: return int(Qt::AlignLeft | Qt::AlignVCenter);
        case GridData::AlignCenter: return int(Qt::AlignCenter);
        case GridData::AlignRight: return int(Qt::AlignRight | Qt::AlignVCenter);
        case GridData::AlignDefault: break;
        }
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    default:
        return QVariant();
    }
}

void GridModel::reset(const GridData &g)
{
    beginResetModel();
    m_grid = g;
    m_highlightRow = -1;
    endResetModel();
}

void GridModel::setHighlight(int row, int firstCol, int lastCol, const QColor &color)
{
    const int old = m_highlightRow;
    m_highlightRow = row >= 0 && row < m_grid.rows() ? row : -1;
    m_highlightFirst = firstCol;
    m_highlightLast = lastCol;
    m_highlightColor = color;
    for (int r : {old, m_highlightRow})
        if (r >= 0 && r < m_grid.rows() && m_grid.cols() > 0)
            emit dataChanged(index(r, 0), index(r, m_grid.cols() - 1), {Qt::BackgroundRole});
}

QColor GridModel::shownBackColor(int r, int c) const
{
    return data(index(r, c), Qt::BackgroundRole).value<QColor>();
}

void GridModel::cellChanged(int r, int c)
{
    const QModelIndex i = index(r, c);
    emit dataChanged(i, i);
}

namespace {

// A cell too narrow (or too low, wrapped) for its text shows it cut with "…", and the whole text
// when the pointer rests on it.
class CellDelegate final : public QStyledItemDelegate {
public:
    explicit CellDelegate(QObject *parent)
        : QStyledItemDelegate(parent), m_drawn(8 * 1024 * 1024), m_fontKey(m_font.key())
    {
    }

    // A cell is drawn as the style draws it, into an image kept by everything the drawing depends on:
    // painting the grid again (a repaint, a scroll, the same figures run again) copies the image
    // instead of laying out and shaping each text once more. Cells drawn over something other than
    // the plain background (selected, alternate, coloured text) are drawn directly.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        const QColor under = plainBackground(o);
        if (!under.isValid() || o.text.isEmpty() || o.rect.isEmpty() || !o.icon.isNull() ||
            (o.state & QStyle::State_Selected) || (o.features & QStyleOptionViewItem::Alternate) ||
            index.data(Qt::ForegroundRole).isValid() || painter->transform().type() > QTransform::TxTranslate ||
            !painter->device()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const qreal dpr = painter->device()->devicePixelRatio();
        const QBrush back = o.backgroundBrush;
        if (o.font != m_font) {
            m_font = o.font;
            m_fontKey = o.font.key();
        }
        // the text, then the rest as raw 16-bit units (formatting them as text cost more than the drawing saved)
        QString key;
        key.reserve(o.text.size() + 1 + 13 * 4 + m_fontKey.size());
        key += o.text;
        key += QChar(0);
        const auto put = [&key](quint64 v) {
            for (int i = 0; i < 4; ++i, v >>= 16)
                key += QChar(ushort(v & 0xffff));
        };
        put(quint64(o.rect.width()) << 32 | quint32(o.rect.height()));
        put(quint64(o.state) << 32 | quint32(o.features));
        put(quint64(o.displayAlignment) << 32 | quint32(o.textElideMode) << 8 | quint32(o.direction));
        put(quint64(o.palette.cacheKey()));
        put(quint64(back.style()) << 32 | back.color().rgba());
        put(quint64(under.rgba()) << 32 | quint32(qRound(dpr * 1000)));
        key += m_fontKey;
        if (const QPixmap *drawn = m_drawn.object(key)) {
            painter->drawPixmap(o.rect.topLeft(), *drawn);
            return;
        }
        QPixmap image(o.rect.size() * dpr);
        image.setDevicePixelRatio(dpr);
        image.fill(under);
        {
            QPainter p(&image);
            p.setRenderHints(painter->renderHints());
            QStyleOptionViewItem at = option;
            at.rect.moveTo(0, 0);
            QStyledItemDelegate::paint(&p, at, index);
        }
        painter->drawPixmap(o.rect.topLeft(), image);
        m_drawn.insert(key, new QPixmap(image), int(qMin<qint64>(image.width() * qint64(image.height()) * 4, 1 << 30)));
    }

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        if (event->type() != QEvent::ToolTip)
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        const QString text = index.data(Qt::DisplayRole).toString();
        if (!text.isEmpty() && isCut(option, index)) {
            QToolTip::showText(event->globalPos(), text, view->viewport(), option.rect);
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }

private:
    // The opaque colour the view has painted where the cell lies, or invalid when it is not one.
    static QColor plainBackground(const QStyleOptionViewItem &o)
    {
        const auto *view = qobject_cast<const QAbstractItemView *>(o.widget);
        if (!view || !view->viewport()->autoFillBackground())
            return QColor();
        const QWidget *vp = view->viewport();
        const QBrush b = vp->palette().brush(vp->backgroundRole());
        if (b.style() != Qt::SolidPattern || b.color().alpha() != 255)
            return QColor();
        return b.color();
    }

    mutable QCache<QString, QPixmap> m_drawn;
    mutable QFont m_font;      // the font of the last cell drawn, and its key
    mutable QString m_fontKey;

    bool isCut(const QStyleOptionViewItem &option, const QModelIndex &index) const
    {
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        const bool wrapped = o.features & QStyleOptionViewItem::WrapText;
        o.features &= ~QStyleOptionViewItem::WrapText;
        const QSize oneLine = sizeHint(o, index);
        if (!wrapped)
            return oneLine.width() > option.rect.width();
        // wrapped: cut when its lines need more height than the row has (one line always shows)
        o.features |= QStyleOptionViewItem::WrapText;
        return sizeHint(o, index).height() > qMax(option.rect.height(), oneLine.height());
    }
};

// A view of the fixed rows or columns lying over the grid's viewport. It shares the grid's model and
// selection, so a current cell far down the grid must not scroll it: along the fixed direction it
// always shows the first rows (columns); along the other it goes where the grid goes. The corner
// view (fixed rows and columns) follows neither.
//
// Its rows and columns are the grid's own: it takes the grid's headers whole (sizes, hidden
// sections, default and minimum sizes) and the grid's offsets, never a size of its own, so a fixed
// cell lies level with its row whatever the heights (wrapped rows included) and the scroll position.
class FixedView final : public QTableView {
public:
    FixedView(QTableView *grid, bool followHorizontal, bool followVertical)
        : QTableView(grid), m_grid(grid), m_followH(followHorizontal), m_followV(followVertical)
    {
        setAutoScroll(false);
        horizontalHeader()->hide();
        verticalHeader()->hide();
        setFocusPolicy(Qt::NoFocus);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollMode(grid->horizontalScrollMode());
        setVerticalScrollMode(grid->verticalScrollMode());
        setSelectionMode(QAbstractItemView::SingleSelection);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setTextElideMode(Qt::ElideRight);
        setItemDelegate(grid->itemDelegate());
        setWordWrap(false);
        for (QScrollBar *own : {horizontalScrollBar(), verticalScrollBar()})
            connect(own, &QScrollBar::valueChanged, this, [this] { followGrid(); });
        for (QScrollBar *bar : {m_grid->horizontalScrollBar(), m_grid->verticalScrollBar()}) {
            connect(bar, &QScrollBar::valueChanged, this, [this] { followGrid(); });
            connect(bar, &QScrollBar::rangeChanged, this, [this] { followGrid(); });
        }
        // a section the grid resizes or hides is resized or hidden here at once
        const auto mirror = [](QHeaderView *own, QHeaderView *from) {
            connect(from, &QHeaderView::sectionResized, own, [own, from](int i, int, int size) {
                if (i >= own->count())
                    return;
                // hiding resizes to 0 before the section reads as hidden
                own->setSectionHidden(i, size == 0 || from->isSectionHidden(i));
                if (size > 0)
                    own->resizeSection(i, size);
            });
        };
        mirror(horizontalHeader(), m_grid->horizontalHeader());
        mirror(verticalHeader(), m_grid->verticalHeader());
    }

    void scrollTo(const QModelIndex &, ScrollHint) override {}

    // Takes the grid's rows and columns whole.
    void takeGridGeometry()
    {
        horizontalHeader()->restoreState(m_grid->horizontalHeader()->saveState());
        verticalHeader()->restoreState(m_grid->verticalHeader()->saveState());
        updateGeometries();
        viewport()->update();
    }

    void followGrid()
    {
        if (m_following)
            return;
        m_following = true;
        const auto follow = [](QScrollBar *own, const QScrollBar *from, bool along) {
            if (along) {
                own->setRange(from->minimum(), from->maximum());
                own->setValue(from->value());
            } else {
                own->setValue(0);
            }
        };
        follow(horizontalScrollBar(), m_grid->horizontalScrollBar(), m_followH);
        follow(verticalScrollBar(), m_grid->verticalScrollBar(), m_followV);
        // the grid's own offsets, not ones worked out again from this view's scroll bars
        const int x = m_followH ? m_grid->horizontalHeader()->offset() : 0;
        const int y = m_followV ? m_grid->verticalHeader()->offset() : 0;
        if (horizontalHeader()->offset() != x || verticalHeader()->offset() != y) {
            horizontalHeader()->setOffset(x);
            verticalHeader()->setOffset(y);
            viewport()->update();
        }
        m_following = false;
    }

protected:
    void updateGeometries() override
    {
        QTableView::updateGeometries();
        followGrid();   // the base recomputes the ranges from this view's own size
    }
    // Wheeling over the fixed parts scrolls the grid, as it does over the data.
    void wheelEvent(QWheelEvent *event) override { QCoreApplication::sendEvent(m_grid->viewport(), event); }

private:
    QTableView *m_grid;
    bool m_followH, m_followV;
    bool m_following = false;
};

} // namespace

FlexGrid::FlexGrid(QWidget *parent) : QTableView(parent), m_model(new GridModel(this))
{
    setModel(m_model);
    setItemDelegate(new CellDelegate(this));   // before the fixed views, which share it
    // by pixels across, so that a column that scrolls under the fixed column can still be shown whole
    setHorizontalScrollMode(ScrollPerPixel);
    m_frozenCols = new FixedView(this, false, true);
    m_frozen = new FixedView(this, true, false);
    m_corner = new FixedView(this, false, false);
    m_frozen->setObjectName(QStringLiteral("FixedRows"));
    m_frozenCols->setObjectName(QStringLiteral("FixedCols"));
    m_corner->setObjectName(QStringLiteral("FixedCorner"));
    for (QTableView *v : fixedViews()) {
        v->setModel(m_model);
        v->setSelectionModel(selectionModel());
        connect(v, &QTableView::clicked, this, [this](const QModelIndex &i) {
            setCurrentIndex(i);
            emit cellClicked(i.row(), i.column());
        });
        connect(v, &QTableView::doubleClicked, this,
                [this](const QModelIndex &i) { emit cellDoubleClicked(i.row(), i.column()); });
    }
    // stacked over the cells: the fixed columns, over them the fixed rows, over both their corner
    viewport()->stackUnder(m_frozenCols);
    m_frozen->raise();
    m_corner->raise();
    // a fixed column's width or a fixed row's height changes how much the fixed parts cover
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int c) {
        if (c < fixedCols())
            placeFrozenRows();
    });
    connect(verticalHeader(), &QHeaderView::sectionResized, this, [this](int r) {
        if (r < fixedRows())
            placeFrozenRows();
    });
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // the minimum first: a default below the style's minimum would be raised to it
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(twips(255));
    horizontalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setDefaultSectionSize(twips(960));
    // one range of cells, dragged or extended with Shift, to copy from
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);   // a cut text says so; its cell's tip shows it whole
    connect(this, &QTableView::clicked, this, [this](const QModelIndex &i) { emit cellClicked(i.row(), i.column()); });
    connect(this, &QTableView::doubleClicked, this,
            [this](const QModelIndex &i) { emit cellDoubleClicked(i.row(), i.column()); });
}

QList<QTableView *> FlexGrid::fixedViews() const
{
    return {m_frozenCols, m_frozen, m_corner};
}

void FlexGrid::applyLayout()
{
    const GridData &g = m_model->grid();
    clearSpans();
    for (int c = 0; c < g.cols(); ++c) {
        const int w = g.colWidth(c);
        setColumnHidden(c, w == 0);
        if (w > 0)
            setColumnWidth(c, twips(w));
    }
    for (int r = 0; r < g.rows(); ++r) {
        const int h = g.rowHeight(r);
        if (h >= 0)
            QTableView::setRowHeight(r, twips(h));   // pixels; FlexGrid::setRowHeight takes twips
    }
    for (const CellSpan &s : g.spans())
        if (s.rowSpan > 1 || s.colSpan > 1)
            setSpan(s.row, s.col, s.rowSpan, s.colSpan);
    setWordWrap(g.wordWrap());
    fitNumberColumns();
    syncFrozenRows();
}

void FlexGrid::fitNumberColumns()
{
    // A fixed column of numbers (序, 序号) is at least as wide as its longest number: a number cut
    // short reads as another one.
    const GridData &g = m_model->grid();
    for (int c = 0; c < qMin(g.fixedCols(), g.cols()); ++c) {
        if (isColumnHidden(c))
            continue;
        int longest = -1;
        bool numbers = true;
        for (int r = g.fixedRows(); r < g.rows() && numbers; ++r) {
            const QString &t = g.text(r, c);
            for (const QChar ch : t)
                numbers = numbers && ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
            if (numbers && !t.isEmpty() && (longest < 0 || t.size() > g.text(longest, c).size()))
                longest = r;
        }
        if (!numbers || longest < 0)
            continue;
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        const QModelIndex i = m_model->index(longest, c);
        const int needed = itemDelegate()->sizeHint(option, i).width() + (showGrid() ? 1 : 0);
        if (columnWidth(c) < needed)
            setColumnWidth(c, needed);
    }
}

void FlexGrid::syncFrozenRows()
{
    const GridData &g = m_model->grid();
    const int fixed = qMin(g.fixedRows(), g.rows());
    const int fixedC = qMin(g.fixedCols(), g.cols());
    m_frozen->setVisible(fixed > 0);
    m_frozenCols->setVisible(fixedC > 0 && g.rows() > 0);
    m_corner->setVisible(fixed > 0 && fixedC > 0);
    // each view shows the grid's rows and columns; its size (placeFrozenRows) keeps it to the fixed ones
    for (QTableView *v : fixedViews())
        static_cast<FixedView *>(v)->takeGridGeometry();
    for (QTableView *v : fixedViews())
        v->clearSpans();
    for (const CellSpan &sp : g.spans()) {
        if (sp.rowSpan <= 1 && sp.colSpan <= 1)
            continue;
        if (sp.row < fixed)
            m_frozen->setSpan(sp.row, sp.col, qMin(sp.rowSpan, fixed - sp.row), sp.colSpan);
        if (sp.col < fixedC) {
            m_frozenCols->setSpan(sp.row, sp.col, sp.rowSpan, qMin(sp.colSpan, fixedC - sp.col));
            if (sp.row < fixed)
                m_corner->setSpan(sp.row, sp.col, qMin(sp.rowSpan, fixed - sp.row), qMin(sp.colSpan, fixedC - sp.col));
        }
    }
    for (QTableView *v : fixedViews())
        v->setWordWrap(g.wordWrap());
    placeFrozenRows();
}

int FlexGrid::frozenHeight() const
{
    const int fixed = qMin(m_model->grid().fixedRows(), m_model->grid().rows());
    int height = 0;
    for (int r = 0; r < fixed; ++r)
        height += QTableView::rowHeight(r);
    return qMin(height, viewport()->height());
}

int FlexGrid::frozenWidth() const
{
    const int fixed = qMin(m_model->grid().fixedCols(), m_model->grid().cols());
    int width = 0;
    for (int c = 0; c < fixed; ++c)
        width += isColumnHidden(c) ? 0 : columnWidth(c);
    return qMin(width, viewport()->width());
}

QRect FlexGrid::dataArea() const
{
    const QRect vp = viewport()->rect();
    return QRect(frozenWidth(), frozenHeight(), qMax(0, vp.width() - frozenWidth()), qMax(0, vp.height() - frozenHeight()));
}

void FlexGrid::placeFrozenRows()
{
    if (!m_corner)
        return;   // still being built
    const QRect vp = viewport()->geometry();
    const int h = frozenHeight(), w = frozenWidth();
    m_frozen->setGeometry(vp.x(), vp.y(), vp.width(), h);
    m_frozenCols->setGeometry(vp.x(), vp.y(), w, vp.height());
    m_corner->setGeometry(vp.x(), vp.y(), w, h);
    for (QTableView *v : fixedViews())
        static_cast<FixedView *>(v)->followGrid();
}

void FlexGrid::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    const int fixed = qMin(fixedRows(), rows());
    if (!index.isValid() || fixed <= 0) {
        QTableView::scrollTo(index, hint);
        return;
    }
    QScrollBar *vbar = verticalScrollBar();
    if (index.row() < fixed) {
        // shown by the fixed rows whatever the vertical position: only bring its column into view
        const int v = vbar->value();
        QTableView::scrollTo(index, hint);
        keepClearOfFixedColumns(index);
        vbar->setValue(v);
        return;
    }
    QTableView::scrollTo(index, hint);
    keepClearOfFixedColumns(index);
    const int covered = frozenHeight();
    if (verticalScrollMode() == ScrollPerPixel) {
        const int hidden = covered - visualRect(index).top();
        if (hidden > 0)
            vbar->setValue(vbar->value() - hidden);
        return;
    }
    while (vbar->value() > vbar->minimum() && visualRect(index).top() < covered)
        vbar->setValue(vbar->value() - 1);
}

void FlexGrid::keepClearOfFixedColumns(const QModelIndex &index)
{
    if (!index.isValid() || index.column() < fixedCols())
        return;
    const int hidden = frozenWidth() - visualRect(index).left();
    if (hidden > 0)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - hidden);
}

QModelIndex FlexGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // The keys move among the data rows; the fixed rows are reached with the mouse only.
    QModelIndex next = QTableView::moveCursor(cursorAction, modifiers);
    const int fixed = fixedRows();
    if (next.isValid() && next.row() < fixed && rows() > fixed) {
        const QModelIndex current = currentIndex();
        if (!current.isValid() || current.row() >= fixed)
            next = m_model->index(fixed, next.column());
    }
    return next;
}

void FlexGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    placeFrozenRows();
}

void FlexGrid::updateGeometries()
{
    QTableView::updateGeometries();
    placeFrozenRows();
}

void FlexGrid::setGridData(const GridData &g)
{
    m_model->reset(g);
    applyLayout();
}

void FlexGrid::setRows(int n)
{
    m_model->beginReset();
    m_model->grid().setRows(n);
    m_model->endReset();
    applyLayout();
}

void FlexGrid::setCols(int n)
{
    m_model->beginReset();
    m_model->grid().setCols(n);
    m_model->endReset();
    applyLayout();
}

void FlexGrid::setFixedRows(int n)
{
    m_model->grid().setFixedRows(n);
    syncFrozenRows();
    viewport()->update();
}

void FlexGrid::setFixedCols(int n)
{
    m_model->grid().setFixedCols(n);
    syncFrozenRows();
    viewport()->update();
}

void FlexGrid::setTextMatrix(int r, int c, const QString &t)
{
    m_model->grid().setText(r, c, t);
    m_model->cellChanged(r, c);
}

QColor FlexGrid::cellBackColor(int r, int c) const
{
    const QRgb b = m_model->grid().backColor(r, c);
    return b ? QColor::fromRgb(b) : QColor();
}

void FlexGrid::setCellBackColor(int r, int c, const QColor &color)
{
    m_model->grid().setBackColor(r, c, color.isValid() ? (color.rgb() | 0xff000000u) : 0);
    m_model->cellChanged(r, c);
}

QColor FlexGrid::cellForeColor(int r, int c) const
{
    const QRgb f = m_model->grid().foreColor(r, c);
    return f ? QColor::fromRgb(f) : QColor();
}

void FlexGrid::setCellForeColor(int r, int c, const QColor &color)
{
    m_model->grid().setForeColor(r, c, color.isValid() ? (color.rgb() | 0xff000000u) : 0);
    m_model->cellChanged(r, c);
}

int FlexGrid::colWidth(int c) const
{
    const int w = m_model->grid().colWidth(c);
    return w >= 0 ? w : toTwips(columnWidth(c));
}

void FlexGrid::setColWidth(int c, int tw)
{
    m_model->grid().setColWidth(c, tw);
    setColumnHidden(c, tw == 0);
    if (tw > 0)
        setColumnWidth(c, twips(tw));
}

int FlexGrid::rowHeight(int r) const
{
    const int h = m_model->grid().rowHeight(r);
    return h >= 0 ? h : toTwips(QTableView::rowHeight(r));
}

void FlexGrid::setRowHeight(int r, int tw)
{
    m_model->grid().setRowHeight(r, tw);
    QTableView::setRowHeight(r, twips(tw));
}

void FlexGrid::setColAlignment(int c, GridData::Align a)
{
    m_model->grid().setColAlignment(c, a);
    viewport()->update();
}

void FlexGrid::setGridWordWrap(bool on)
{
    m_model->grid().setWordWrap(on);
    setWordWrap(on);
    for (QTableView *v : fixedViews())
        v->setWordWrap(on);
}

void FlexGrid::mergeCells(int row, int col, int rowSpan, int colSpan)
{
    m_model->grid().addSpan(row, col, rowSpan, colSpan);
    setSpan(row, col, rowSpan, colSpan);
    syncFrozenRows();
}

void FlexGrid::setRowHighlight(int row, int firstCol, int lastCol, const QColor &color)
{
    m_model->setHighlight(row, firstCol, lastCol, color);
}

int FlexGrid::highlightedRow() const
{
    return m_model->highlightedRow();
}

QColor FlexGrid::shownBackColor(int r, int c) const
{
    return m_model->shownBackColor(r, c);
}

int FlexGrid::row() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : qMin(fixedRows(), rows() - 1);
}

int FlexGrid::col() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.column() : qMin(fixedCols(), cols() - 1);
}

void FlexGrid::setCurrentCell(int r, int c)
{
    setCurrentIndex(m_model->index(r, c));
}

QRect FlexGrid::cellRect(int r, int c) const
{
    return visualRect(m_model->index(r, c));
}

namespace {

QString clipboardCell(QString text)
{
    // a pasted text that begins like a formula would become one: it gets the apostrophe the CSV gives it
    if (sheet::startsLikeFormula(text))
        text.prepend(QLatin1Char('\''));
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (text.contains(QLatin1Char('\t')) || text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')) ||
        text.startsWith(QLatin1Char('"')))
        return QLatin1Char('"') + text.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
    return text;
}

} // namespace

QString FlexGrid::selectionText() const
{
    const GridData &g = m_model->grid();
    std::set<int> rows, cols;
    std::set<std::pair<int, int>> selected;
    for (const QModelIndex &i : selectionModel()->selectedIndexes()) {
        if (isColumnHidden(i.column()) || g.colWidth(i.column()) == 0)
            continue;
        rows.insert(i.row());
        cols.insert(i.column());
        selected.insert({i.row(), i.column()});
    }
    if (selected.empty())
        return QString();

    int visibleCols = 0;
    for (int c = 0; c < g.cols(); ++c)
        visibleCols += (!isColumnHidden(c) && g.colWidth(c) != 0) ? 1 : 0;
    bool wholeRows = int(cols.size()) == visibleCols;
    for (int r : rows)
        for (int c : cols)
            wholeRows = wholeRows && selected.count({r, c});
    if (wholeRows)
        for (int r = 0; r < g.fixedRows() && r < g.rows(); ++r)
            rows.insert(r);

    QStringList lines;
    for (int r : rows) {
        QStringList cells;
        for (int c : cols)
            cells << ((r < g.fixedRows() && wholeRows) || selected.count({r, c}) ? clipboardCell(g.text(r, c)) : QString());
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n'));
}

void FlexGrid::copySelection() const
{
    const QString text = selectionText();
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

void FlexGrid::keyPressEvent(QKeyEvent *event)
{
    if (event == QKeySequence::Copy) {
        copySelection();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

} // namespace ui
