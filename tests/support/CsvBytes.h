#pragma once
// The bytes of a CSV file the program wrote, as a spreadsheet program reads them: one UTF-8
// byte-order mark, the header line right after it, every line ended by CRLF.
#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

namespace testing_support {

inline void expectCsvBytes(const QByteArray &bytes, const QString &header)
{
    const QByteArray bom("\xEF\xBB\xBF");
    const std::string start = bytes.left(9).toHex(' ').toStdString();
    EXPECT_TRUE(bytes.startsWith(bom)) << start;
    EXPECT_EQ(bytes.count(bom), 1) << start;
    EXPECT_TRUE(bytes.mid(bom.size()).startsWith(header.toUtf8())) << start;
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    EXPECT_EQ(bytes.count("\r\n"), bytes.count('\n')) << "a line ended by LF alone";
}

} // namespace testing_support
