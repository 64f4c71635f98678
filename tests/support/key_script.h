#pragma once
// Types a script of keys into whichever widget has the focus at each key, as a user at the
// keyboard does. Header-only: it needs QtWidgets and QtTest, which the support library does
// not link.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QString>
#include <QTest>
#include <QWidget>

namespace zim::test {

// Characters are typed as they stand (ASCII). In braces: {BS}, {DEL}, {TAB}, {ENTER},
// {HOME}, {END}, {LEFT}, {RIGHT}, {SELALL} (Ctrl+A), {CUT} (Ctrl+X), {F4}, {ALTDOWN} and
// {PASTE:text} (the text put on the clipboard, then Ctrl+V).
inline void TypeKeys(const QString& script) {
    for (int i = 0; i < script.size(); ++i) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr) << "no focus for " << script.toStdString();
        if (script[i] != QLatin1Char('{')) {
            QTest::keyClick(target, script[i].toLatin1());
            continue;
        }
        const int end = script.indexOf(QLatin1Char('}'), i);
        ASSERT_GT(end, i) << script.toStdString();
        const QString token = script.mid(i + 1, end - i - 1);
        i = end;
        if (token.startsWith(QLatin1String("PASTE:"))) {
            QGuiApplication::clipboard()->setText(token.mid(6));
            QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
            continue;
        }
        struct Named {
            const char* name;
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
        };
        const Named named[] = {
            {"BS", Qt::Key_Backspace, Qt::NoModifier},  {"DEL", Qt::Key_Delete, Qt::NoModifier},
            {"TAB", Qt::Key_Tab, Qt::NoModifier},       {"ENTER", Qt::Key_Return, Qt::NoModifier},
            {"HOME", Qt::Key_Home, Qt::NoModifier},     {"END", Qt::Key_End, Qt::NoModifier},
            {"LEFT", Qt::Key_Left, Qt::NoModifier},     {"RIGHT", Qt::Key_Right, Qt::NoModifier},
            {"SELALL", Qt::Key_A, Qt::ControlModifier}, {"CUT", Qt::Key_X, Qt::ControlModifier},
            {"F4", Qt::Key_F4, Qt::NoModifier},         {"ALTDOWN", Qt::Key_Down, Qt::AltModifier},
        };
        bool found = false;
        for (const Named& n : named) {
            if (token == QLatin1String(n.name)) {
                QTest::keyClick(target, n.key, n.modifiers);
                found = true;
            }
        }
        ASSERT_TRUE(found) << "unknown key " << token.toStdString();
    }
}

}  // namespace zim::test
