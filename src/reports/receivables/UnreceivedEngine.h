#pragma once
// 项目应收未收款明细表 computed into a plain grid: per ticked project one row per customer of its
// property contracts with the unpaid amounts by charge category up to a cut-off month, the ageing of
// the unpaid property fee, a "小计" row per project and a closing "合计" row. Knows no widget: the
// window shows the grid, the export and the command-line tool read it.
//
// Two methods give the same grid. The per-figure run sends one sum statement per category and
// ageing group of every customer, with the contract numbers, the customer and the months bound as
// values: tens of thousands of round trips for a large company. The set-based run
// (UnreceivedSetBased.h) computes every figure in a few grouped statements and is the one used.
#include "reports/frame/GridLayout.h"
#include "ui/GridData.h"

#include <QStringList>
#include <QVariantList>
#include <QVector>

#include <optional>

namespace db { class Connection; }

namespace reports {

// Grid columns.
namespace UnrecCol {
enum {
    Serial = 0, Project, Customer,
    PropertyFee, Water, Electricity, ValueAdded, ParkingTemporary, ParkingMonthly, Vacancy,
    CategoryTotal,
    Month1, Month2, Month3Plus, MonthTotal,
    Year1, Year2, Year3Plus, YearTotal,
    ProjectCode,   // hidden: the drill-down reads the project from here
    Count
};
}

// Rows 0 and 1 are the two header rows; data rows start at row 2.
constexpr int kUnreceivedHeaderRows = 2;

// The cut-off of a run: the year and the month text "01".."12".
struct CutOff {
    int year = 0;
    QString month;
    QString key() const;                       // 'yyyyMM', compared as text with ZJ_CNY
    QString yearText(int yearsBefore) const;   // four-digit year, yearsBefore years back
};

// A cut-off from typed texts (the command-line tool): a four-digit year and a month 1 to 12, written
// "7" or "07". Empty, with the reason in `error`, when a text is no such value.
std::optional<CutOff> parseCutOff(const QString &year, const QString &month, QString *error);

// Texts of the run's messages (shown with the title "系统提示").
QString unreceivedNoOperationsDataMessage();
QString unreceivedCompletedMessage();

// A piece of statement text with the values bound to its "?".
struct SqlPiece {
    QString text;
    QVariantList params;
};

// The seven charge categories in column order.
struct ChargeCategory {
    int column;
    QString title;      // header row 1
    QString setPiece;   // " From 运营_物业费集合" ...
    QString alias;      // the name the sum is read by
    QString tail;       // the unpaid condition as the statement ends with it
};
const QVector<ChargeCategory> &chargeCategories();

// The unpaid property fee by age. The first three groups lie within the cut-off year, the others
// in the years before it.
enum class AgeingGroup { Month1, Month2, Month3Plus, Year1, Year2, Year3Plus };

// The billing-month condition of a group for the cut-off (" And ZJ_CNY ..." / " And Left(ZJ_CNY,4) ...").
// A month group that the cut-off month cannot fill (1个月 after January, 2个月 in January, 3个月以上
// before March) has no condition: empty text.
SqlPiece ageingCondition(AgeingGroup group, const CutOff &cut);

// The customer condition of the contract queries. A customer without a name (NULL or empty) is
// found by "Is Null Or = ''", so that its contracts are reported rather than lost.
SqlPiece customerCondition(const QString &customer);

// The property contracts of a project (type '01', running or suspended) as the From/Where part of
// the contract queries; binds the project code.
SqlPiece propertyContractsOf(const QString &projectCode);

// The header layout text (row 0) and the grid as set up at load: two header rows, 20 columns,
// merged group titles, widths, the project-code column hidden.
QString unreceivedLayout();
ui::GridData unreceivedHeaderGrid(const TextWidth &width);

// A project's "小计" row (the project-code column is empty, so a customer named 小计 is no subtotal).
bool isSubtotalRow(const ui::GridData &g, int row);
// The closing "合计" row.
bool isGrandTotalRow(const ui::GridData &g, int row);

// ---- rows of a run: both methods write them through these, so that they give the same texts

// A sum as a figure cell shows it: empty for NULL, else "0.00".
QString figureText(const QVariant &sum);

// An ageing figure of the property fee: its column, the name its sum is read by, its group.
struct AgeingFigure {
    int column;
    QString alias;
    AgeingGroup group;
};
// The ageing figures a run computes for the cut-off, in column order: the month groups its month
// fills (one or two of columns 11 to 13), then the three year groups.
QVector<AgeingFigure> ageingFigures(const CutOff &cut);

// Appends a customer row with its number, project name ("name(state)"), customer and project code;
// the caller sets the figures, then sumCustomerRow forms columns 10, 14 and 18 from them.
int appendCustomerRow(ui::GridData &g, const QString &projectName, const QString &projectState,
                      const QString &customer, const QString &projectCode);
void sumCustomerRow(ui::GridData &g, int row);
// Appends a project's "小计" row: the sums over the rows carrying its code. The second form is
// given those rows (in increasing order) by a caller that knows them.
void appendSubtotal(ui::GridData &g, const QString &projectCode);
void appendSubtotal(ui::GridData &g, const QVector<int> &projectRows);
// Appends the "合计" row, summed over the subtotal rows.
void appendGrandTotal(ui::GridData &g);

// Whether any of the projects has operations data (the run refuses to start otherwise).
bool anyOperationsData(db::Connection &c, const QStringList &projectCodes);

// One run into a grid that already holds the header rows, one statement per figure.
class UnreceivedRun {
public:
    UnreceivedRun(db::Connection &c, const CutOff &cut, ui::GridData &grid);

    // A project is reported when it has operations data and property contracts.
    bool projectIsReported(const QString &projectCode);
    // Appends the rows of one project's customers and its subtotal.
    void FillProjectRows(const QString &projectCode);
    // Appends one customer row and fills all its figures.
    void FillCustomerRow(const QStringList &contracts, const QString &projectName, const QString &projectState,
                         const QString &customer, const QString &projectCode);
    // Appends the "合计" row, summed over the subtotal rows.
    void appendGrandTotal();

private:
    // One sum statement: first piece, the billing lines of the contracts, the month condition,
    // the charge items of the set, the tail. Empty text for NULL, else "0.00".
    QString sumFigure(const QString &firstPiece, const QStringList &contracts, const SqlPiece &condition,
                      const QString &setPiece, const QString &tail, const QString &alias);

    db::Connection &m_c;
    CutOff m_cut;
    ui::GridData &m_grid;
};

// How a run computes its figures; both give the same grid.
enum class UnreceivedMethod {
    SetBased,    // a few grouped statements over all the projects at once: the one to use
    PerFigure,   // one statement per figure of every customer: the reference the other is checked against
};

class UnreceivedEngine {
public:
    explicit UnreceivedEngine(TextWidth width, UnreceivedMethod method = UnreceivedMethod::SetBased)
        : m_width(std::move(width)), m_method(method)
    {
    }

    ui::GridData headerGrid() const { return unreceivedHeaderGrid(m_width); }

    // The whole report for the projects in the given order (tree order); always ends with "合计".
    ui::GridData run(db::Connection &c, const QStringList &projectCodes, const CutOff &cut) const;

private:
    TextWidth m_width;
    UnreceivedMethod m_method;
};

} // namespace reports
