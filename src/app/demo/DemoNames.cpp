/*
 * Builds repeatable names from fixed word lists: people from a surname and a given name, companies
 * from a city, a core and a trade, units and street addresses by project kind, and project names
 * by index. Each function takes its draws from the caller's Rng in a fixed order, so the same
 * stream always gives the same text. projectName draws nothing and depends on n alone.
 */
#include "demo/DemoNames.h"

#include <QStringList>

namespace demo {

namespace {
// Each list is split once, on the first call, and reused after that.
const QStringList &surnames()
{
    static const QStringList s = QStringLiteral(
        "王 李 张 刘 陈 杨 黄 赵 吴 周 徐 孙 马 朱 胡 郭 何 高 林 罗 郑 梁 谢 宋 唐 许 韩 冯 邓 曹 彭 曾 肖 田 董 袁 潘 "
        "于 蒋 蔡 余 杜 叶 程 苏 魏 吕 丁 任 沈 姚 卢 姜 崔 钟 谭 陆 汪 范 金 石 廖 贾 夏 韦 付 方 白 邹 孟 熊 秦 邱 江 "
        "尹 薛 段 雷 侯 龙 史 陶 黎 贺 顾 毛 郝 龚 邵 万 钱 严 覃 武 戴 莫 孔 向 汤")
                                     .split(QLatin1Char(' '));
    return s;
}

const QStringList &givenNames()
{
    static const QStringList s = QStringLiteral(
        "伟 芳 娜 敏 静 丽 强 磊 军 洋 勇 艳 杰 娟 涛 明 超 秀英 霞 平 刚 桂英 建华 建国 志强 海燕 晓东 文博 子涵 浩然 "
        "雨婷 思远 嘉怡 俊杰 国庆 玉兰 红梅 立新 春生 晓燕 宏伟 丹丹 鹏飞 雪梅 振华 佳琪 一鸣 欣怡 宇轩 梦瑶")
                                     .split(QLatin1Char(' '));
    return s;
}
} // namespace

QString personName(Rng &rng)
{
    // one draw after the other: the operands of + have no fixed order of evaluation
    const QString surname = rng.pick(surnames());
    return surname + rng.pick(givenNames());
}

// Three picks are made, always in the same order. A trade ending in "事务所", such as "律师事务所", gets
// no "有限公司" after it.
QString companyName(Rng &rng)
{
    static const QStringList cities = QStringLiteral("上海 杭州 苏州 宁波 南京 无锡 嘉兴 绍兴").split(QLatin1Char(' '));
    static const QStringList cores = QStringLiteral(
        "明德 华信 鼎盛 恒通 嘉禾 瑞丰 博远 星辰 同创 汇通 广源 中和 启航 盛世 长青 新锐 德馨 睿智 东方 远景 "
        "天成 永安 金石 百川 远见 和润 安泰 卓越 宏达 信达")
                                        .split(QLatin1Char(' '));
    static const QStringList trades = QStringLiteral(
        "贸易 科技 餐饮管理 文化传媒 企业管理咨询 医药 电子 教育科技 物流 建筑设计 信息技术 商贸 健身 广告 律师事务所")
                                         .split(QLatin1Char(' '));
    const QString city = rng.pick(cities);
    const QString core = rng.pick(cores);
    const QString trade = rng.pick(trades);
    const QString tail = trade.endsWith(QStringLiteral("事务所")) ? QString() : QStringLiteral("有限公司");
    return city + core + trade + tail;
}

// There are 40 prefixes and 12 suffixes, so there are 480 combinations after the ten fixed names.
// Index n = 10 is the first combined name, with k = 0.
ProjectName projectName(int n)
{
    static const ProjectName fixed[] = {
        {QStringLiteral("青岚湾花园"), ProjectKind::Residential}, {QStringLiteral("翠湖天地"), ProjectKind::Residential},
        {QStringLiteral("金融中心大厦"), ProjectKind::Office},     {QStringLiteral("滨江科技园"), ProjectKind::Park},
        {QStringLiteral("锦绣华庭"), ProjectKind::Residential},   {QStringLiteral("西湖商业广场"), ProjectKind::Commercial},
        {QStringLiteral("云栖产业园"), ProjectKind::Park},         {QStringLiteral("南山公寓"), ProjectKind::Apartment},
        {QStringLiteral("东湖名苑"), ProjectKind::Residential},   {QStringLiteral("紫荆国际中心"), ProjectKind::Office},
    };
    constexpr int fixedCount = int(sizeof fixed / sizeof fixed[0]);
    if (n < fixedCount)
        return fixed[n];

    static const QStringList prefixes = QStringLiteral(
        "金桂 银杏 星河 海棠 君悦 华府 御景 天悦 香樟 枫林 月湖 龙湾 凤凰 玉兰 未来 阳光 梧桐 春江 秋水 蓝湾 白鹭 "
        "清泉 朝阳 文澜 明珠 长安 宝龙 荣华 碧水 锦江 望江 听涛 观澜 雅居 翡翠 世纪 新城 湖畔 松园 竹溪")
                                           .split(QLatin1Char(' '));
    static const struct { const char *suffix; ProjectKind kind; } suffixes[] = {
        {"花园", ProjectKind::Residential}, {"大厦", ProjectKind::Office},       {"广场", ProjectKind::Commercial},
        {"产业园", ProjectKind::Park},      {"公寓", ProjectKind::Apartment},    {"名苑", ProjectKind::Residential},
        {"国际中心", ProjectKind::Office},  {"科技园", ProjectKind::Park},       {"家园", ProjectKind::Residential},
        {"雅苑", ProjectKind::Residential}, {"商业街", ProjectKind::Commercial}, {"华庭", ProjectKind::Residential},
    };
    constexpr int suffixCount = int(sizeof suffixes / sizeof suffixes[0]);
    const int k = n - fixedCount;
    const int combos = int(prefixes.size()) * suffixCount;
    // Walk the prefixes first so that neighbouring projects differ in kind; past all
    // combinations a phase number keeps the names apart.
    const int c = k % combos;
    // The suffix cycles with c and carries the project kind, so neighbouring projects alternate
    // through the kinds.
    const auto &s = suffixes[c % suffixCount];
    // For c = 12q + r, the prefix index is (13q + r) mod 40. Because 13 and 40 share no factor,
    // each suffix meets all 40 prefixes once, and the 480 combinations never repeat. Examples: c =
    // 0 gives "金桂花园", c = 1 gives "银杏大厦", and c = 12 uses prefix 13 with "花园".
    QString name = prefixes.at((c / suffixCount + c) % prefixes.size()) + QString::fromUtf8(s.suffix);
    if (k >= combos)
        name += QStringLiteral("%1期").arg(k / combos + 1);
    return {name, s.kind};
}

QString unitLocation(Rng &rng, ProjectKind kind)
{
    switch (kind) {
    case ProjectKind::Residential:
    case ProjectKind::Apartment:
        // The room is zero-padded to two digits after the floor. Building 3, floor 12, room 3
        // gives "3栋1203室".
        return QStringLiteral("%1栋%2%3室").arg(rng.range(1, 28)).arg(rng.range(1, 32)).arg(rng.range(1, 4), 2, 10, QLatin1Char('0'));
    case ProjectKind::Office:
        // 'A' plus a draw from 0 to 2 picks tower A, B or C.
        return QStringLiteral("%1座%2%3").arg(QChar(u'A' + rng.range(0, 2))).arg(rng.range(3, 45)).arg(rng.range(1, 12), 2, 10, QLatin1Char('0'));
    case ProjectKind::Commercial:
        return QStringLiteral("商铺%1-%2").arg(rng.range(1, 4)).arg(rng.range(1, 60));
    case ProjectKind::Park:
        return QStringLiteral("%1号楼%2层").arg(rng.range(1, 16)).arg(rng.range(1, 8));
    }
    // No case above falls through; this line is reached only by a value outside the listed kinds,
    // which gets an empty location.
    return QString();
}

QString streetAddress(Rng &rng)
{
    static const QStringList cities = QStringLiteral("杭州市西湖区 杭州市滨江区 上海市浦东新区 苏州市工业园区 宁波市鄞州区")
                                          .split(QLatin1Char(' '));
    static const QStringList roads = QStringLiteral("文三路 江南大道 世纪大道 星湖街 天童北路 学院路 滨盛路 金鸡湖大道 钱江路 莫干山路")
                                         .split(QLatin1Char(' '));
    const QString city = rng.pick(cities);
    const QString road = rng.pick(roads);
    // The house number is a draw from 1 to 999, followed by "号".
    return city + road + QString::number(rng.range(1, 999)) + QStringLiteral("号");
}

} // namespace demo
