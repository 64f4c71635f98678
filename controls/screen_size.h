#pragma once
// The screen in physical pixels, which the wallpaper is measured in: a scaled (HiDPI) screen
// reports a smaller logical size to the widgets.

#include <QSize>

namespace zim {

class IniFile;

// The primary screen's size in device pixels; 1920 x 1080 without a screen.
QSize PrimaryScreenPhysicalSize();

// For a data file that does not exist yet: "Breite" and "Hoehe" of section "Standard" become
// the primary screen's physical size, and the calendar's place ("XOffset", "YOffset") and cells
// ("TagBreite", "TagHoehe", "TagRand") grow with the screen's scale, so that a scaled screen
// shows the calendar as an unscaled one does (in memory; the editor's first save writes them).
// An existing file is left as it is.
void SetScreenSizeOfNewDataFile(IniFile& dataFile);

}  // namespace zim
