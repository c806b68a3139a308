/*
 * Runs the reminders report in the report frame and adds the notice actions. runInputsAccepted
 * parses the filter into m_inputFilter. runReport selects the entries and, only when that
 * succeeds, copies the cut-off and the filter into m_runCut and m_runFilter, so the heading and
 * the notices follow the run the grid shows rather than the current pickers. The preview, PDF and
 * CSV buttons are enabled only while the grid has rows below its fixed rows. The notices are read
 * again from the database for the register's entries at each preview or export.
 */
#include "reports/reminders/RemindersWindow.h"

#include "reports/frame/ProjectTree.h"
#include "reports/output/GridCsv.h"
#include "spreadsheet/OutputFile.h"
#include "reports/output/ReportSheet.h"
#include "reports/reminders/NoticePrintPreview.h"
#include "reports/reminders/ReminderExport.h"
#include "reports/reminders/ReminderSettingsDialog.h"

#include "db/Connection.h"
#include "db/Values.h"
#include "ui/Application.h"
#include "spreadsheet/OutputFile.h"
#include "ui/Dialogs.h"
#include "ui/FlexGrid.h"
#include "ui/Twips.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSet>
#include <QTreeWidgetItem>

namespace reports {

namespace {

ReportFrameSpec remindersSpec()
{
    ReportFrameSpec s;
    s.objectName = QStringLiteral("frm催缴通知单");
    s.caption = QStringLiteral("催缴通知单");
    s.banner = QStringLiteral("催缴通知单");
    s.title = QStringLiteral("催 缴 通 知 登 记 表");
    s.departmentClause = periodDepartmentClause();
    s.waitText = QStringLiteral("正在查找欠费客户，请稍等......");
    s.treeTop = 1750;
    return s;
}

// The name the save dialog returned, with the extension added when the user left it out.
QString withSuffix(const QString &name, const QString &suffix)
{
    // The extension is compared case-insensitively: "a.PDF" is kept, "a" becomes "a.pdf", and
    // "a.pdf.bak" becomes "a.pdf.bak.pdf" because its suffix is "bak".
    return QFileInfo(name).suffix().compare(suffix, Qt::CaseInsensitive) == 0 ? name : name + QLatin1Char('.') + suffix;
}

} // namespace

RemindersWindow::RemindersWindow(QWidget *parent) : ReportFrame(remindersSpec(), parent)
{
    QWidget *p = leftPanel();
    m_cutOff = addCutOffPickers(p, "截止年月");
    panelLabel(p, "Label2_4", "欠费月数不少于", ui::twipsRect(60, 600, 1500, 255));
    m_minMonths = new QSpinBox(p);
    m_minMonths->setObjectName(QStringLiteral("txtMinMonths"));
    m_minMonths->setRange(1, 999);
    m_minMonths->setValue(ReminderFilter::kDefaultMinMonths);
    m_minMonths->setGeometry(ui::twipsRect(1620, 540, 900, 330));
    panelLabel(p, "Label2_5", "个月", ui::twipsRect(2580, 600, 600, 255));
    panelLabel(p, "Label2_6", "欠费金额不少于", ui::twipsRect(60, 1000, 1500, 255));
    m_minAmount = new QLineEdit(QStringLiteral("0.01"), p);
    m_minAmount->setObjectName(QStringLiteral("txtMinAmount"));
    m_minAmount->setGeometry(ui::twipsRect(1620, 940, 1200, 330));
    panelLabel(p, "Label2_7", "元", ui::twipsRect(2880, 1000, 300, 255));

    m_preview = addRowButton(QStringLiteral("cmdNoticePreview"), QStringLiteral("通知单预览"));
    m_pdf = addRowButton(QStringLiteral("cmdNoticePdf"), QStringLiteral("导出PDF"));
    m_csv = addRowButton(QStringLiteral("cmdRegisterCsv"), QStringLiteral("导出CSV"));
    m_settings = addRowButton(QStringLiteral("cmdSettings"), QStringLiteral("设置"));
    connect(m_preview, &QPushButton::clicked, this, ui::guarded([this] { previewNotices(); }));
    connect(m_pdf, &QPushButton::clicked, this, ui::guarded([this] { exportNoticesPdf(); }));
    connect(m_csv, &QPushButton::clicked, this, ui::guarded([this] { exportRegisterCsv(); }));
    connect(m_settings, &QPushButton::clicked, this, ui::guarded([this] { editSettings(); }));
    // the register has no chart
    if (auto *chart = findChild<QPushButton *>(QStringLiteral("cmdChart")))
        chart->hide();
    // updateButtons is called once after load() to set the buttons' first state, and after that on
    // every model reset of the grid.
    load();
    connect(grid()->model(), &QAbstractItemModel::modelReset, this, [this] { updateButtons(); });
    updateButtons();
}

CutOff RemindersWindow::cutOff() const
{
    return m_cutOff.value();
}

bool RemindersWindow::hasNotices() const
{
    // Rows beyond the fixed header rows are the customers of the register, so any such row means
    // there is at least one notice.
    return grid()->rows() > grid()->fixedRows();
}

void RemindersWindow::updateButtons()
{
    const bool any = hasNotices();
    m_preview->setEnabled(any);
    m_pdf->setEnabled(any);
    m_csv->setEnabled(any);
}

void RemindersWindow::setUpGrid()
{
    // An empty register gives the grid its columns and headings before the first run.
    grid()->setGridData(reminderRegister({}));
}

bool RemindersWindow::runInputsAccepted()
{
    QString error;
    const std::optional<ReminderFilter> f =
        parseReminderFilter(QString::number(m_minMonths->value()), m_minAmount->text(), &error);
    if (!f) {
        systemInfo(error);
        // Focus goes to the amount field because the spin box already keeps the months within 1 to
        // 999.
        m_minAmount->setFocus();
        return false;
    }
    m_inputFilter = *f;
    return true;
}

void RemindersWindow::runReport(const QStringList &projectCodes)
{
    db::Connection &c = db::MainConnection();
    // Projects without operations data get a message before the wait panel appears.
    if (!anyOperationsData(c, projectCodes)) {
        systemInfo(reminderNoOperationsDataMessage());
        return;
    }
    showWaitPanel();
    QVector<ReminderEntry> entries;
    // The wait panel is hidden on every path: the catch hides it and rethrows, and the normal path
    // hides it once the grid is filled.
    try {
        const CutOff cut = cutOff();
        entries = selectReminders(c, projectCodes, cut, m_inputFilter);
        // The run values change only after selectReminders has succeeded, so a failed run leaves
        // the earlier heading and notices matching the grid that still shows the earlier run.
        m_runCut = cut;
        m_runFilter = m_inputFilter;
        grid()->setGridData(reminderRegister(entries));
    } catch (...) {
        hideWaitPanel();
        throw;
    }
    hideWaitPanel();
    if (entries.isEmpty()) {
        systemInfo(reminderNothingToSendMessage());
        return;
    }
    // The total is summed as integer cents and divided once for display: 12345 and 50 cents show
    // as 123.95.
    qint64 cents = 0;
    for (const ReminderEntry &e : entries)
        cents += e.cents;
    systemInfo(QStringLiteral("催缴通知单统计完成！共 %1 份，欠费合计 %2 元。").arg(entries.size()).arg(db::format2(double(cents) / 100.0)));
}

void RemindersWindow::takeRun(const QStringList &projectCodes, const CutOff &cut)
{
    QSet<QString> wanted;
    for (const QString &c : projectCodes)
        wanted.insert(QStringLiteral("G") + c);
    // Nodes are numbered from 1 to nodeCount().
    for (int i = 1; i <= nodeCount(); ++i) {
        QTreeWidgetItem *n = node(i);
        const QString key = nodeKey(n);
        if (key.startsWith(QLatin1Char('G')))
            n->setCheckState(0, wanted.contains(key) ? Qt::Checked : Qt::Unchecked);
    }
    m_cutOff.show(cut);
    // Goes through the frame's ordinary run, so the input checks apply as for a click.
    runClicked();
}

NoticeIssue RemindersWindow::runIssue() const
{
    // Today and the settings are read at each call, so a preview or PDF made on a later day
    // carries that day and its deadline, and the latest saved settings.
    return NoticeIssue{m_runCut, m_today(), readReminderSettings()};
}

void RemindersWindow::previewNotices()
{
    if (!hasNotices())
        return;
    // The whole batch is read before the preview opens, unlike the PDF export, which takes the
    // notices one at a time while writing.
    const QVector<ReminderNotice> notices =
        reminderNotices(db::MainConnection(), entriesOfRegister(grid()->gridData()), m_runCut);
    // window-modal and not waited for: the preview closes itself and goes away
    auto *preview = new NoticePrintPreview(notices, runIssue(), this);
    // Deleted on close, and opened with open() rather than exec(), so the window is not blocked
    // and nothing here holds the preview afterwards.
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->open();
}

void RemindersWindow::exportNoticesPdf()
{
    if (!hasNotices())
        return;
    const QString chosen = ui::dialogs().saveFileName(
        QStringLiteral("催缴通知单_") + m_today().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".pdf"),
        QStringLiteral("PDF 文件|*.pdf"));
    if (chosen.isEmpty())
        return;
    const QString path = withSuffix(chosen, QStringLiteral("pdf"));
    if (!ui::replaceAccepted(path))
        return;
    const QVector<ReminderEntry> entries = entriesOfRegister(grid()->gridData());
    const NoticeIssue issue = runIssue();
    int pages = 0;
    try {
        showWaitPanel();
        const QString written = writeNoticesPdf(
            [&](const std::function<void(const ReminderNotice &)> &take) {
                // forEachNotice hands each notice straight to the writer, so the batch is never
                // held in memory as a whole.
                forEachNotice(db::MainConnection(), entries, issue.cut, take);
            },
            issue, path, &pages);
        hideWaitPanel();
        // The count is the register's entries, not the notices actually written.
        systemInfo(QStringLiteral("催缴通知单导出成功！共 %1 份，%2 页。").arg(entries.size()).arg(pages) +
             QStringLiteral("\n文件：") + QDir::toNativeSeparators(written));
    } catch (const PrintError &e) {
        hideWaitPanel();
        ui::dialogs().message(e.message(), QStringLiteral("系统提示"), ui::Icon::Warning);
    } catch (...) {
        hideWaitPanel();
        throw;
    }
}

void RemindersWindow::exportRegisterCsv()
{
    if (!hasNotices())
        return;
    const QString chosen = ui::dialogs().saveFileName(
        reminderRegisterExportName(m_today()) + QStringLiteral(".csv"), QStringLiteral("CSV 文件|*.csv"));
    if (chosen.isEmpty())
        return;
    const QString path = withSuffix(chosen, QStringLiteral("csv"));
    if (!ui::replaceAccepted(path))
        return;
    try {
        writeGridCsv(grid()->gridData(), path);
    } catch (const output::OutputFailure &e) {
        ui::dialogs().message(e.message(), QStringLiteral("系统提示"), ui::Icon::Warning);
        return;
    }
    systemInfo(exportedMessage(reminderRegisterExportedMessage(), path));
}

void RemindersWindow::editSettings()
{
    // The dialog saves itself on 确定, so its result is not needed; the next runIssue reads the
    // settings again.
    ReminderSettingsDialog d(this);
    d.exec();
}

QString RemindersWindow::defaultExportName() const
{
    return reminderRegisterExportName(m_today());
}

void RemindersWindow::exportReport(const QString &fileName)
{
    const QString written = ExportReminderRegister(grid()->gridData(), fileName, printHeading(), &exportProgress());
    systemInfo(exportedMessage(reminderRegisterExportedMessage(), written));
}

PrintHeading RemindersWindow::printHeading() const
{
    // Built from the run values, so the heading matches the grid even after the pickers have
    // changed.
    return reminderRegisterPrintHeading(m_runCut, m_runFilter, m_today());
}

} // namespace reports
