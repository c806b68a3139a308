#pragma once
// What every benchmark needs: a generated database of a named size (made once and kept), the
// round-trip model, statement counts and peak memory as counters.
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>

namespace benchmark { class State; }
namespace ui { class GridData; }
namespace reports { struct CutOff; }

namespace bench {

// Path of the generated database of a size ("small", "medium", "large", "xlarge"), created on first use under
// $OPS_BENCH_DATA (default: <build>/bench-data) and reused afterwards.
QString databaseFor(const QString &size);
// Makes it MainConnection.
void openDatabase(const QString &size);

// Every project code, as a user holding the special-audit right sees them in a report's tree.
QStringList allProjects();
// The last billing month of the data: the cut-off a user would pick on the day it was generated.
reports::CutOff latestCutOff();
// Wall-clock milliseconds since a point of the steady clock.
double msSince(std::chrono::steady_clock::time_point start);

// Sizes to run: $OPS_BENCH_SIZES (comma-separated), default "small,medium,large".
QStringList sizes();

// The codes in slices of at most `size`: a reference statement binds a slice at a time, as SQL Server
// takes at most 2,100 bound values in one statement.
QList<QStringList> slices(const QStringList &codes, int size);

// Added delay per statement from $OPS_BENCH_RTT_MS (e.g. 0.5), applied to the database layer.
double roundTripMs();

// Peak resident memory since the last reset, in MB (Linux: VmHWM, reset through clear_refs).
void resetPeakMemory();
double peakMemoryMb();

// Starts counting statements and peak memory for one measured iteration set.
class Counters {
public:
    Counters();
    // Adds "statements" (per iteration), "peak_MB" and "rtt_ms" to the state's counters.
    void report(benchmark::State &state) const;

private:
    unsigned long long m_startStatements;
};

// The benchmark loop of showing a report grid as a window does: setGridData plus the first layout
// and paint of the view (offscreen), with the counters.
void measureGridShow(benchmark::State &state, const ui::GridData &grid);

} // namespace bench
