/*
 * Measures the primary screen and, for a data file not yet on disk, writes the screen size, the
 * calendar's offsets and its cell sizes into section "Standard", scaled so a HiDPI screen shows
 * the calendar as large as an unscaled one does.
 */
#include "controls/screen_size.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/design.h"
#include "core/gfx/painter.h"
#include "platform/ini_file.h"

namespace zim {

namespace {

double PrimaryScreenScale() {
    // Without a QGuiApplication no screen can be asked, so the scale is 1; ratios below 1 are
    // raised to 1.
    if (qGuiApp) {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            return std::max(1.0, screen->devicePixelRatio());
    }
    return 1.0;
}

}  // namespace

QSize PrimaryScreenPhysicalSize() {
    return ScreenSize();
}

void SetScreenSizeOfNewDataFile(IniFile& dataFile) {
    std::error_code ec;
    // An error while checking makes exists return false, so the file is then treated as new and
    // gets these values.
    if (std::filesystem::exists(dataFile.fileName(), ec))
        return;
    namespace k = design_key;
    const QSize size = PrimaryScreenPhysicalSize();
    const double scale = PrimaryScreenScale();
    const auto scaled = [scale](std::string_view key) {
        return static_cast<int>(std::lround(EditorDefaultInt(key) * scale));
    };
    const TDesignEnv env{size.width(), size.height(), {}};
    // The calendar keeps its place in the lower right corner and its size as the eye sees it:
    // the distances from the corner and the cells grow with the screen's scale.
    const int fromRight = size.width() - EditorDefaultInt(k::XOffset, env);
    const int fromBottom = size.height() - EditorDefaultInt(k::YOffset, env);
    dataFile.writeInteger("Standard", k::Breite, size.width());
    dataFile.writeInteger("Standard", k::Hoehe, size.height());
    dataFile.writeInteger("Standard", k::XOffset,
                          size.width() - static_cast<int>(std::lround(fromRight * scale)));
    dataFile.writeInteger("Standard", k::YOffset,
                          size.height() - static_cast<int>(std::lround(fromBottom * scale)));
    dataFile.writeInteger("Standard", k::TagBreite, scaled(k::TagBreite));
    dataFile.writeInteger("Standard", k::TagHoehe, scaled(k::TagHoehe));
    dataFile.writeInteger("Standard", k::TagRand, scaled(k::TagRand));
}

}  // namespace zim
