#pragma once
// The few things the programs ask of the operating system beyond Qt: file modes, the terminal and
// the standard descriptors. POSIX calls live in Platform.cpp only; elsewhere they do the nearest
// portable thing, so that a Windows build needs no other file changed.
#include <QByteArray>
#include <QString>

#include <string>

namespace platform {

// Reads at most `max` bytes from the start of a file (a path in the system's own bytes). 0, or the
// system's error number.
int readFileStart(const QByteArray &nativePath, int max, QByteArray *bytes);

// A line of standard input; without echo when standard input is a terminal. A signal that ends the
// program meanwhile (SIGINT, SIGTERM, SIGHUP) gives the terminal its echo back first. False at the end
// of the input.
bool readLineWithoutEcho(std::string *line);
std::string readLineWithoutEcho();

// Standard descriptors closed when the program started are held open on the null device, so that no
// file opened later takes their numbers; a reader that goes away becomes a write error instead of a
// signal. True when standard output was closed.
bool holdStandardDescriptors();

// Writes all of data to standard output and makes sure it reached the file (a full disk shows only
// then). 0, or the system's error number.
int writeStandardOutput(const QByteArray &data);

// While it lives, what a library prints on standard error on its own (in English, beside the
// program's message) goes to the null device.
class QuietStandardError {
public:
    QuietStandardError();
    ~QuietStandardError();
    QuietStandardError(const QuietStandardError &) = delete;
    QuietStandardError &operator=(const QuietStandardError &) = delete;

private:
    int m_saved = -1;
};

} // namespace platform
