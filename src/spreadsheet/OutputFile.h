#pragma once
// An output file written whole or not at all: the content goes to a new file beside the target and
// takes the target's place only when it is complete.
//
// The rules are the same for every kind of file the program writes (workbook, PDF, CSV):
// - a new file gets the mode the umask gives; a file that is replaced keeps its mode;
// - a target that is a symbolic link is replaced by the file, never followed (in a shared folder,
//   another user's link must not make us overwrite what it points to);
// - a target that exists and is write-protected (no write permission for anyone, or none for us) is
//   refused, not replaced;
// - the temporary file is removed when the write fails, and on SIGTERM, SIGINT and SIGHUP once
//   removePendingFilesOnSignals() has been called.
// Paths may carry bytes that are not UTF-8 (ui/LocalPath.h).
#include <QString>

#include <functional>

class QIODevice;

namespace output {

// A failure with the system's reason (or ours), without the file name: callers name the file.
struct FileError {
    QString reason;
};

class PendingFile {
public:
    // Checks the target and creates the temporary file (prefix + six characters + suffix) in the
    // target's folder. Throws FileError.
    PendingFile(const QString &target, const QString &prefix, const QString &suffix = QString());
    ~PendingFile();   // removes the temporary file unless committed
    PendingFile(const PendingFile &) = delete;
    PendingFile &operator=(const PendingFile &) = delete;

    QString path() const { return m_temp; }   // the temporary file
    QString target() const { return m_target; }
    // The temporary file's descriptor, open for writing (owned by this object until commit()).
    int descriptor() const { return m_fd; }
    // Writes all of data at the descriptor's position; throws FileError with the system's reason.
    void write(const QByteArray &data);
    // Flushes the file to the disk, closes it and renames it over the target. Throws FileError.
    void commit();

private:
    QString m_target, m_temp;
    int m_fd = -1;
    int m_slot = -1;
    bool m_committed = false;
};

// A file that could not be written: the absolute target and the system's reason (or ours).
struct OutputFailure {
    QString target;
    QString reason;
    // "无法写入文件：<absolute path>（<reason>）"
    QString message() const;
};

// The one door every output file goes through, whatever its format and whoever writes it: checks the
// target, creates the temporary file beside it, hands it to `write` (as an open device and by its path,
// for libraries that open files themselves), and renames it over the target when `write` returns.
// `write` reports its own failure by throwing FileError (or anything else, which passes through; the
// temporary file is removed either way). Returns the absolute target; throws OutputFailure.
using OutputWriter = std::function<void(QIODevice &device, const QString &temporaryPath)>;
QString writeOutputFile(const QString &target, const OutputWriter &write);
// The same for bytes already made.
QString writeOutputFile(const QString &target, const QByteArray &content);

// From now on SIGTERM, SIGINT and SIGHUP remove the temporary files of unfinished writes, then end
// the process as the signal would have.
void removePendingFilesOnSignals();

// The same signals also remove this folder, when it is empty (an empty text forgets it).
void removeFolderOnSignals(const QString &folder);

// The system's text for an errno value.
QString systemReason(int errnum);

// The absolute form of a path (made from the current folder), for messages.
QString absolutePath(const QString &path);

} // namespace output
