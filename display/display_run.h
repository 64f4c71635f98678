#pragma once
// The display program's run: renders the wallpaper once from the data file, installs it and
// ends. Also the day listing of the command line (--liste).

#include <iosfwd>
#include <string>

#include "zim_version.h"

namespace zim {

struct DisplayRunResult {
    // 0 after a production, 1 after a reported failure.
    int exitCode = 0;
    // What the program's form would carry as its caption.
    std::string caption;
};

// Reads the data file and starts making the wallpaper's canvas with its background picture on
// a second thread, before the program's application object exists; RunDisplay takes both.
// Failures are left for RunDisplay to meet and report.
void PrepareDisplay();

// The whole run: data file, producer, entries file (/Termin= or the data file), key lists,
// production. Failures are reported through the message presenter, never raised.
DisplayRunResult RunDisplay();

// Writes the 28 days of the window, one line per day: date, TAB, holiday, TAB, countdown,
// then per entry TAB, kind letter, ":" and text.
int ListDays(std::ostream& out);

struct WallpaperSize {
    int width = 0;
    int height = 0;
};
// The size of the largest connected monitor in physical pixels, as the desktop's tools report
// it (platform/outputs.h); 1920 x 1080 when none answers. The wallpaper's size without
// "Breite" and "Hoehe" in the data file.
WallpaperSize LargestMonitorSize();

// The product's name with its version.
inline constexpr const char* kProductCaption = "zimWandblatt " ZIM_VERSION;
// The maker's home page, from the program settings ("Kontakt", "Homepage").
std::string HomePage();

}  // namespace zim
