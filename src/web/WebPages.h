#pragma once
// The pages of ops-web: HTML text with every value escaped. The scripts and styles are files of their
// own (the pages carry no inline script or style, as the Content-Security-Policy asks).
#include "reports/frame/ProjectTree.h"
#include "reports/frame/ReportDescription.h"
#include "web/SessionCookie.h"
#include "web/WebAccess.h"

#include <QSet>
#include <QString>

namespace web {

QString loginPage(const QByteArray &csrf, const QString &message, const QString &user);
QString postPage(const QByteArray &csrf, const QVector<PostOffer> &offers, const QString &message);
QString dashboardPage(const WebUser &user, const QByteArray &csrf);
// A message page (a refused request, an unknown page) with a way back.
QString messagePage(const WebUser *user, const QByteArray &csrf, const QString &title, const QString &message);

struct ReportForm {
    const reports::ReportDescription *report = nullptr;
    QHash<QString, QString> values;       // as typed, or the start values
    QVector<reports::ProjectEntry> projects;
    QSet<QString> ticked;                 // codes
    QString error;                        // a value refused before the run
    bool run = false;                     // the page starts the run when it opens
    QString query;                        // the run's parameters as a URL query (downloads, the run)
};
QString reportPage(const WebUser &user, const QByteArray &csrf, const ReportForm &form);

} // namespace web
