#pragma once
// How a widget-free export reports its progress. The report windows pass one that drives their
// progress bar (ReportFrame::exportProgress()); the command-line tool passes none.
namespace reports {

class ExportProgress {
public:
    virtual ~ExportProgress() = default;
    virtual void start(int maximum) = 0;  // before the data rows are written
    virtual void step(int value) = 0;     // once per grid row written
    virtual void finish() = 0;            // after the file has been saved
};

} // namespace reports
