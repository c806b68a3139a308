#include "reports/list/ProjectListEngine.h"

#include "db/Sql.h"
#include "db/ServerCollation.h"
#include "db/Values.h"
#include "operations/ContractValidity.h"

#include <QHash>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_set>

namespace reports {

namespace {

const char *const kHeadersBefore =
    "<序  |<项目名称    |<项目分类    |<项目经理    |";
const char *const kMasterContract = "<大合同名称    |";
const char *const kHeadersAfter =
    "<合同开始日期  |<合同截止日期  |<合同有效期  |<服务性质    |<项目地址    |<业主方性质  |<业主方名称  |<所属区域  "
    "|<园区性质  |>建筑面积    |>可租面积    |>已租面积    |>空置面积    |>酬金(合同金额)  |>物业费单价  |>客户数量  "
    "|>利润/结余    |";

// The name part of a stored "code name" entry: the second blank-separated element. A text without
// a blank is shown whole.
QString entryName(const QString &stored)
{
    const int first = stored.indexOf(QLatin1Char(' '));
    if (first < 0)
        return stored;
    const int second = stored.indexOf(QLatin1Char(' '), first + 1);
    return stored.mid(first + 1, second < 0 ? -1 : second - first - 1);
}

QString dateText(const QDate &d);

QString dateText(const QVariant &v)
{
    return dateText(db::toDate(v));
}

QString dateText(const QDate &d)
{
    if (!d.isValid())
        return QString();
    int y = 0, m = 0, day = 0;
    d.getDate(&y, &m, &day);
    if (y < 1000 || y > 9999) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, day);
        return QString::fromLatin1(buf);
    }
    // the common case written digit by digit: this runs for two cells of every row
    const QChar text[10] = {QChar(u'0' + y / 1000),      QChar(u'0' + y / 100 % 10), QChar(u'0' + y / 10 % 10),
                            QChar(u'0' + y % 10),        QChar(u'-'),                QChar(u'0' + m / 10),
                            QChar(u'0' + m % 10),        QChar(u'-'),                QChar(u'0' + day / 10),
                            QChar(u'0' + day % 10)};
    return QString(text, 10);
}

WrittenNumber numberCell(const QVariant &v, int decimals)
{
    return v.isNull() ? WrittenNumber() : writtenNumber(v.toDouble(), decimals);
}

// db::placeholders written straight into the text: a list of every project binds hundreds of codes.
QString placeholders(int count)
{
    if (count <= 0)
        return db::placeholders(count);
    QString s(qsizetype(count) * 3 - 2, Qt::Uninitialized);
    QChar *p = s.data();
    for (int i = 0; i < count; ++i) {
        if (i) {
            *p++ = QLatin1Char(',');
            *p++ = QLatin1Char(' ');
        }
        *p++ = QLatin1Char('?');
    }
    return s;
}

// Codes hashed eight bytes at a time: Qt's string hash costs more than the look-up it serves.
struct CodeHash {
    size_t operator()(const QString &s) const noexcept
    {
        const char *p = reinterpret_cast<const char *>(s.constData());
        size_t n = size_t(s.size()) * sizeof(QChar);
        quint64 h = 0x9e3779b97f4a7c15ull ^ n;
        for (; n > 0; p += 8, n = n > 8 ? n - 8 : 0) {
            quint64 v = 0;
            std::memcpy(&v, p, n < 8 ? n : 8);
            h = (h ^ v) * 0xff51afd7ed558ccdull;
            h ^= h >> 32;
        }
        return size_t(h);
    }
};
using CodeSet = std::unordered_set<QString, CodeHash>;

// Summed columns and how their totals are written.
struct SumColumn {
    int col;
    QString (*format)(double);
};
QString format0(double v) { return QString::number(v, 'f', 0); }
const SumColumn kSums[] = {{ListCol::BuildingArea, db::format4}, {ListCol::LettableArea, db::format4},
                           {ListCol::LetArea, db::format4},      {ListCol::VacantArea, db::format4},
                           {ListCol::Amount, db::format2},       {ListCol::Customers, format0},
                           {ListCol::Profit, db::format2}};

} // namespace

WrittenNumber writtenNumber(double v, int decimals)
{
    // Exact decimal digits as Qt writes them, except where the value lies exactly halfway between
    // two results (v * 2^(decimals + 1) an odd whole number): Qt rounds those away from zero,
    // to_chars to even, so they go through db's own formatting, as do values too large to be sure of.
    const double scaled = std::ldexp(v, decimals + 1);
    const bool halfway = std::trunc(scaled) == scaled && std::fmod(scaled, 2.0) != 0.0;
    char buf[40];
    std::to_chars_result written{};
    if (std::isfinite(v) && std::fabs(v) < 1e15 && !halfway)
        written = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    if (written.ptr == nullptr || written.ec != std::errc()) {
        WrittenNumber n;
        n.text = decimals == 2 ? db::format2(v) : db::format4(v);
        n.value = db::cellNumber(n.text);
        return n;
    }
    const char *begin = buf;
    const char *end = written.ptr;
    // a negative value that rounds to zero is written without its sign
    if (*begin == '-' && std::all_of(begin + 1, end, [](char c) { return c == '0' || c == '.'; }))
        ++begin;
    WrittenNumber n;
    n.text = QString::fromLatin1(begin, end - begin);
    std::from_chars(begin, end, n.value);
    return n;
}

QString projectListLoadLayout()
{
    return QString::fromUtf8(kHeadersBefore) + QString::fromUtf8(kHeadersAfter);
}

QString projectListRunLayout()
{
    return QString::fromUtf8(kHeadersBefore) + QString::fromUtf8(kMasterContract) + QString::fromUtf8(kHeadersAfter);
}

ProjectListEngine::ProjectListEngine(TextWidth width)
    : m_width(std::move(width)), m_runHeader(gridFromLayout(projectListRunLayout(), m_width))
{
}

ui::GridData ProjectListEngine::loadGrid() const
{
    return gridFromLayout(projectListLoadLayout(), m_width);
}

ui::GridData ProjectListEngine::run(db::Connection &c, const QStringList &projectCodes, const QDate &today) const
{
    ui::GridData g = m_runHeader;
    // A list longer than one statement may bind is matched in slices, and the rows then come from
    // the whole table in the database's own order, kept when their code was matched: the same rows
    // in the same order as the single statement gives.
    // A code is matched as the database's In would: equal under the server's comparison, which is
    // equality of the comparison keys; a missing code matches nothing. The codes come from the
    // database, so most match as they are; the keys are made on the first code that does not.
    const bool sliced = db::inListSlices(projectCodes).size() > 1;
    CodeSet given, wantedKeys;
    if (sliced)
        given.insert(projectCodes.begin(), projectCodes.end());
    const auto wanted = [&](const QString &code) {
        if (given.count(code))
            return true;
        if (wantedKeys.empty())
            for (const QString &c : projectCodes)
                wantedKeys.insert(db::serverTextKey(c));
        return wantedKeys.count(db::serverTextKey(code)) > 0;
    };
    const QString sql = QStringLiteral("Select 运营_项目信息表.*, 设置管理处.GYD_Name , 设置管理处.GYD_DH") +
                        QStringLiteral(" From 运营_项目信息表") +
                        QStringLiteral(" Right Join 设置管理处 On 管理处代号 = GYD_DH") +
                        (sliced ? QStringLiteral(" Where 管理处分类 Is Not Null")
                                : QStringLiteral(" Where GYD_DH In (") + placeholders(int(projectCodes.size())) +
                                      QStringLiteral(")") + QStringLiteral(" And 管理处分类 Is Not Null")) +
                        QStringLiteral(" Order By 管理处分类, LEN(GYD_DH), GYD_DH ");
    db::Query q(c, sql, sliced ? QVariantList() : db::toVariantList(projectCodes));

    double sums[std::size(kSums)] = {};
    // each column found by its name once (kept per name literal), not once a cell
    QHash<const char *, int> columns;
    const auto at = [&](const char *name) {
        auto it = columns.find(name);
        if (it == columns.end()) {
            const int i = q.indexOf(QString::fromUtf8(name));
            if (i < 0)
                q.value(QString::fromUtf8(name));   // refused with the column's name, as a look-up by name is
            it = columns.insert(name, i);
        }
        return *it;
    };
    // the values read in place, in step with the cursor
    const QVector<QVariantList> &rows = q.rows();
    for (int index = 0; q.next(); ++index) {
        const QVariantList &row = rows.at(index);
        const auto text = [&](const char *name) {
            const QVariant &v = row.at(at(name));
            if (v.isNull())
                return QString();
            // a stored text is taken as it is, without the variant's conversion machinery
            if (v.metaType() == QMetaType::fromType<QString>())
                return *static_cast<const QString *>(v.constData());
            return v.toString();
        };
        if (sliced) {
            const QVariant &code = row.at(at("GYD_DH"));
            if (code.isNull() || !wanted(code.toString()))
                continue;
        }
        const int r = g.addRow();
        auto set = [&](int col, QString text) { g.setText(r, col, std::move(text)); };
        set(ListCol::Serial, QString::number(r));
        set(ListCol::Name, text("管理处名称") + QLatin1Char('(') + text("运营状态") + QLatin1Char(')'));
        set(ListCol::Category, entryName(text("管理处分类")));
        set(ListCol::Manager, text("项目经理"));
        set(ListCol::MasterContract, text("大合同名称"));
        set(ListCol::Start, dateText(row.at(at("合同开始日期"))));
        const QDate end = db::toDate(row.at(at("合同截止日期")));
        set(ListCol::End, dateText(end));
        if (end.isValid()) {
            const operations::Validity v = operations::ContractValidity(end, today);
            set(ListCol::Validity, v.text);
            g.setBackColor(r, ListCol::Validity, v.color);
        }
        set(ListCol::Service, entryName(text("服务性质")));
        set(ListCol::Address, text("项目地址"));
        set(ListCol::OwnerKind, entryName(text("业主性质")));
        set(ListCol::Owner, text("业主姓名"));
        set(ListCol::Region, entryName(text("所属区域")));
        set(ListCol::Park, entryName(text("园区性质")));
        // totals add the figures as written (what the cells read back as), in the order of kSums
        WrittenNumber figures[] = {numberCell(row.at(at("建筑面积")), 4), numberCell(row.at(at("可租面积")), 4),
                                   numberCell(row.at(at("已租面积")), 4), numberCell(row.at(at("空置面积")), 4),
                                   numberCell(row.at(at("合同金额")), 2)};
        for (size_t i = 0; i < std::size(figures); ++i) {
            set(kSums[i].col, std::move(figures[i].text));
            sums[i] += figures[i].value;
        }
        set(ListCol::UnitPrice, text("物业费单价字符"));
        set(ListCol::Customers, text("客户数量"));
        sums[5] += db::cellNumber(g.text(r, ListCol::Customers));
        WrittenNumber profit = numberCell(row.at(at("利润结余")), 2);
        set(ListCol::Profit, std::move(profit.text));
        sums[6] += profit.value;
        growColumnsToFit(g, r, m_width, r > g.fixedRows() ? r - 1 : -1);
    }

    const int t = g.addRow();
    g.setText(t, ListCol::Name, QStringLiteral("合计"));
    for (size_t i = 0; i < std::size(kSums); ++i)
        if (sums[i] != 0)
            g.setText(t, kSums[i].col, kSums[i].format(sums[i]));
    growColumnsToFit(g, t, m_width);
    return g;
}

} // namespace reports
