#pragma once
// Hooks that let a test see the login window end the program or open the main window.
#include "login/LoginWindow.h"
#include "login/ProgramEnd.h"

namespace testing_support {

struct LoginHooks {
    int ends = 0;
    int opens = 0;
    LoginHooks()
    {
        login::setEndProgramHook([this](int) { ++ends; });
        login::setMainWindowOpener([this] { ++opens; });
    }
    ~LoginHooks()
    {
        login::setEndProgramHook(nullptr);
        login::setMainWindowOpener(nullptr);
    }
};

} // namespace testing_support
