#pragma once
// The command line with which a launching program of the suite hands over a completed login:
// fields separated by "【】"; field 1 the ten login texts separated by "{}", field 2 a connection
// string, field 3 present but unused.
#include "login/LoginState.h"

namespace login {

struct LaunchHandoff {
    LoginState state;           // the values as given, untrimmed
    QString connectionString;   // empty: build it from the settings
    QString thirdField;
};

struct HandoffParse {
    bool valid = false;
    QString error;              // why the text is no hand-off (for the user)
    LaunchHandoff handoff;
};

HandoffParse parseLaunchHandoff(const QString &commandLine);

} // namespace login
