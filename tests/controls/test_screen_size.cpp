// The screen size in physical pixels and the size a new data file is given.

#include "controls/screen_size.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include <memory>

#include "core/gfx/painter.h"
#include "platform/ini_file.h"
#include "support/test_support.h"

namespace zim {
namespace {

class ScreenSizeTest : public test::TempHome {};

TEST_F(ScreenSizeTest, WithoutAScreenFullHd) {
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    EXPECT_EQ(PrimaryScreenPhysicalSize(), QSize(1920, 1080));
}

// A 3840 x 2160 screen scaled by 2 shows the widgets half its pixels; the wallpaper needs all
// of them, and the calendar keeps its place and size as the eye sees it.
TEST_F(ScreenSizeTest, AScaledScreenIsMeasuredInDevicePixelsAndANewDataFileGetsThem) {
    test::ScopedEnvironment environment;
    const std::string config = root() + "screen.json";
    writeFile(
        config,
        R"({"screens": [{"name": "4K", "x": 0, "y": 0, "width": 3840, "height": 2160, "logicalDpi": 96}]})");
    environment.set("QT_QPA_PLATFORM", "offscreen:configfile=" + config);
    environment.set("QT_SCALE_FACTOR", "2");
    int argc = 1;
    char arg0[] = "test_screen_size";
    char* argv[] = {arg0, nullptr};
    auto app = std::make_unique<QGuiApplication>(argc, argv);
    const QSize logical = QGuiApplication::primaryScreen()->size();
    const QSize physical = PrimaryScreenPhysicalSize();
    EXPECT_EQ(logical, QSize(1920, 1080));
    EXPECT_EQ(physical, QSize(3840, 2160));
    EXPECT_EQ(ScreenSize(), physical);  // what the painter and the design dialog paint on

    const std::string fresh = root() + "neu.ini";
    IniFile newFile(fresh);
    SetScreenSizeOfNewDataFile(newFile);
    EXPECT_EQ(newFile.readInteger("Standard", "Breite", 0), physical.width());
    EXPECT_EQ(newFile.readInteger("Standard", "Hoehe", 0), physical.height());
    // 600 x 400 from the lower right corner and cells of 80 x 60 with gaps of 2, all doubled:
    // not 80 x 60 cells in the middle of the screen.
    EXPECT_EQ(newFile.readInteger("Standard", "XOffset", 0), 3840 - 1200);
    EXPECT_EQ(newFile.readInteger("Standard", "YOffset", 0), 2160 - 800);
    EXPECT_EQ(newFile.readInteger("Standard", "TagBreite", 0), 160);
    EXPECT_EQ(newFile.readInteger("Standard", "TagHoehe", 0), 120);
    EXPECT_EQ(newFile.readInteger("Standard", "TagRand", 0), 4);
    EXPECT_FALSE(fileExists(fresh)) << "written by the editor's first save, not before";

    const std::string existing = root() + "alt.ini";
    writeFile(existing, "[Standard]\nModus=0\n");
    IniFile oldFile(existing);
    SetScreenSizeOfNewDataFile(oldFile);
    EXPECT_FALSE(oldFile.valueExists("Standard", "Breite"));
    EXPECT_FALSE(oldFile.valueExists("Standard", "Hoehe"));
    EXPECT_FALSE(oldFile.valueExists("Standard", "TagBreite"));
    app.reset();
}

}  // namespace
}  // namespace zim
