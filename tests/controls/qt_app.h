#pragma once
// The one application object of a widget test program, created when the first test needs
// it (the test list is printed without one).

#include <gtest/gtest.h>

#include <QWidget>
#include <QtTest/QTest>

#include "controls/application.h"
#include "support/gui_support.h"

namespace zim::test {

inline zim::Application* EnsureApp() {
    return EnsureApplication<zim::Application>();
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
