// The editor's graphics routines: the picture control, fitting it into its parent and
// installing a wallpaper file.

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <filesystem>

#include "core/gfx/pictures.h"
#include "editor/editor_test_support.h"
#include "editor/graphics.h"
#include "support/test_support.h"

namespace zim {
namespace {

namespace fs = std::filesystem;

// Tests the editor's picture routines: fitting a picture control into its parent, mapping control
// points to picture points, reporting mouse releases, and installing a wallpaper. The fit cases
// put each picture into a parent QWidget, call FitImage and compare the resulting geometry. The
// wallpaper test runs in a faked desktop home. Its fake tools record each call, so the test can
// check both the registry values and the command line each tool received.
QImage Picture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image;
}

// One fit case. picture and parent are sizes in pixels, margin is kept free on every side, and
// expected is the control's geometry within the parent.
struct FitCase {
    const char* name;
    QSize picture;
    QSize parent;
    int margin;
    QRect expected;
};

TEST(FitImage, FitsThePictureWithItsAspectRatioAndCentresIt) {
    test::TestApplication();
    // Worked case: 1000x500 in 410x310 with margin 5 leaves 400x300 of room. The scale is
    // min(400/1000, 300/500) = 0.4, giving 400x200, and centring puts its top at 5 + (300 - 200) /
    // 2 = 55. When the room is negative, the size stops at 0x0 at the margin.
    const FitCase cases[] = {
        {"wide picture, fills the width", {1000, 500}, {410, 310}, 5, {5, 55, 400, 200}},
        {"tall picture, fills the height", {500, 1000}, {410, 310}, 5, {130, 5, 150, 300}},
        {"small picture is enlarged", {100, 50}, {410, 310}, 5, {5, 55, 400, 200}},
        {"same aspect ratio fills both", {800, 600}, {410, 310}, 5, {5, 5, 400, 300}},
        {"no margin", {1920, 1080}, {960, 1000}, 0, {0, 230, 960, 540}},
        {"parent smaller than the margins", {100, 100}, {8, 8}, 5, {5, 5, 0, 0}},
    };
    for (const FitCase& c : cases) {
        QWidget parent;
        parent.resize(c.parent);
        auto* image = new TzimImage(&parent);
        image->SetAutoSize(true);
        image->SetPicture(Picture(c.picture.width(), c.picture.height()));
        FitImage(image, c.margin);
        EXPECT_EQ(image->geometry(), c.expected) << c.name;
        // Stretch is switched on and AutoSize off, so the control keeps the fitted size rather
        // than taking the picture's size.
        EXPECT_TRUE(image->Stretch()) << c.name;
        EXPECT_FALSE(image->AutoSize()) << c.name;
    }
}

TEST(FitImage, LeavesAnImageWithoutPictureAloneAndTakesTheImageOutOfTheLayout) {
    test::TestApplication();
    QWidget parent;
    parent.resize(410, 310);
    auto* image = new TzimImage(&parent);
    image->setGeometry(1, 2, 3, 4);
    image->SetAutoSize(true);
    FitImage(image, 5);
    EXPECT_EQ(image->geometry(), QRect(1, 2, 3, 4));
    EXPECT_TRUE(image->AutoSize());
    // A null image must be accepted too.
    FitImage(nullptr, 5);

    // A layout would move the image back at its next pass.
    auto* layout = new QVBoxLayout(&parent);
    layout->addWidget(image);
    image->SetPicture(Picture(1000, 500));
    FitImage(image, 5);
    // An index of -1 means FitImage removed the image from the layout.
    EXPECT_EQ(layout->indexOf(image), -1);
    EXPECT_EQ(image->geometry(), QRect(5, 55, 400, 200));
}

TEST(TzimImage, MapsPointsThroughTheStretchingAndReportsReleasesOverItself) {
    test::TestApplication();
    QWidget parent;
    parent.resize(500, 500);
    auto* image = new TzimImage(&parent);
    image->SetPicture(Picture(1000, 400));
    image->setGeometry(0, 0, 250, 100);

    // Natural size: a point of the control is the same point of the picture.
    EXPECT_EQ(image->PicturePoint({10, 20}), QPoint(10, 20));
    image->SetStretch(true);
    // The 1000x400 picture is stretched into 250x100, a factor of 4 on both axes, so (10,20) maps
    // to (40,80). At x = 250 the point lies outside the control, so there is no picture point.
    EXPECT_EQ(image->PicturePoint({10, 20}), QPoint(40, 80));
    EXPECT_EQ(image->PicturePoint({249, 99}), QPoint(996, 396));
    EXPECT_EQ(image->PicturePoint({250, 50}), std::nullopt);

    // AutoSize: the control takes the picture's size.
    image->SetStretch(false);
    image->SetAutoSize(true);
    EXPECT_EQ(image->size(), QSize(1000, 400));

    parent.show();
    // Each release yields one signal whose first argument is the position in control coordinates,
    // whatever the button.
    QSignalSpy released(image, &TzimImage::OnMouseUp);
    QTest::mouseRelease(image, Qt::LeftButton, {}, QPoint(7, 9));
    QTest::mouseRelease(image, Qt::RightButton, {}, QPoint(8, 9));
    ASSERT_EQ(released.count(), 2);
    EXPECT_EQ(released[0][0].toPoint(), QPoint(7, 9));
    EXPECT_EQ(released[1][0].toPoint(), QPoint(8, 9));
}

class SetWallpaperTest : public test::FakeDesktopHome {};

TEST_F(SetWallpaperTest, WritesTheRegistryAndHandsDesktopsWithoutBitmapsAPngCopy) {
    const std::string bmp = root() + "out/zimWandblatt.bmp";
    fs::create_directories(root() + "out");
    WriteBmp(Picture(64, 48), bmp);
    setenv("DISPLAY", ":77", 1);
    fakeTool("xwallpaper");

    // Not tiled: TileWallpaper becomes "0", and the desktop tool centres a PNG copy named after
    // the bitmap with "-a". Its bytes 1 to 3 are the PNG signature's letters.
    SetWallpaper(bmp, false);
    EXPECT_EQ(registry("Wallpaper"), bmp);
    EXPECT_EQ(registry("TileWallpaper"), "0");
    const std::vector<std::string> calls = toolCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], "xwallpaper|--center|" + root() + "out/zimWandblatt-a.png");
    EXPECT_EQ(readFile(root() + "out/zimWandblatt-a.png").substr(1, 3), "PNG");

    // Tiled, with the data file's own command instead of the desktop's tool.
    fakeTool("zeige");
    // The %f in the command stands for the copy's path. Only its prefix is checked, so the copy's
    // suffix may differ from the first call's.
    SetWallpaper(bmp, true, "zeige --datei %f");
    EXPECT_EQ(registry("TileWallpaper"), "1");
    ASSERT_EQ(toolCalls().size(), 2u);
    EXPECT_EQ(toolCalls()[1].rfind("zeige|--datei|" + root() + "out/zimWandblatt-", 0), 0u) << toolCalls()[1];
}

}  // namespace
}  // namespace zim
