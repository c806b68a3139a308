#pragma once
// Ending the program (Cancel at login, a failed connection, 退出, a confirmed close). Tests put a hook in
// place so that they can see the end without losing the test process.
#include <functional>

namespace login {

using EndProgramHook = std::function<void(int exitCode)>;

void endProgram(int exitCode = 0);
// Replaces the hook (an empty hook restores the default, which leaves every event loop); returns the old one.
EndProgramHook setEndProgramHook(EndProgramHook hook);

} // namespace login
