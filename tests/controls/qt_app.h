#pragma once
// The one application object of a widget test program, created when the first test needs
// it (the test list is printed without one). Qt must not see a display: offscreen unless
// the caller chose a platform.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QWidget>
#include <QtTest/QTest>

#include "controls/application.h"

namespace zim::test {

inline zim::Application* EnsureApp() {
    static int argc = 1;
    static char arg0[] = "zimWandblatt_test";
    static char* argv[] = {arg0, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    static auto* app = new zim::Application(argc, argv);
    return app;
}

class QtWidgetsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApp(); }
};

// Shows the window and waits until it is active, so it has a focus widget.
inline bool ShowActive(QWidget* window) {
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

}  // namespace zim::test
