#include "login/ProgramEnd.h"

#include <QCoreApplication>

namespace login {

namespace {
EndProgramHook g_hook;
}

void endProgram(int exitCode)
{
    if (g_hook) {
        g_hook(exitCode);
        return;
    }
    // leaves nested loops too (a modal login in switch mode)
    QCoreApplication::exit(exitCode);
}

EndProgramHook setEndProgramHook(EndProgramHook hook)
{
    EndProgramHook old = std::move(g_hook);
    g_hook = std::move(hook);
    return old;
}

} // namespace login
