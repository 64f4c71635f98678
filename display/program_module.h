#pragma once
// The display program in two files: its start (launcher.cpp, the executable, which loads no Qt)
// and the program itself, a module the start loads (main.cpp). Both come from one build.

namespace zim {
class EarlyCanvas;
}  // namespace zim

// The file name of the module, and the name of its entry.
#define ZIM_DISPLAY_MODULE_FILE "zimWandblatt_Anzeigen.so"
#define ZIM_DISPLAY_MODULE_ENTRY "zimWandblattAnzeigenMain"

// The program's main: the command line and the canvas the start began, which the program owns
// (null when none was begun).
extern "C" int zimWandblattAnzeigenMain(int argc, char** argv, zim::EarlyCanvas* early);
using DisplayModuleEntry = int (*)(int, char**, zim::EarlyCanvas*);
