#pragma once
// 在管项目一览表: the list of the ticked projects' operations data, with validity colours and totals.
#include "reports/list/ProjectListEngine.h"
#include "reports/frame/ReportFrame.h"

#include <QDate>
#include <functional>

namespace reports {

class ProjectListWindow final : public ReportFrame {
    Q_OBJECT
public:
    explicit ProjectListWindow(QWidget *parent = nullptr);

    // Fills the grid with the list of the given projects (what 统计 runs).
    void FillProjectListGrid(const QStringList &projectCodes);
    // Writes the grid to a workbook and shows the success message; throws when writing fails.
    void ExportProjectListSheet(const QString &fileName);

    // The date validity and the sheet use; today unless set (tests fix it).
    void setTodayProvider(std::function<QDate()> today) { m_today = std::move(today); }

protected:
    void setUpGrid() override;
    void runReport(const QStringList &projectCodes) override { FillProjectListGrid(projectCodes); }
    QString defaultExportName() const override { return QStringLiteral("项目运营信息统计表"); }
    PrintHeading printHeading() const override;
    void exportReport(const QString &fileName) override { ExportProjectListSheet(fileName); }
    ReportChart reportChart() const override;

private:
    void selectClickedRow(int row);
    ProjectListEngine engine() const;

    QDate m_runDate;   // the day the validity in the grid was computed for
    std::function<QDate()> m_today = [] { return QDate::currentDate(); };
};

} // namespace reports
