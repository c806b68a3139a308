// The files and texts the installed client depends on: where the background picture is found, the
// version shown in the About box, the icon drawn for the desktop.
#include "mainwin/AboutDialog.h"
#include "mainwin/MainWindow.h"
#include "mainwin/ProgramIcon.h"

#include <QDir>
#include <QFile>
#include <QApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mainwin;

namespace {

// The version as the top-level CMakeLists.txt sets it, read from the source, not from the generated header.
QString projectVersionInSource()
{
    // OPS_SOURCE_DIR names the source tree. If it is unset, the path is relative, open fails and
    // the version comes back empty, which the test reports.
    QFile f(qEnvironmentVariable("OPS_SOURCE_DIR") + QStringLiteral("/CMakeLists.txt"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Captures the dotted number after VERSION in the first project(...) call. For example,
    // project(Ops VERSION 1.4.2) gives 1.4.2, and text with no match gives an empty string.
    const QRegularExpression re(QStringLiteral(R"(project\s*\(\s*\w+\s+VERSION\s+([0-9.]+))"));
    return re.match(QString::fromUtf8(f.readAll())).captured(1);
}

bool touch(const QString &path)
{
    QFile f(path);
    // Creates the parent folders, then a file holding the two bytes BM. That is enough for the
    // file to exist at the path.
    return QDir().mkpath(QFileInfo(path).absolutePath()) && f.open(QIODevice::WriteOnly) && f.write("BM", 2) == 2;
}

} // namespace

TEST(ProgramFiles, BackgroundPictureBesideTheProgramOrInTheSharedDataFolder)
{
    struct Case {
        const char *what;
        bool beside;
        bool shared;
        bool expectShared;
    };
    // Which of the two places hold the picture, and whether the shared path is expected. The
    // folder beside the program wins when both exist, and it is also the answer when neither
    // exists.
    const Case cases[] = {
        {"build tree: beside the program", true, false, false},
        {"installed: only under share", false, true, true},
        {"both: the program's folder wins", true, true, false},
        {"neither: the program's folder, so loading fails quietly", false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        // A bin folder under a temporary root. The shared copy sits at share/ops-client beside
        // that bin folder, under the same root.
        const QString bin = root.filePath(QStringLiteral("usr/bin"));
        ASSERT_TRUE(QDir().mkpath(bin));
        const QString beside = bin + QStringLiteral("/MDI.BMP");
        const QString shared = root.filePath(QStringLiteral("usr/share/ops-client/MDI.BMP"));
        if (c.beside) {
            ASSERT_TRUE(touch(beside));
        }
        if (c.shared) {
            ASSERT_TRUE(touch(shared));
        }
        // The paths are compared as std::string so that a failure prints both paths readably.
        EXPECT_EQ(MainWindow::locateBackgroundFile(bin).toStdString(), (c.expectShared ? shared : beside).toStdString());
    }
}

TEST(ProgramFiles, AboutBoxShowsTheVersionSetInCMake)
{
    const QString version = projectVersionInSource();
    // An empty result means the source file was not found or had no version. It does not mean a
    // version mismatch.
    ASSERT_FALSE(version.isEmpty()) << "no project(... VERSION ...) in CMakeLists.txt";
    AboutDialog about;
    const auto *label = about.findChild<QLabel *>(QStringLiteral("lblVersion"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("版本 ") + version);
}

TEST(ProgramFiles, AboutBoxTextsFollowOneAnotherWithoutABlankBand)
{
    AboutDialog about;
    about.show();
    QApplication::processEvents();
    QList<QWidget *> column;
    // The labels and the OK button, from top to bottom.
    for (const char *name : {"lblTitle", "lblVersion", "lblDescription", "lblLogFile", "lblDisclaimer", "cmdOK"}) {
        auto *w = about.findChild<QWidget *>(QString::fromUtf8(name));
        ASSERT_NE(w, nullptr) << name;
        column << w;
    }
    // The largest gap allowed is one line height of the version label.
    const int line = column.at(1)->fontMetrics().height();
    for (int i = 1; i < column.size(); ++i) {
        // geometry().bottom() is the last pixel row of a widget, so top minus bottom minus 1 is
        // the number of empty rows between two widgets. Widgets that touch give 0.
        const int blank = column.at(i)->geometry().top() - column.at(i - 1)->geometry().bottom() - 1;
        EXPECT_LE(blank, line) << column.at(i)->objectName().toStdString();
    }
    // The same limit applies below the button, down to the dialog's edge.
    EXPECT_LE(about.height() - column.last()->geometry().bottom() - 1, line);
}

TEST(ProgramFiles, IconIsARoundedSquareInEverySize)
{
    for (int size : {16, 22, 48, 256}) {
        SCOPED_TRACE(size);
        const QImage icon = drawProgramIcon(size);
        ASSERT_EQ(icon.size(), QSize(size, size));
        // rounded corners: at most an antialiased edge shows there
        EXPECT_LT(qAlpha(icon.pixel(0, 0)), 64);
        EXPECT_LT(qAlpha(icon.pixel(size - 1, size - 1)), 64);
        // The sample points scale with the size. At 48 the blue point is (24, 2) and the white
        // wall point is (12, 36).
        EXPECT_EQ(QColor(icon.pixel(size / 2, size / 20)), QColor(34, 96, 164));   // the square above the roof
        EXPECT_EQ(QColor(icon.pixel(size / 4, size * 3 / 4)), QColor(Qt::white)); // a wall of the house
    }
}
