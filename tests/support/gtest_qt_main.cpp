// Test main: a QApplication (offscreen unless told otherwise) around GoogleTest.
#include "ui/Application.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    ui::Application app(argc, argv);
    ui::installFonts();
    // Never read or write the real per-user settings from a test.
    QTemporaryDir settingsDir;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    qunsetenv("XDG_CONFIG_DIRS");   // else it would name the system-wide folder instead of the path below
    QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, settingsDir.filePath(QStringLiteral("system")));
    // nor write the real support log
    qputenv("XDG_STATE_HOME", settingsDir.filePath(QStringLiteral("state")).toUtf8());
    return RUN_ALL_TESTS();
}
