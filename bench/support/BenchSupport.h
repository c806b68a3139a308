#pragma once
// What every benchmark needs: a generated database of a named size (made once and kept), the
// round-trip model, statement counts and peak memory as counters.
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

namespace benchmark { class State; }
namespace ui { class GridData; }
namespace reports { struct CutOff; class ReportFrame; struct ReportDescription; struct ReportInputs; }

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
// The inputs a user would give a report on the day the data was generated: the latest billing month,
// the ledger from January.
reports::ReportInputs inputsFor(const reports::ReportDescription &r);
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
    // Adds "statements" and the text comparisons "collations" and "collations_slow" (per iteration),
    // "peak_MB" and "rtt_ms" to the state's counters.
    void report(benchmark::State &state) const;

private:
    unsigned long long m_startStatements;
    unsigned long long m_startComparisons;
    unsigned long long m_startSortKeyComparisons;
};

// The benchmark loop of showing a report grid as a window does: setGridData plus the first layout
// and paint of the view (offscreen), with the counters.
void measureGridShow(benchmark::State &state, const ui::GridData &grid);

// Processor time of the whole process in ms: on a loaded machine the wall clock measures the
// neighbours as well.
double cpuMs();

// Signs in as a user holding the special-audit right (every project in a report's tree) and answers
// every message silently until the returned object goes.
class SilentSignIn {
public:
    SilentSignIn();
    ~SilentSignIn();
    SilentSignIn(const SilentSignIn &) = delete;
    SilentSignIn &operator=(const SilentSignIn &) = delete;

private:
    struct Impl;
    Impl *m_impl;
};

// The window's whole run of 统计 on every project of its tree, as a user starts it (its checks, the
// wait panel, the figures, the grid filled and the window painted once more, offscreen), against
// `engineRun`, the engine's computation of the same figures alone (best of three, same process, just
// before). Counters: "engine_ms"/"engine_cpu_ms", "window_cpu_ms", "ratio" (wall clock) and
// "cpu_ratio" (processor time), "rows" of the window's grid, and those of Counters; the processor
// time split at the end of the click's handler: "run_cpu_ratio" (the click until the grid holds the
// figures, against the engine) and "paint_cpu_ms" (painting the window afterwards).
void measureWindowRun(benchmark::State &state, reports::ReportFrame &window, const std::function<void()> &engineRun);

} // namespace bench
