// Wallpaper-sized images in memory of their own must behave as QImage's own: same line length,
// writable, painted on, copied on write, and freed once with the last copy.

#include <gtest/gtest.h>

#include <QPainter>

#include "core/gfx/image_memory.h"

namespace zim {
namespace {

TEST(ImageMemory, LargeImagesBehaveLikeQImagesOwn) {
    struct Case {
        int width;
        int height;
        QImage::Format format;
    } cases[] = {
        {1920, 1080, QImage::Format_RGB32},    {3840, 2160, QImage::Format_RGB32},
        {1001, 777, QImage::Format_RGB888},    {2049, 1001, QImage::Format_Grayscale8},
        {4000, 300, QImage::Format_ARGB32},    {64, 64, QImage::Format_RGB32},  // small: QImage's own
        {1500, 1500, QImage::Format_Indexed8},                                  // needs QImage's colour table
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " format " << c.format);
        const QImage reference(c.width, c.height, c.format);
        QImage image = NewLargeImage(c.width, c.height, c.format);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.format(), c.format);
        EXPECT_EQ(image.size(), reference.size());
        EXPECT_EQ(image.bytesPerLine(), reference.bytesPerLine());
        if (c.format == QImage::Format_Indexed8)
            continue;

        image.fill(Qt::white);
        {
            QPainter painter(&image);
            painter.fillRect(QRect(c.width - 10, c.height - 10, 10, 10), Qt::blue);
        }
        EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white));
        if (c.format != QImage::Format_Grayscale8) {
            EXPECT_EQ(image.pixelColor(c.width - 1, c.height - 1), QColor(Qt::blue));
        }

        // A copy shares the pixels until one side writes; it outlives the original.
        QImage copy = image;
        copy.setPixelColor(0, 0, Qt::black);
        EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white));
        image = QImage();
        EXPECT_EQ(copy.pixelColor(1, 1), QColor(Qt::white));
        EXPECT_EQ(copy.pixelColor(0, 0), QColor(Qt::black));
    }
}

TEST(ImageMemory, ImpossibleSizesGiveNullImages) {
    EXPECT_TRUE(NewLargeImage(0, 100, QImage::Format_RGB32).isNull());
    EXPECT_TRUE(NewLargeImage(100, -1, QImage::Format_RGB32).isNull());
    EXPECT_TRUE(NewLargeImage(100, 100, QImage::Format_Invalid).isNull());
}

}  // namespace
}  // namespace zim
