#pragma once
// The statement texts of the operations analysis ledger, in one place. Values are bound: every "?"
// is filled in the order it appears in the text (a sub-query's "?" comes before the outer ones that
// follow it).
#include <QString>

namespace reports::ledger_sql {

// Distinct (code, name, status, category) combinations of the operations rows of the given number
// of projects; binds the project codes.
QString projectRows(int projectCount);
// Every operations row of one project; binds the code.
QString operationsInfo();
// Running or suspended property-service contracts of one project; binds the code.
QString contracts();
// Sum of the billing lines of the project's contracts in the period for one charge-item set;
// binds the code, then the first and last month key.
QString billingSum(const QString &alias, const QString &setName, bool receivedOnly);
// Sum of the receipt lines outside contracts (or flagged occasional) received in the period for one
// charge-item set; binds the code, then the first and last month key.
QString receiptSum(const QString &alias, const QString &setName);
// The project's management row (for its department); binds the code.
QString projectDepartment();
// The department's approved or pending expense-claim lines handed in within the period; binds the
// department code, then the first and last month key.
QString departmentCost();

} // namespace reports::ledger_sql
