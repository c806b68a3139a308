// The SQL Server path on the wire: statements through the real QODBC, unixODBC and FreeTDS stack to
// the TDS test endpoint on 127.0.0.1. "requests" counts what reached the endpoint per statement
// (each is a network round trip to a real server); the text read shows what a result set of short
// texts costs per row.
#include "TdsDatabase.h"
#include "TdsEndpoint.h"

#include "db/Connection.h"
#include "db/Sql.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void BM_WireUpdate(benchmark::State &state)
{
    tds::Endpoint ep;
    ep.setHandler([](const tds::Request &) { return tds::Answer::written(1); });
    if (!ep.start()) {
        state.SkipWithError("endpoint did not start");
        return;
    }
    db::Connection c;
    c.open(ep.connectionString());
    ep.clearRequests();
    for (auto _ : state)
        benchmark::DoNotOptimize(db::execute(c, QStringLiteral("Update 运营_区域设置 Set 备注 = ? Where ID = ?"), {QStringLiteral("x"), 1}));
    state.counters["requests"] = benchmark::Counter(double(ep.requests().size()) / double(state.iterations()));
    state.SetItemsProcessed(state.iterations());
    c.close();
    ep.stop();
}
BENCHMARK(BM_WireUpdate)->Unit(benchmark::kMicrosecond);

void BM_WireReadShortTexts(benchmark::State &state)
{
    auto server = std::make_shared<tds::Database>();
    for (int i = 0; i < 500; ++i)
        server->exec(QStringLiteral("Insert Into 运营_区域设置 (区域编号, 区域名称, 流水号) Values (?, ?, ?)"),
                     {QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("区域名称%1").arg(i), i});
    tds::Endpoint ep;
    ep.setDatabase(server);
    if (!server->isValid() || !ep.start()) {
        state.SkipWithError("endpoint did not start");
        return;
    }
    db::Connection c;
    c.open(ep.connectionString());
    qint64 rows = 0;
    for (auto _ : state) {
        const db::Query q(c, QStringLiteral("Select 区域编号, 区域名称 From 运营_区域设置"));
        rows += q.size();
    }
    state.SetItemsProcessed(rows);
    c.close();
    ep.stop();
}
BENCHMARK(BM_WireReadShortTexts)->Unit(benchmark::kMillisecond);

} // namespace
