#include "controls/screen_size.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>
#include <filesystem>

#include "platform/ini_file.h"

namespace zim {

QSize PrimaryScreenPhysicalSize() {
    if (qGuiApp) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const double ratio = screen->devicePixelRatio();
            const QSize size(static_cast<int>(std::lround(screen->size().width() * ratio)),
                             static_cast<int>(std::lround(screen->size().height() * ratio)));
            if (size.width() > 1 && size.height() > 1)
                return size;
        }
    }
    return {1920, 1080};
}

void SetScreenSizeOfNewDataFile(IniFile& dataFile) {
    std::error_code ec;
    if (std::filesystem::exists(dataFile.fileName(), ec))
        return;
    const QSize size = PrimaryScreenPhysicalSize();
    dataFile.writeInteger("Standard", "Breite", size.width());
    dataFile.writeInteger("Standard", "Hoehe", size.height());
}

}  // namespace zim
