// The screen size in physical pixels and the size a new data file is given.

#include "controls/screen_size.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include <memory>

#include "platform/ini_file.h"
#include "support/test_support.h"

namespace zim {
namespace {

class ScreenSizeTest : public test::TempHome {};

TEST_F(ScreenSizeTest, WithoutAScreenFullHd) {
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    EXPECT_EQ(PrimaryScreenPhysicalSize(), QSize(1920, 1080));
}

// A screen scaled by 2 shows the widgets half its pixels; the wallpaper needs all of them.
TEST_F(ScreenSizeTest, AScaledScreenIsMeasuredInDevicePixelsAndANewDataFileGetsThem) {
    test::ScopedEnvironment environment;
    environment.set("QT_QPA_PLATFORM", "offscreen");
    environment.set("QT_SCALE_FACTOR", "2");
    int argc = 1;
    char arg0[] = "test_screen_size";
    char* argv[] = {arg0, nullptr};
    auto app = std::make_unique<QGuiApplication>(argc, argv);
    const QSize logical = QGuiApplication::primaryScreen()->size();
    const QSize physical = PrimaryScreenPhysicalSize();
    EXPECT_EQ(physical, logical * 2);

    const std::string fresh = root() + "neu.ini";
    IniFile newFile(fresh);
    SetScreenSizeOfNewDataFile(newFile);
    EXPECT_EQ(newFile.readInteger("Standard", "Breite", 0), physical.width());
    EXPECT_EQ(newFile.readInteger("Standard", "Hoehe", 0), physical.height());
    EXPECT_FALSE(fileExists(fresh)) << "written by the editor's first save, not before";

    const std::string existing = root() + "alt.ini";
    writeFile(existing, "[Standard]\nModus=0\n");
    IniFile oldFile(existing);
    SetScreenSizeOfNewDataFile(oldFile);
    EXPECT_FALSE(oldFile.valueExists("Standard", "Breite"));
    EXPECT_FALSE(oldFile.valueExists("Standard", "Hoehe"));
    app.reset();
}

}  // namespace
}  // namespace zim
