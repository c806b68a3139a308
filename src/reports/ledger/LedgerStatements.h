#pragma once
// The statement texts of the operations analysis ledger, in one place. Values are bound: every "?"
// is filled in the order it appears in the text (a sub-query's "?" comes before the outer ones that
// follow it).
#include <QString>

namespace reports::ledger_sql {

// Distinct (code, name, status, category) combinations of the operations rows of the given number
// of projects; binds the project codes.
QString projectRows(int projectCount);
// The same rows for every project, in the same order; binds nothing. A list longer than one
// statement may bind takes these rows and keeps those whose code the list matched.
QString allProjectRows();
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

// ---- grouped statements: all projects of a list at once ----
// Lists are bound as a derived table of "Select ? As <column> Union All ..." joined on the database's
// own equality, so each result row carries the code exactly as it was bound. Callers keep a list
// well below SQL Server's 2,100 parameters (see groupedChunkSize).
constexpr int groupedChunkSize = 500;

// Every operations row of the listed projects, in table order: code, category, manager, master
// contract name; binds the codes.
QString groupedOperationsInfo(int codeCount);
// The listed projects that have running or suspended property-service contracts; binds the codes.
QString groupedContractProjects(int codeCount);
// Per project: for each charge-item set (in the order of the set list) the sum of all billing lines
// of the project's contracts in the period ("应收0".."应收6"), then of the received ones ("实收0".."实收6");
// binds the codes, then the first and last month key.
QString groupedBillingSums(int codeCount);
// Per project: for each charge-item set the sum of the receipt lines outside contracts (or flagged
// occasional) received in the period ("金额0".."金额6"); binds the codes, then the first and last
// month key.
QString groupedReceiptSums(int codeCount);
// Each listed project's 设置管理处 rows (code, department), in table order; binds the codes.
QString groupedProjectDepartments(int codeCount);
// Per department: the cost of departmentCost(); binds the department codes, then the first and
// last month key.
QString groupedDepartmentCosts(int departmentCount);

} // namespace reports::ledger_sql
