/*
 * Lets the user choose between a SQL Server connection and an embedded database file, fills the
 * boxes from the current settings, and writes new settings only after a trial connection succeeds
 * or the user confirms. settings() turns the boxes into a db::DbSettings, and tryConnection opens
 * it and reads the employee table. testConnection and save both run that same pair, and save
 * accepts the dialog once the section is written. ensureConnectionSettings is the step before
 * login: it reads the stored settings and opens the dialog only when none exist.
 */
#include "login/ConnectionDialog.h"

#include "db/Connection.h"
#include "db/Sql.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace login {

namespace {
const QString kTitle = QStringLiteral("数据库连接设置");

// Only ASCII digits count, and an empty text is not a number; this is how serverText and
// tryConnection tell a port from an instance, so "1433" is a port while "SQLEXPRESS" or "1433a" is
// an instance.
bool allDigits(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}
} // namespace

// Both parts are trimmed first: " srv01 " with "1433" gives "srv01,1433", with "SQLEXPRESS" gives
// "srv01\SQLEXPRESS", and with a blank second box just "srv01".
QString ConnectionDialog::serverText(const QString &server, const QString &portOrInstance)
{
    const QString host = server.trimmed();
    const QString extra = portOrInstance.trimmed();
    if (extra.isEmpty())
        return host;
    return host + (allDigits(extra) ? QStringLiteral(",") : QStringLiteral("\\")) + extra;
}

void ConnectionDialog::splitServer(const QString &svr, QString *server, QString *portOrInstance)
{
    // A comma is looked for before a backslash and nothing is trimmed: "srv01,1433" splits into
    // "srv01" and "1433", "srv01\SQLEXPRESS" into "srv01" and "SQLEXPRESS", and a text with
    // neither leaves the second part empty.
    int at = svr.indexOf(QLatin1Char(','));
    if (at < 0)
        at = svr.indexOf(QLatin1Char('\\'));
    *server = at < 0 ? svr : svr.left(at);
    *portOrInstance = at < 0 ? QString() : svr.mid(at + 1);
}

ConnectionDialog::ConnectionDialog(const db::DbSettings &current, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmConnectionSettings"));
    setWindowTitle(kTitle);

    auto *intro = new QLabel(QStringLiteral("请填写公司数据库的连接参数（可向 IT 同事索取），或选择一个嵌入式数据库文件"
                                            "（例如 ops-demo-data 生成的演示数据库）。"),
                             this);
    intro->setWordWrap(true);

    m_server = new QRadioButton(QStringLiteral("SQL Server 数据库服务器"), this);
    m_server->setObjectName(QStringLiteral("optServer"));
    m_embedded = new QRadioButton(QStringLiteral("嵌入式数据库文件"), this);
    m_embedded->setObjectName(QStringLiteral("optEmbedded"));

    const auto edit = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    m_host = edit("txtServer");
    m_host->setPlaceholderText(QStringLiteral("服务器名称或地址"));
    m_port = edit("txtPort");
    m_port->setPlaceholderText(QStringLiteral("端口号（默认 1433）或实例名"));
    m_database = edit("txtDatabase");
    m_login = edit("txtLogin");
    m_password = edit("txtPassword");
    m_password->setEchoMode(QLineEdit::Password);
    m_file = edit("txtFile");
    m_file->setPlaceholderText(QStringLiteral("数据库文件的完整路径"));
    m_browse = new QPushButton(QStringLiteral("浏览..."), this);
    m_browse->setObjectName(QStringLiteral("cmdBrowse"));

    auto *serverForm = new QFormLayout;
    // Each server row's label and box go into m_serverWidgets, so updateMode can enable or disable
    // the whole server group in one loop.
    const auto row = [this, serverForm](const QString &label, QWidget *w) {
        auto *l = new QLabel(label, this);
        l->setBuddy(w);
        serverForm->addRow(l, w);
        m_serverWidgets << l << w;
    };
    row(QStringLiteral("服务器："), m_host);
    row(QStringLiteral("端口或实例："), m_port);
    row(QStringLiteral("数据库："), m_database);
    row(QStringLiteral("登录名："), m_login);
    row(QStringLiteral("密码："), m_password);

    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(m_browse);

    auto *where = new QLabel(QStringLiteral("保存到：") + QDir::toNativeSeparators(db::settingsFilePath()), this);
    where->setObjectName(QStringLiteral("lblSettingsFile"));
    where->setWordWrap(true);
    where->setTextInteractionFlags(Qt::TextSelectableByMouse);
    where->setStyleSheet(QStringLiteral("color: #555;"));

    auto *test = new QPushButton(QStringLiteral("测试连接"), this);
    test->setObjectName(QStringLiteral("cmdTest"));
    auto *saveButton = new QPushButton(QStringLiteral("保存"), this);
    saveButton->setObjectName(QStringLiteral("cmdSave"));
    saveButton->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(test);
    buttons->addStretch(1);
    buttons->addWidget(saveButton);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addSpacing(6);
    layout->addWidget(m_server);
    auto *indentServer = new QHBoxLayout;
    indentServer->addSpacing(20);
    indentServer->addLayout(serverForm, 1);
    layout->addLayout(indentServer);
    layout->addWidget(m_embedded);
    auto *indentFile = new QHBoxLayout;
    indentFile->addSpacing(20);
    indentFile->addLayout(fileRow, 1);
    layout->addLayout(indentFile);
    layout->addSpacing(6);
    layout->addWidget(where);
    layout->addLayout(buttons);

    // Any provider other than SQLite in any case, an empty one included, is treated as a server.
    // In embedded mode svr is the file path; in server mode it is split back into the two boxes.
    const bool embedded = current.provider.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0;
    if (embedded) {
        m_file->setText(current.svr);
    } else {
        QString host, extra;
        splitServer(current.svr, &host, &extra);
        m_host->setText(host);
        m_port->setText(extra);
        m_database->setText(current.dbName);
        m_login->setText(current.uid);
        m_password->setText(current.pwd);
    }
    (embedded ? m_embedded : m_server)->setChecked(true);
    // Called by hand because the toggled signal is connected only below, so the setChecked call
    // above reaches no slot.
    updateMode();

    // One connection is enough: both radio buttons share this parent and are auto-exclusive, so
    // checking either one toggles m_server.
    connect(m_server, &QRadioButton::toggled, this, [this] { updateMode(); });
    connect(m_browse, &QPushButton::clicked, this, ui::guarded([this] { browse(); }));
    connect(test, &QPushButton::clicked, this, ui::guarded([this] { testConnection(); }));
    connect(saveButton, &QPushButton::clicked, this, ui::guarded([this] { save(); }));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(480, sizeHint().height());
}

void ConnectionDialog::updateMode()
{
    // The file box and its browse button are always in the opposite state to the server rows.
    const bool server = m_server->isChecked();
    for (QWidget *w : m_serverWidgets)
        w->setEnabled(server);
    m_file->setEnabled(!server);
    m_browse->setEnabled(!server);
}

void ConnectionDialog::browse()
{
    const QString file = ui::dialogs().openFileName(QDir::homePath(), QStringLiteral("数据库文件|*.db;*.sqlite;*.sqlite3|所有文件|*"),
                                                    QStringLiteral("选择数据库文件"));
    if (!file.isEmpty())
        m_file->setText(file);
}

// Provider is set only for an embedded file, where svr alone carries the path. For a server,
// Provider stays empty and serverText joins the host and port.
db::DbSettings ConnectionDialog::settings() const
{
    db::DbSettings s;
    if (m_embedded->isChecked()) {
        s.provider = QStringLiteral("SQLite");
        s.svr = m_file->text().trimmed();
        return s;
    }
    s.svr = serverText(m_host->text(), m_port->text());
    s.dbName = m_database->text().trimmed();
    s.uid = m_login->text().trimmed();
    s.pwd = m_password->text();   // as typed: blanks may belong to a password
    return s;
}

QString ConnectionDialog::tryConnection(const db::DbSettings &s)
{
    // This is the same case-insensitive provider test as in the constructor.
    const bool embedded = s.provider.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0;
    // What the office user can act on comes first; the driver's own words follow as a detail for IT.
    const auto withDetail = [](const QString &what, const QString &detail) -> QString {
        return what + QStringLiteral("\r\n\r\n详细信息：") + detail;
    };
    const QString file = QDir::toNativeSeparators(s.svr);
    // The path is checked before opening, so a folder or a missing file gets its own message
    // instead of the driver's text.
    if (embedded) {
        const QFileInfo info(s.svr);
        if (info.isDir())
            return QStringLiteral("“%1”是一个文件夹，不是数据库文件。\r\n请点“浏览...”，在这个文件夹里选择数据库文件（例如 demo.db）。")
                .arg(file);
        if (!info.exists())
            return QStringLiteral("找不到数据库文件“%1”。\r\n请检查路径，或点“浏览...”选择数据库文件。").arg(file);
    }
    // The server text is split only for the messages; the connection itself is built from the
    // whole settings.
    QString host, portOrInstance;
    splitServer(s.svr, &host, &portOrInstance);
    // Set only after open succeeds, so a failure of the query below can be told from a failure to
    // connect.
    bool opened = false;
    try {
        db::Connection c;
        c.open(db::buildConnectionString(s));
        opened = true;
        // the employee table shows it is this system's database, not only some database
        db::scalar(c, QStringLiteral("Select Count(*) From 员工档案"));
        // An empty text is the success signal that callers test for; the count itself is not used.
        return QString();
    } catch (const db::DbError &e) {
        const QString detail = e.description();
        // SQLite names a file of another kind, SQL Server and SQLite a database without the table
        const bool notOurs = detail.contains(QLatin1String("file is not a database"), Qt::CaseInsensitive)
            || detail.contains(QLatin1String("no such table"), Qt::CaseInsensitive)
            || detail.contains(QLatin1String("Invalid object name"), Qt::CaseInsensitive);
        // For an embedded file, every failure is reported against the file, whether it came at
        // opening or at the query.
        if (embedded) {
            if (notOurs)
                return withDetail(QStringLiteral("文件“%1”不是本系统的数据库。\r\n请选择本系统的数据库文件（可向 IT 同事确认是哪一个）。")
                                      .arg(file),
                                  detail);
            return withDetail(QStringLiteral("无法打开数据库文件“%1”。").arg(file), detail);
        }
        // The check requires opened, so a "not ours" text blames the database only once the server
        // has actually answered.
        if (opened && notOurs)
            return withDetail(QStringLiteral("已连接到服务器“%1”，但数据库“%2”不是本系统的数据库。\r\n请检查数据库名称。")
                                  .arg(host.trimmed(), s.dbName),
                              detail);
        // Matching is by case-insensitive phrases in the driver's text; wording outside these
        // three falls through to the general messages below.
        const bool unreachable = detail.contains(QLatin1String("Unable to connect"), Qt::CaseInsensitive)
            || detail.contains(QLatin1String("unavailable or does not exist"), Qt::CaseInsensitive)
            || detail.contains(QLatin1String("timeout expired"), Qt::CaseInsensitive);
        if (unreachable) {
            const QString extra = portOrInstance.trimmed();
            // Names what was tried: a blank box means the default 1433, "1500" gives 端口 1500, and
            // "SQLEXPRESS" gives 实例 SQLEXPRESS.
            const QString where = extra.isEmpty() ? QStringLiteral("端口 1433")
                : allDigits(extra)                ? QStringLiteral("端口 ") + extra
                                                  : QStringLiteral("实例 ") + extra;
            return withDetail(QStringLiteral("无法连接到数据库服务器“%1”（%2）。\r\n请检查服务器名称和端口是否填写正确、服务器是否已开启、"
                                             "本机能否访问它（可请 IT 同事协助）。")
                                  .arg(host.trimmed(), where),
                              detail);
        }
        // The connection opened, but the query failed with a text that matches none of the cases
        // above.
        if (opened)
            return withDetail(QStringLiteral("已连接到服务器“%1”，但读取数据库“%2”失败。").arg(host.trimmed(), s.dbName), detail);
        // The connection neither opened nor matched an unreachable phrase, so a general failure is
        // shown with the driver's text.
        return withDetail(QStringLiteral("无法连接到数据库服务器“%1”。").arg(host.trimmed()), detail);
    }
}

void ConnectionDialog::testConnection()
{
    const db::DbSettings s = settings();
    // Incomplete settings get a prompt naming the current mode's box instead of a connection
    // attempt.
    if (!db::hasConnectionSettings(s)) {
        ui::dialogs().message(m_embedded->isChecked() ? QStringLiteral("请选择数据库文件。") : QStringLiteral("请填写服务器。"),
                              kTitle, ui::Icon::Information);
        return;
    }
    const QString error = tryConnection(s);
    if (error.isEmpty())
        ui::dialogs().message(QStringLiteral("连接成功。"), kTitle, ui::Icon::Information);
    else
        ui::dialogs().message(QStringLiteral("连接失败：") + error, kTitle, ui::Icon::Warning);
}

// Returns false and leaves the dialog open when settings are missing, when the connection failed
// and the user declined, or when the file could not be written; only a successful write accepts
// the dialog.
bool ConnectionDialog::save()
{
    const db::DbSettings s = settings();
    if (!db::hasConnectionSettings(s)) {
        ui::dialogs().message(m_embedded->isChecked() ? QStringLiteral("请选择数据库文件。") : QStringLiteral("请填写服务器。"),
                              kTitle, ui::Icon::Information);
        return false;
    }
    const QString error = tryConnection(s);
    if (!error.isEmpty()
        // settings that did not work are kept only on purpose: Enter answers No
        && !ui::dialogs().question(QStringLiteral("连接失败：") + error + QStringLiteral("\r\n\r\n仍要保存这些设置吗？"), kTitle,
                                   ui::Icon::Question, ui::Answer::No))
        return false;
    // only the keys of this dialog: whatever else the file holds stays
    QList<QPair<QString, QString>> values{{QStringLiteral("Svr"), s.svr},
                                          {QStringLiteral("UID"), s.uid},
                                          {QStringLiteral("PWD"), s.pwd},
                                          {QStringLiteral("DBname"), s.dbName}};
    // Provider is non-empty only in embedded mode and goes first among the values; the key list
    // below names it in both modes.
    if (!s.provider.isEmpty())
        values.prepend({QStringLiteral("Provider"), s.provider});
    QString writeError;
    if (!db::writeSettingsSection(db::settingsFilePath(), QStringLiteral("DBConfig"), values,
                                  {QStringLiteral("Provider"), QStringLiteral("Svr"), QStringLiteral("UID"),
                                   QStringLiteral("PWD"), QStringLiteral("DBname")},
                                  &writeError)) {
        // The writer's own message is shown, and the dialog stays open so the user can try again.
        ui::dialogs().message(writeError, kTitle, ui::Icon::Warning);
        return false;
    }
    accept();
    return true;
}

bool ensureConnectionSettings(QWidget *parent)
{
    QString error;
    const db::DbSettings current = db::readDbSettings(&error);
    // An unreadable settings file stops the login with a message asking IT to check it; the dialog
    // is not offered then.
    if (!error.isEmpty()) {
        ui::dialogs().message(error + QStringLiteral("\r\n请让 IT 同事检查这个文件（见使用说明第 1 节）。"), kTitle,
                              ui::Icon::Warning);
        return false;
    }
    // Existing settings are accepted without a trial connection.
    if (db::hasConnectionSettings(current))
        return true;
    const QString text = QStringLiteral("尚未设置数据库连接。\r\n连接参数保存在设置文件“")
        + QDir::toNativeSeparators(db::settingsFilePath())
        + QStringLiteral("”的 [DBConfig] 一节（见使用说明第 1 节“安装与启动”）。\r\n现在设置数据库连接吗？");
    if (!ui::dialogs().question(text, kTitle, ui::Icon::Question))
        return false;
    // The dialog starts from the settings just read, so any partial values reappear in the boxes.
    // The result is true only when save accepted the dialog.
    ConnectionDialog dialog(current, parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace login
