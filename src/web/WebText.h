#pragma once
// Texts into HTML and JSON: every value from the database goes through here.
#include <QByteArray>
#include <QString>

namespace web {

// & < > " ' as character references: safe in element text and in quoted attribute values.
QString htmlEscape(const QString &text);
// A value for a URL's query (UTF-8, percent-encoded).
QString queryEscape(const QString &text);

} // namespace web
