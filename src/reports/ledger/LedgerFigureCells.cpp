/*
 * Turns the sums returned by the ledger's statements into the text of its figure cells.
 * figureSources() pairs each figure column with a charge-item set index, a sum alias and two
 * flags: whether only received billing lines count and whether receipt lines are added. The
 * formatting helpers apply db::format2 to those sums.
 */
#include "reports/ledger/LedgerFigureCells.h"

#include "db/Schema.h"
#include "db/Values.h"
#include "reports/ledger/LedgerEngine.h"

namespace reports::ledger_cells {

// Built once and returned by reference; callers loop over it in this order, so a column that
// appears twice would be written twice.
const std::array<FigureSource, 8> &figureSources()
{
    // set indexes follow db::chargeItemSetNames(): 物业费, 水费, 电费, 增值服务费, 临停停车费, 月租停车费, 空置费
    static const std::array<FigureSource, 8> sources{{
        {LedgerCol::PropertyBilled, "应收物业费", 0, false, false},
        {LedgerCol::PropertyReceived, "实收物业费", 0, true, false},
        {LedgerCol::Water, "实收水费", 1, true, true},
        {LedgerCol::Electricity, "实收电费", 2, true, true},
        {LedgerCol::ValueAdded, "实收增值服务费", 3, true, true},
        {LedgerCol::TempParking, "实收临停车费", 4, true, true},
        {LedgerCol::MonthlyParking, "实收月租车费", 5, true, true},
        {LedgerCol::Vacancy, "实收空置费", 6, true, true},
    }};
    return sources;
}

QString setName(const FigureSource &f)
{
    return db::chargeItemSetNames().at(f.setIndex);
}

QString alias(const FigureSource &f)
{
    return QString::fromUtf8(f.alias);
}

QString sumText(const QVariant &sum)
{
    return sum.isNull() ? QString() : db::format2(sum.toDouble());
}

QString withReceipts(const QString &billedText, const QVariant &receiptSum)
{
    // The receipt sum is formatted and read back before adding, so it is rounded the same way the
    // billing text already is; a NULL sum adds 0.
    const double receipts = receiptSum.isNull() ? 0 : db::cellNumber(db::format2(receiptSum.toDouble()));
    return db::format2(db::cellNumber(billedText) + receipts);
}

QString costText(const QVariant &sum)
{
    return db::format2(sum.toDouble());
}

} // namespace reports::ledger_cells
