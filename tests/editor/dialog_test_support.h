#pragma once
// Shared by the dialog tests: one QApplication per test program, and a driver that runs
// key presses and clicks inside a dialog's modal loop, so that no test waits on a window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>
#include <vector>

#include "support/gui_support.h"

namespace zim::test {

class QtApplicationEnvironment : public ApplicationEnvironment<QApplication> {
public:
    QtApplicationEnvironment() : ApplicationEnvironment(/*deleteAfterLastTest=*/true) {}
    void TearDown() override {
        // The dialogs live as long as the application; remove them before it goes.
        std::vector<QPointer<QWidget>> windows;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            windows.emplace_back(w);
        }
        for (const QPointer<QWidget>& w : windows) {
            delete w.data();
        }
        ApplicationEnvironment::TearDown();
    }
};

inline ::testing::Environment* const kQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

// The widget that takes the dialog's key presses: its focused control, else the dialog.
inline QWidget* FocusOf(QDialog* dialog) {
    QWidget* focused = dialog->focusWidget();
    return focused ? focused : dialog;
}

inline void Press(QDialog* dialog, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(FocusOf(dialog), key, modifiers);
}

// Types the text character by character; QTest's own keyClicks takes ASCII only.
inline void Type(QDialog* dialog, const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 128) {
            QTest::keyClick(FocusOf(dialog), c.toLatin1());
        } else {
            QTest::sendKeyEvent(QTest::Click, FocusOf(dialog), Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

// Runs `steps` once the dialog's modal loop is running. A dialog still open five seconds
// later is rejected and the test fails, so a key that does not close it cannot hang the test.
// Keep the driver alive for the modal call: its destruction stops both timers.
class ModalDriver {
public:
    ModalDriver(QDialog* dialog, std::function<void(QDialog*)> steps) {
        start_.setSingleShot(true);
        QObject::connect(&start_, &QTimer::timeout, dialog, [dialog, steps = std::move(steps)] {
            EXPECT_TRUE(dialog->isVisible());
            // Shortcuts such as F2 reach only the active window.
            dialog->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
            steps(dialog);
        });
        watchdog_.setSingleShot(true);
        QObject::connect(&watchdog_, &QTimer::timeout, dialog, [dialog] {
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the dialog did not close";
                dialog->reject();
            }
        });
        start_.start(0);
        watchdog_.start(5000);
    }

private:
    QTimer start_;
    QTimer watchdog_;
};

}  // namespace zim::test
