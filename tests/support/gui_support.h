#pragma once
// Shared by the test programs whose library links QtGui: the program's one application
// object and the checks of painted pixels. Header-only, so the support library itself
// stays free of Qt's GUI modules.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QRgb>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/gfx/canvas.h"

namespace zim::test {

// The program's one application object of type App, made on the first call and kept until
// the program ends or DeleteApplication(). Qt must not see a display: offscreen unless the
// caller chose a platform.
template <class App>
App* EnsureApplication() {
    if (QCoreApplication::instance() == nullptr) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        // Qt keeps references to the arguments for the lifetime of the object.
        static int argc = 1;
        static char arg0[] = "zimWandblatt_test";
        static char* argv[] = {arg0, nullptr};
        new App(argc, argv);
    }
    return static_cast<App*>(QCoreApplication::instance());
}

inline void DeleteApplication() {
    delete QCoreApplication::instance();
}

// Makes the application object before the first test (not for a mere listing of the
// tests). With deleteAfterLastTest it goes after the last test, before the program's static
// objects; otherwise it lives until the program ends.
template <class App>
class ApplicationEnvironment : public ::testing::Environment {
public:
    explicit ApplicationEnvironment(bool deleteAfterLastTest = false)
        : deleteAfterLastTest_(deleteAfterLastTest) {}
    void SetUp() override { EnsureApplication<App>(); }
    void TearDown() override {
        if (deleteAfterLastTest_) {
            DeleteApplication();
        }
    }

private:
    bool deleteAfterLastTest_;
};

// Compares two colours channel by channel; alpha is not compared.
inline ::testing::AssertionResult Near(QRgb actual, QRgb expected, int tolerance = 0) {
    const int diff =
        std::max({std::abs(qRed(actual) - qRed(expected)), std::abs(qGreen(actual) - qGreen(expected)),
                  std::abs(qBlue(actual) - qBlue(expected))});
    if (diff <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "got (" << qRed(actual) << "," << qGreen(actual) << "," << qBlue(actual) << ") expected ("
           << qRed(expected) << "," << qGreen(expected) << "," << qBlue(expected) << ")";
}

// Colour text of the data file: "$00BBGGRR".
inline std::string ColorText(QRgb c) {
    char text[16];
    std::snprintf(text, sizeof text, "$00%02X%02X%02X", qBlue(c), qGreen(c), qRed(c));
    return text;
}

// Height of a text line in the wallpaper's font (Arial, 8 points), as the painter measures.
inline int LineHeight() {
    QImage image = MakeCanvasImage(10, 10);
    ImageCanvas canvas(image);
    TFontSpec font;
    font.name = "Arial";
    font.size = 8;
    canvas.setFont(font);
    return canvas.textHeight("Hg");
}

}  // namespace zim::test
