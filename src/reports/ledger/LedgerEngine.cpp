/*
 * Computes the operations ledger into a widget-free grid. LedgerEngine::run starts from the header
 * grid and lists one row per project row returned, numbering each one and keeping its code in the
 * hidden column. It then lets a LedgerFigures strategy fill the project texts and the fee figures;
 * the per-statement strategy here queries row by row. The rates are written next, then the totals
 * row is appended. That order is needed because the rates loop only covers rows that exist at the
 * time, so the totals row's rate comes separately from totalCollectionRate.
 */
#include "reports/ledger/LedgerEngine.h"

#include "db/Dialect.h"

#include "db/Sql.h"
#include "db/Values.h"
#include "reports/ledger/LedgerFigureCells.h"
#include "reports/ledger/LedgerStatements.h"

#include <QRegularExpression>
#include <QSet>

namespace reports {

namespace {

struct Header {
    const char *text;
    int width;   // twips
};
// "\r\n" breaks a header into its two lines.
const Header kHeaders[LedgerCol::Count] = {
    {"序", 500},
    {"项目分类", 1200},
    {"项目经理", 1200},
    {"项目名称", 2800},
    {"物业费\r\n收缴率(年)", 1400},
    {"已租赁面积\r\n应收物业费", 1400},
    {"实收物业费", 1400},
    {"实收水费", 1400},
    {"实收电费", 1400},
    {"增值服务费\r\n收入(实收)", 1400},
    {"实收停车费\r\n(临停)", 1400},
    {"实收停车费\r\n(月租)", 1400},
    {"实收空置费", 1400},
    {"实际成本", 1400},
    {"大合同名称", 3000},
    {"", 0},   // the project code, hidden
};
constexpr int kHeaderHeight = 600;

// The header texts in kHeaders are UTF-8 byte strings.
QString u(const char *s) { return QString::fromUtf8(s); }

// The name part of a stored "code name" entry; a text without a blank is shown whole.
QString entryName(const QString &stored)
{
    // Only the second blank-separated part is kept. So "01 住宅" gives "住宅", and "A B C" gives "B".
    const QStringList parts = stored.split(QLatin1Char(' '));
    return parts.size() > 1 ? parts.at(1) : stored;
}

// Every row adds its value, an empty one too ("张,,王"); NULL joins as an empty value.
void appendListed(QString &list, const QString &value)
{
    if (!list.isEmpty())
        list += QLatin1Char(',');
    list += value;
}

// The first column of a one-value result; null when there is no row or the value is NULL.
QVariant singleValue(db::Connection &c, const QString &sql, const QVariantList &params, const QString &column)
{
    // Only the first row is read; any further rows are ignored.
    db::Query q(c, sql, params);
    return q.next() ? q.value(column) : QVariant();
}

void fillCost(db::Connection &c, const LedgerPeriod &p, const QString &projectCode, ui::GridData &g, int row)
{
    // A project with no row here gets an empty department and falls into the early return below.
    db::Query project(c, ledger_sql::projectDepartment(), {projectCode});
    const QString department = project.next() ? project.text(QStringLiteral("对应部门代号")) : QString();
    // Without a department (a blank one is none either) nobody's claims could be the project's cost.
    if (db::serverTextKey(department).isEmpty())
        return;
    db::Query cost(c, ledger_sql::departmentCost(), {department, p.fromKey(), p.toKey()});
    if (!cost.next())
        return;   // no matching claim lines: the cell stays empty
    g.setText(row, LedgerCol::Cost, ledger_cells::costText(cost.value(QStringLiteral("实际成本"))));
}

} // namespace

std::optional<LedgerPeriod> parseLedgerPeriod(const QString &year, const QString &fromMonth, const QString &toMonth,
                                              QString *error)
{
    static const QRegularExpression yearText(QStringLiteral("^[0-9]{4}$"));
    static const QRegularExpression monthText(QStringLiteral("^[0-9]{1,2}$"));
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const QString y = year.trimmed();
    // The length check alone would pass "0999", so a leading zero is refused by the value test.
    if (!yearText.match(y).hasMatch() || y.toInt() < 1000)
        return fail(QStringLiteral("年份无效（应为四位数字）：") + year);
    LedgerPeriod p;
    p.year = y.toInt();
    // Both months are checked and normalised the same way, through pointers to the input text and
    // to the field it sets. An error therefore names the text exactly as it was typed.
    for (const auto &[text, month] : {std::pair{&fromMonth, &p.fromMonth}, std::pair{&toMonth, &p.toMonth}}) {
        const QString m = text->trimmed();
        const int n = m.toInt();
        if (!monthText.match(m).hasMatch() || n < 1 || n > 12)
            return fail(QStringLiteral("月份无效（应为 01 至 12）：") + *text);
        *month = QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
    }
    return p;
}

QString ledgerEndBeforeStartMessage()
{
    return QStringLiteral("项目运营台账截止月份不能小于开始月份！");
}

QString ledgerNoOperationsDataMessage()
{
    return QStringLiteral("无项目运营信息，无法统计台账！") + QStringLiteral("\r\n") + QStringLiteral("\r\n") +
           QStringLiteral("请先去录入项目运营信息数据！");
}

QString ledgerCompletedMessage()
{
    return QStringLiteral("台账统计完成！");
}

ui::GridData ledgerHeaderGrid()
{
    // Row 0 is the only row at first. The data rows are appended after it, so the first project
    // lands at row 1.
    ui::GridData g(1, LedgerCol::Count);
    g.setFixedRows(1);
    g.setFixedCols(1);
    g.setWordWrap(true);
    for (int c = 0; c < LedgerCol::Count; ++c) {
        g.setText(0, c, u(kHeaders[c].text));
        g.setColWidth(c, kHeaders[c].width);
    }
    // Columns PropertyBilled through Cost are right-aligned.
    for (int c = LedgerCol::PropertyBilled; c <= LedgerCol::Cost; ++c)
        g.setColAlignment(c, ui::GridData::AlignRight);
    g.setRowHeight(0, kHeaderHeight);
    return g;
}

ProjectOperationsInfo ReadProjectOperationsInfo(db::Connection &c, const QString &projectCode)
{
    ProjectOperationsInfo info;
    db::Query q(c, ledger_sql::operationsInfo(), {projectCode});
    while (q.next())
        appendOperationsRow(info, q.text(QStringLiteral("管理处分类")), q.text(QStringLiteral("项目经理")),
                            q.text(QStringLiteral("大合同名称")));
    return info;
}

void appendOperationsRow(ProjectOperationsInfo &info, const QString &storedCategory, const QString &manager,
                         const QString &masterContract)
{
    appendListed(info.categories, entryName(storedCategory));
    appendListed(info.managers, manager);
    appendListed(info.masterContracts, masterContract);
}

void LedgerFigures::fillProjectTexts(db::Connection &c, ui::GridData &g)
{
    // Row 0 is the header, and column Code holds each row's project code, written by run.
    for (int r = 1; r < g.rows(); ++r)
        writeProjectTexts(g, r, ReadProjectOperationsInfo(c, g.text(r, LedgerCol::Code)));
}

void writeProjectTexts(ui::GridData &g, int row, const ProjectOperationsInfo &info)
{
    g.setText(row, LedgerCol::Categories, info.categories);
    g.setText(row, LedgerCol::Managers, info.managers);
    g.setText(row, LedgerCol::MasterContracts, info.masterContracts);
}

void StatementLedgerFigures::fill(db::Connection &c, const LedgerPeriod &period, ui::GridData &grid)
{
    for (int r = 1; r < grid.rows(); ++r)
        FillLedgerFigures(c, period, grid.text(r, LedgerCol::Code), grid, r);
}

void StatementLedgerFigures::FillLedgerFigures(db::Connection &c, const LedgerPeriod &p, const QString &projectCode,
                                               ui::GridData &g, int row)
{
    // The contract check stops the whole row: no figures and no cost are written, and the cells
    // stay empty.
    if (db::Query(c, ledger_sql::contracts(), {projectCode}).isEmpty())
        return;
    // The same three bound values (code, start key, end key) serve every sum statement of the row.
    const QVariantList params{projectCode, p.fromKey(), p.toKey()};
    for (const ledger_cells::FigureSource &f : ledger_cells::figureSources()) {
        const QString alias = ledger_cells::alias(f), setName = ledger_cells::setName(f);
        const QVariant billed = singleValue(c, ledger_sql::billingSum(alias, setName, f.receivedOnly), params, alias);
        g.setText(row, f.col, ledger_cells::sumText(billed));
        // For these sources, the cell is rewritten from the billed text together with the receipt
        // sum.
        if (f.withReceipts)
            g.setText(row, f.col, ledger_cells::withReceipts(
                                      g.text(row, f.col), singleValue(c, ledger_sql::receiptSum(alias, setName), params, alias)));
    }
    fillCost(c, p, projectCode, g, row);
}

namespace {
QString collectionRate(const ui::GridData &g, int r)
{
    const double billed = db::cellNumber(g.text(r, LedgerCol::PropertyBilled));
    // A zero or blank billed fee yields no rate, and the caller then leaves the cell untouched.
    // For example, billed 2000 and received 1500 give "75.00%".
    if (billed == 0)
        return QString();
    const double received = db::cellNumber(g.text(r, LedgerCol::PropertyReceived));
    return db::format2(received / billed * 100) + QLatin1Char('%');
}
} // namespace

void writeCollectionRates(ui::GridData &g)
{
    for (int r = 1; r < g.rows(); ++r)
        if (const QString rate = collectionRate(g, r); !rate.isEmpty())
            g.setText(r, LedgerCol::Rate, rate);
}

QString totalCollectionRate(const ui::GridData &g)
{
    const int t = g.rows() - 1;
    // The function only trusts the last row when it is the totals row. A grid with only its
    // header, or with no totals appended yet, yields an empty text.
    if (t < 1 || g.text(t, LedgerCol::Categories) != QStringLiteral("合计"))
        return QString();
    return collectionRate(g, t);
}

void writeTotalsRow(ui::GridData &g)
{
    // The array is indexed directly by column number, so the slots below PropertyBilled stay
    // unused. Cost is outside the summed range and the totals row leaves it empty.
    double sums[LedgerCol::Vacancy + 1] = {};
    for (int r = 1; r < g.rows(); ++r)
        for (int c = LedgerCol::PropertyBilled; c <= LedgerCol::Vacancy; ++c)
            sums[c] += db::cellNumber(g.text(r, c));
    // The sums are taken before the row is added, so the new row never adds itself. Its Serial
    // stays empty, which is how the chart tells it from the data rows.
    const int t = g.addRow();
    g.setText(t, LedgerCol::Categories, QStringLiteral("合计"));
    for (int c = LedgerCol::PropertyBilled; c <= LedgerCol::Vacancy; ++c)
        g.setText(t, c, db::format2(sums[c]));
}

std::shared_ptr<LedgerFigures> makeLedgerFigures(LedgerMethod method)
{
    // Any method other than PerFigure gets the set-based strategy.
    if (method == LedgerMethod::PerFigure)
        return std::make_shared<StatementLedgerFigures>();
    return std::make_shared<SetBasedLedgerFigures>();
}

std::optional<LedgerMethod> ledgerMethodNamed(const QString &name)
{
    if (name == QLatin1String("setbased"))
        return LedgerMethod::SetBased;
    if (name == QLatin1String("reference"))
        return LedgerMethod::PerFigure;
    return std::nullopt;
}

LedgerEngine::LedgerEngine(std::shared_ptr<LedgerFigures> figures)
    : m_figures(figures ? std::move(figures) : std::make_shared<StatementLedgerFigures>())
{
}

LedgerRun LedgerEngine::run(db::Connection &c, const QStringList &projectCodes, const LedgerPeriod &period,
                            const RowsListed &rowsListed) const
{
    LedgerRun result;
    result.grid = ledgerHeaderGrid();
    // A refused period returns the header-only grid before any statement runs.
    if (period.endBeforeStart()) {
        result.outcome = LedgerOutcome::EndBeforeStart;
        result.messages << ledgerEndBeforeStartMessage();
        return result;
    }
    ui::GridData &g = result.grid;
    try {
        // A list longer than one statement may bind is matched in slices; the rows then come from
        // the whole table in the database's order, kept when their code was matched.
        const bool sliced = db::inListSlices(projectCodes).size() > 1;
        QSet<QString> matched;
        if (sliced) {
            const QStringList texts =
                db::matchingTexts(c, QStringLiteral("运营_项目信息表"), QStringLiteral("管理处代号"), projectCodes);
            matched = QSet<QString>(texts.begin(), texts.end());
        }
        // Unsliced, the codes are bound as one list. Sliced, every project row is read and
        // filtered against the matched set, so the rows keep the table's order.
        db::Query q(c, sliced ? ledger_sql::allProjectRows() : ledger_sql::projectRows(int(projectCodes.size())),
                    sliced ? QVariantList() : db::toVariantList(projectCodes));
        while (q.next()) {
            const QString code = q.text(QStringLiteral("管理处代号"));
            if (sliced && !matched.contains(code))
                continue;
            const int r = g.addRow();
            // The serial equals the grid row index, 1 for the first project, because row 0 is the
            // header.
            g.setText(r, LedgerCol::Serial, QString::number(r));
            g.setText(r, LedgerCol::Name, q.text(QStringLiteral("管理处名称")) + QLatin1Char('(') +
                                              q.text(QStringLiteral("运营状态")) + QLatin1Char(')'));
            g.setText(r, LedgerCol::Code, code);
        }
        // Only the header row is left, so none of the codes returned a project row.
        if (g.rows() == 1) {
            result.outcome = LedgerOutcome::NoOperationsData;
            result.messages << ledgerNoOperationsDataMessage();
            return result;
        }
        m_figures->fillProjectTexts(c, g);
        // This runs after the project texts are filled and before the slow figure queries, so the
        // window can show the listed rows first.
        if (rowsListed)
            rowsListed(g);
        m_figures->fill(c, period, g);
    } catch (const db::DbError &e) {
        result.outcome = LedgerOutcome::Failed;
        // On failure the grid keeps the rows and cells filled so far, but it gets no rates and no
        // totals row.
        result.error = e;
        return result;
    }
    writeCollectionRates(g);
    writeTotalsRow(g);
    result.outcome = LedgerOutcome::Completed;
    result.messages << ledgerCompletedMessage();
    return result;
}

} // namespace reports
