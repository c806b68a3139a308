#pragma once
// How the ledger's figure cells are formed from the sums the database returns. Both ways of finding
// the figures write their cells through these rules, so that they differ only in how they ask.
#include <QString>
#include <QVariant>

#include <array>

namespace reports::ledger_cells {

// Where each figure of columns 5 to 12 comes from: the billing-line sum of a charge-item set
// (optionally only its received lines), and for the received fees other than the property fee also
// the receipt lines of the same set.
struct FigureSource {
    int col;
    const char *alias;
    int setIndex;        // index into db::chargeItemSetNames()
    bool receivedOnly;
    bool withReceipts;
};
const std::array<FigureSource, 8> &figureSources();

// The set's name ("物业费" ...) and the alias its statement gives the sum.
QString setName(const FigureSource &f);
QString alias(const FigureSource &f);

// A billing-line sum as its cell shows it: empty for NULL, otherwise "0.00".
QString sumText(const QVariant &sum);
// A received-fee cell: the billing text read back as a number plus the receipt sum as shown
// ("0.00", 0 for NULL); always a number.
QString withReceipts(const QString &billedText, const QVariant &receiptSum);
// The department's cost: "0.00" also for a NULL sum.
QString costText(const QVariant &sum);

} // namespace reports::ledger_cells
