// The editor on a 3840 x 2160 screen scaled by 2: a new data file gets the calendar's place and
// cell sizes of the physical screen, and the design dialog paints its preview and its
// "Desktop" picture at the physical size. The program has a screen of its own, so the scale
// is set before its application object exists.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/gfx/painter.h"
#include "core/gfx/pictures.h"
#include "editor/design_dialog.h"
#include "editor/editor_test_support.h"

namespace zim::test {
namespace {

namespace fs = std::filesystem;

const bool kScaledScreen = [] {
    const fs::path config = fs::temp_directory_path() / "zim-test-hidpi-screen.json";
    std::ofstream(config)
        << R"({"screens": [{"name": "4K", "x": 0, "y": 0, "width": 3840, "height": 2160, "logicalDpi": 96}]})";
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config.string()).c_str(), 1);
    setenv("QT_SCALE_FACTOR", "2", 1);
    return true;
}();

class HiDpiTest : public EditorTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(kScaledScreen);
        EditorTest::SetUp();
        ASSERT_DOUBLE_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
        ASSERT_EQ(QGuiApplication::primaryScreen()->size(), QSize(1920, 1080));
    }
};

TEST_F(HiDpiTest, ANewDataFileGetsTheCalendarOfThePhysicalScreen) {
    ASSERT_FALSE(fileExists(dataFile()));
    Tam_Main& w = open();
    const OptionsPages& o = w.Options();
    EXPECT_EQ(o.ed_Breite->text(), "3840");
    EXPECT_EQ(o.ed_Hoehe->text(), "2160");
    EXPECT_EQ(o.ed_XOffset->text(), "2640");
    EXPECT_EQ(o.ed_YOffset->text(), "1360");
    EXPECT_EQ(o.ed_TagBreite->text(), "160");
    EXPECT_EQ(o.ed_TagHoehe->text(), "120");
    // The calendar of 7 cells with the week column fits right of XOffset.
    EXPECT_LE(2640 + 7 * (160 + 4), 3840);
}

TEST_F(HiDpiTest, TheDesignDialogPaintsAtThePhysicalSize) {
    const std::string pictures = root() + "Bilder/";
    fs::create_directories(pictures);
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    WriteBmp(picture, pictures + "a.bmp");
    writeData("", "GrafikV=" + pictures + "\nBreite=3840\nHoehe=2160\n");
    // The fake desktop of the editor tests takes the picture.
    Tam_Design dialog;
    dialog.SetOutputPicture(out() + "zimWandblatt.bmp");
    dialog.show();
    EXPECT_EQ(ScreenSize(), QSize(3840, 2160));
    EXPECT_EQ(dialog.PreviewBitmap().size(), QSize(3840, 2160));
    dialog.ax_Desktop->trigger();
    const QImage written(QString::fromStdString(out() + "zimWandblatt.bmp"));
    EXPECT_EQ(written.size(), QSize(3840, 2160));
    EXPECT_TRUE(messages_.shown().empty());
}

}  // namespace
}  // namespace zim::test
