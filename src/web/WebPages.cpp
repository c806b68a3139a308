/*
 * Builds each page as one HTML string, passing every inserted value through htmlEscape, except
 * fragments this file has already built. shell wraps a body in the common head and puts the CSRF
 * token in a meta tag. For a logged-in user it adds a menu of every registered report and a logout
 * form that carries the same token. The login, post and bare error pages pass no user, so they get
 * no menu. reportPage lays out the option fields, the project tree and the empty placeholders for
 * a run's table, details, charts and downloads.
 */
#include "web/WebPages.h"

#include "reports/registry/ReportRegistry.h"
#include "web/WebText.h"

namespace web {

namespace {

QString e(const QString &s)
{
    return htmlEscape(s);
}

QString shell(const QString &title, const QString &body, const WebUser *user, const QByteArray &csrf)
{
    QString nav;
    // user is null on the login and post pages and on error pages without a session, and then no
    // menu or logout form is shown.
    if (user) {
        nav += QStringLiteral("<nav class=\"menu\"><a href=\"/\">看板</a>");
        for (const reports::ReportDescription &r : reports::reportRegistry())
            nav += QStringLiteral("<a href=\"/report/%1\">%2</a>").arg(e(r.name), e(r.caption));
        // Logout is a POST that carries the token, so a plain link from elsewhere cannot end the
        // session.
        nav += QStringLiteral("</nav><form class=\"logout\" method=\"post\" action=\"/logout\">"
                              "<span class=\"who\">%1</span>"
                              "<input type=\"hidden\" name=\"csrf\" value=\"%2\">"
                              "<button type=\"submit\" id=\"logout\">退出</button></form>")
                   .arg(e(user->employeeName + (user->postName.isEmpty() ? QString() : QStringLiteral(" · ") + user->postName)),
                        e(QString::fromLatin1(csrf)));
    }
    // nav and body go in unescaped because they are HTML built here with their values already
    // escaped. The title and the token are escaped. A single multi-argument arg call replaces the
    // markers in one pass, so a % marker inside a value is not replaced again.
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
                          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                          "<meta name=\"csrf\" content=\"%1\">"
                          "<title>%2 - 项目运营看板</title>"
                          "<link rel=\"stylesheet\" href=\"/static/app.css\">"
                          "<script src=\"/static/chart.min.js\" defer></script>"
                          "<script src=\"/static/app.js\" defer></script></head>"
                          "<body><header><a class=\"brand\" href=\"/\">项目运营看板</a>%3</header><main>%4</main></body></html>\n")
        .arg(e(QString::fromLatin1(csrf)), e(title), nav, body);
}

} // namespace

QString loginPage(const QByteArray &csrf, const QString &message, const QString &user)
{
    // The error paragraph appears only when there is a message. user refills the employee number
    // after a refusal, so it need not be typed again.
    const QString body =
        QStringLiteral("<form class=\"login\" method=\"post\" action=\"/login\"><h1>登录</h1>%1"
                       "<label>工号<input name=\"user\" id=\"user\" autocomplete=\"username\" value=\"%2\" required></label>"
                       "<label>密码<input name=\"password\" id=\"password\" type=\"password\" autocomplete=\"current-password\"></label>"
                       "<input type=\"hidden\" name=\"csrf\" value=\"%3\">"
                       "<button type=\"submit\" id=\"login\">登录</button></form>")
            .arg(message.isEmpty() ? QString() : QStringLiteral("<p class=\"error\" id=\"message\">%1</p>").arg(e(message)),
                 e(user), e(QString::fromLatin1(csrf)));
    return shell(QStringLiteral("登录"), body, nullptr, csrf);
}

QString postPage(const QByteArray &csrf, const QVector<PostOffer> &offers, const QString &message)
{
    QString options;
    // Each post is a required radio button, so the browser will not send the form without a
    // choice.
    for (const PostOffer &o : offers)
        options += QStringLiteral("<label class=\"post\"><input type=\"radio\" name=\"post\" value=\"%1\" required> %2</label>")
                       .arg(e(o.code), e(o.text));
    const QString body = QStringLiteral("<form class=\"login\" method=\"post\" action=\"/login/post\"><h1>请选择岗位</h1>%1%2"
                                        "<input type=\"hidden\" name=\"csrf\" value=\"%3\">"
                                        "<button type=\"submit\" id=\"choose\">确定</button></form>")
                             .arg(message.isEmpty() ? QString() : QStringLiteral("<p class=\"error\">%1</p>").arg(e(message)),
                                  options, e(QString::fromLatin1(csrf)));
    return shell(QStringLiteral("选择岗位"), body, nullptr, csrf);
}

QString dashboardPage(const WebUser &user, const QByteArray &csrf)
{
    // The cards are rendered empty: none of their figures are part of this HTML.
    const QString body = QStringLiteral(
        "<h1>看板</h1><p id=\"status\" class=\"status\" role=\"status\"></p>"
        "<div class=\"cards\" id=\"dashboard\">"
        "<section class=\"card\" data-card=\"ledger\"><h2>本年物业费收缴率</h2><a class=\"figure\"></a><p class=\"sub\"></p></section>"
        "<section class=\"card\" data-card=\"unreceived\"><h2>未收物业费</h2><a class=\"figure\"></a><table class=\"ageing\"></table></section>"
        "<section class=\"card\" data-card=\"reminders\"><h2>欠费 3 个月及以上的客户</h2><a class=\"figure\"></a><p class=\"sub\"></p></section>"
        "<section class=\"card wide\" data-card=\"arrears\"><h2>近 12 个月欠费趋势</h2><a class=\"figure\"></a>"
        "<div class=\"chart\"><canvas></canvas></div><h2>欠费最多的 10 个项目</h2><ol class=\"top\"></ol></section>"
        "</div>");
    return shell(QStringLiteral("看板"), body, &user, csrf);
}

QString messagePage(const WebUser *user, const QByteArray &csrf, const QString &title, const QString &message)
{
    return shell(title, QStringLiteral("<h1>%1</h1><p class=\"error\" id=\"message\">%2</p><p><a href=\"/\">返回看板</a></p>")
                            .arg(e(title), e(message)),
                 user, csrf);
}

QString reportPage(const WebUser &user, const QByteArray &csrf, const ReportForm &f)
{
    const reports::ReportDescription &r = *f.report;
    QString fields;
    for (const reports::ReportOption &o : r.options) {
        // Comparison options get no field, and the server's runRequest skips them in the same way.
        if (reports::isComparisonOption(o))
            continue;
        // The label is the option's help without its full stops. pattern and title carry the
        // option's form and its text, so the browser refuses a value before sending it. An HTML
        // pattern is anchored, just as the server anchors the same expression.
        fields += QStringLiteral("<label>%1<input name=\"%2\" id=\"opt-%2\" value=\"%3\" pattern=\"%4\" title=\"%5\" "
                                 "inputmode=\"decimal\"></label>")
                      .arg(e(QString(o.help).remove(QStringLiteral("。"))), e(o.name), e(f.values.value(o.name)), e(o.form),
                           e(o.formText));
    }
    // the tree: 全选, then 在管 and 撤管, each with its projects
    QString groups;
    // One pass over the same list for each parent key keeps each group's projects in the order
    // they were given.
    for (const QString &key : {reports::underManagementKey(), reports::withdrawnKey()}) {
        QString items;
        int n = 0;
        for (const reports::ProjectEntry &p : f.projects) {
            // A project whose status maps to neither key appears in no group, but it still counts
            // in the total shown in the summary.
            if (reports::parentKeyForStatus(p.status) != key)
                continue;
            ++n;
            items += QStringLiteral("<label><input type=\"checkbox\" name=\"p\" value=\"%1\"%2> %3</label>")
                         .arg(e(p.code), f.ticked.contains(p.code) ? QStringLiteral(" checked") : QString(), e(p.name));
        }
        // A group with no projects is left out completely, legend included.
        if (n == 0)
            continue;
        groups += QStringLiteral("<fieldset class=\"group\" data-group=\"%1\"><legend><label><input type=\"checkbox\" class=\"all-group\"> %2</label></legend>%3</fieldset>")
                      .arg(key, key == reports::underManagementKey() ? QStringLiteral("在管") : QStringLiteral("撤管"), items);
    }
    // The project list is open only when no run starts on opening. The download links and
    // data-query carry the same query, so a download asks for exactly the run on the page. The arg
    // calls are chained: the first fills %1 to %4, each int call fills the lowest marker still
    // left (%5, then %6), and the last call fills %7 to %10. Every copy of %2 and %9 is replaced.
    const QString body =
        QStringLiteral("<h1>%1</h1>"
                       "<form class=\"params\" id=\"params\" method=\"get\" action=\"/report/%2\">"
                       "<div class=\"fields\">%3</div>"
                       "<details class=\"projects\"%4><summary>管理处（已选 <span id=\"ticked\">%5</span> / %6）</summary>"
                       "<label class=\"all\"><input type=\"checkbox\" id=\"all\"> 全选</label>%7</details>"
                       "<button type=\"submit\" id=\"run\">统计</button></form>"
                       "%8<p id=\"status\" class=\"status\" role=\"status\"></p>"
                       "<div id=\"downloads\" class=\"downloads\" hidden>下载："
                       "<a id=\"dl-xlsx\" href=\"/download/%2.xlsx?%9\">Excel</a>"
                       "<a id=\"dl-csv\" href=\"/download/%2.csv?%9\">CSV</a>"
                       "<a id=\"dl-pdf\" href=\"/download/%2.pdf?%9\">PDF</a></div>"
                       "<div id=\"table\" class=\"table-wrap\" data-report=\"%2\" data-run=\"%10\" data-query=\"%9\"></div>"
                       "<div id=\"detail\" class=\"detail\" hidden></div>"
                       "<div id=\"chart\" class=\"charts\" hidden></div>")
            .arg(e(r.caption), e(r.name), fields, f.run ? QString() : QStringLiteral(" open"))
            .arg(f.ticked.size())
            .arg(f.projects.size())
            .arg(groups,
                 f.error.isEmpty() ? QString() : QStringLiteral("<p class=\"error\" id=\"message\">%1</p>").arg(e(f.error)),
                 e(f.query), f.run ? QStringLiteral("1") : QStringLiteral("0"));
    return shell(r.caption, body, &user, csrf);
}

} // namespace web
