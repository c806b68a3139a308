#pragma once
// What ops-client answers on the terminal without opening a window: --help, --version and
// --set-super-user-password. Everything else on the command line is a launching program's hand-off.
#include <optional>

namespace client {

// The exit code when the arguments ask for one of the terminal commands; nothing when the client is
// to start. Needs no display.
std::optional<int> runTerminalCommand(int argc, char **argv);

// The exit code, with a message on the terminal, when there is no display to open a window on (no
// DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM nor -platform): Qt would abort with a message of its own.
std::optional<int> refuseWithoutDisplay(int argc, char **argv);

} // namespace client
