#pragma once
// Registers every window of the program under the caption of the menu item that opens it.
void registerClientWindows();
