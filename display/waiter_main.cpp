// zimWandblatt_Bleiben: the resident waiter of the display program (display/resident.h). The
// display program's --bleiben replaces itself by it; it loads no Qt, so that it holds little
// memory through the day it waits.

#include <cstdio>
#include <string>
#include <vector>

#include "display/resident.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(
            "Aufruf: zimWandblatt_Bleiben ANZEIGEPROGRAMM [Schalter]\n"
            "Gestartet von zimWandblatt_Anzeigen --bleiben.\n",
            stderr);
        return 2;
    }
    return zim::RunWaiter(argv[1], std::vector<std::string>(argv + 2, argv + argc));
}
