#pragma once
// The connection settings of a first start: a database server (server, port or instance, database,
// login, password) or an embedded database file. 测试连接 opens the database and reads its employee
// table; 保存 writes the settings into the user's own settings file (readable by its owner only).
#include "db/ConnectionString.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QRadioButton;
class QPushButton;

namespace login {

class ConnectionDialog : public QDialog {
    Q_OBJECT
public:
    explicit ConnectionDialog(const db::DbSettings &current, QWidget *parent = nullptr);

    // The settings as the boxes give them.
    db::DbSettings settings() const;
    // Opens the database with the settings and reads its employee table; empty when it worked,
    // otherwise what went wrong in words an office user can act on (the server and port tried, a
    // folder, a file of another kind), with the driver's own text after it as a detail.
    static QString tryConnection(const db::DbSettings &s);

    void testConnection();   // cmdTest
    bool save();             // cmdSave: true when the settings were written and the dialog accepted

    // "host,port" or "host\instance" from the two boxes, and back.
    static QString serverText(const QString &server, const QString &portOrInstance);
    static void splitServer(const QString &svr, QString *server, QString *portOrInstance);

private:
    void updateMode();
    void browse();

    QRadioButton *m_server;
    QRadioButton *m_embedded;
    QLineEdit *m_host;
    QLineEdit *m_port;
    QLineEdit *m_database;
    QLineEdit *m_login;
    QLineEdit *m_password;
    QLineEdit *m_file;
    QPushButton *m_browse;
    QList<QWidget *> m_serverWidgets;
};

// What the login window does before it connects: true when settings to connect with exist. When the
// settings file cannot be read the message names it; when no settings exist the user is told so (with
// the settings file and the guide's section) and offered the connection dialog.
bool ensureConnectionSettings(QWidget *parent);

} // namespace login
