#pragma once
// One section of an INI text, read and written line by line so that every character of a value
// survives (QSettings would split "dbserver,1444" into a list and eat the backslash of
// "dbserver\INSTANCE").
//
// Reading a "key=value" line: the key is matched without regard to case; the value is the text
// after the first '='.
//  - A value that starts with '"' (after blanks) is quoted: it ends at the next unescaped '"';
//    inside, \\ \" \n \r \t and \xH..H (one to four hex digits) are escapes and any other backslash
//    stays as it is. Text after the closing quote is ignored.
//  - Any other value is raw: backslashes, commas and quotes are kept; a ';' at its start or after a
//    blank begins a comment; blanks at both ends are dropped.
// writeValue quotes only what the raw form cannot carry, so hand-written files keep their look.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

namespace db::ini {

// The text of a settings file as Notepad may have saved it: UTF-8 with or without its byte-order
// mark, UTF-16 (either byte order) with its mark, or else, when the bytes are not valid UTF-8, GBK
// (read as GB18030, which contains it). `encoding` receives the name of what was found.
QString decodeSettingsText(const QByteArray &bytes, QString *encoding = nullptr);

// Values of every line of the named section (and of later sections of the same name), keyed by
// lower-case key; a key given twice keeps its last value.
QMap<QString, QString> readSection(const QString &iniText, const QString &section);

// The value of the text after '=' of one line.
QString readValue(const QString &afterEquals);
// The text to write after '=' so that readValue gives `value` back.
QString writeValue(const QString &value);

// `iniText` with the lines of `dropKeys` removed from the named section and `values` written at its
// end (the section is appended when missing). Other sections, comments and keys are kept.
QString replaceInSection(const QString &iniText, const QString &section, const QList<QPair<QString, QString>> &values,
                         const QStringList &dropKeys);

} // namespace db::ini
