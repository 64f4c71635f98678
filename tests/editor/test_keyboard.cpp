// The editor without a mouse: real key presses through the main window, its lists and the
// program's own entry dialogs.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <QtTest/QTest>

#include <functional>
#include <set>

#include "controls/file_edit.h"
#include "editor/about_dialog.h"
#include "editor/editor_test_support.h"
#include "editor/entry_dialogs.h"
#include "support/key_script.h"
#include "zim_version.h"

namespace zim::test {
namespace {

// Runs `steps` in the next modal dialog once it is active; a dialog still open five seconds
// later is rejected, so a key that does not close it cannot hang the test.
void InNextDialog(std::function<void(QDialog*)> steps) {
    auto poll = std::make_shared<std::function<void()>>();
    auto tries = std::make_shared<int>(0);
    *poll = [poll, tries, steps] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if ((!dialog || QApplication::activeWindow() != dialog) && ++*tries < 500) {
            QTimer::singleShot(10, *poll);
            return;
        }
        ASSERT_NE(dialog, nullptr);
        steps(dialog);
    };
    QTimer::singleShot(0, *poll);
    QTimer::singleShot(5000, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ADD_FAILURE() << "the dialog did not close";
            dialog->reject();
        }
    });
}

class KeyboardTest : public EditorTest {
protected:
    Tam_Main& shown() {
        Tam_Main& w = open();
        w.show();
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        return w;
    }

    // The window active again after a dialog, as the window manager makes it.
    static void backTo(QWidget& window) {
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, key, modifiers);
    }

    // Presses Tab until `target` has the focus; false when it never comes.
    static bool tabTo(const QWidget* target, int most = 60) {
        for (int i = 0; i < most && QApplication::focusWidget() != target; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        return QApplication::focusWidget() == target;
    }

    // Every widget Tab visits from the focus on, once round.
    static std::vector<QWidget*> tabChain(int most = 80) {
        std::vector<QWidget*> seen;
        QWidget* first = QApplication::focusWidget();
        for (int i = 0; i < most; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* now = QApplication::focusWidget();
            if (now == first)
                break;
            seen.push_back(now);
        }
        return seen;
    }
};

// The whole way of a new appointment with keys only: Tab to the list, Insert, type the date
// and the text, Return saves, F9 writes the data file.
TEST_F(KeyboardTest, ANewAppointmentWithTheKeyboardOnlyIsSaved) {
    writeData("[Termine]\n0000=01.01.2009;Alt;clRed;\n0001=01.01.2030;Neu;clRed;\n");
    Tam_Main& w = shown();
    w.SetEntryDialogs(nullptr);
    ASSERT_TRUE(tabTo(w.lvt));

    bool typed = false;
    InNextDialog([&](QDialog* dialog) {
        auto* termin = qobject_cast<Tam_Termin*>(dialog);
        ASSERT_NE(termin, nullptr);
        EXPECT_EQ(termin->windowTitle(), "Termin");
        EXPECT_EQ(QApplication::focusWidget(), termin->ed_Datum);
        TypeKeys("{SELALL}24.12.2026{TAB}{SELALL}Bescherung");
        EXPECT_EQ(QApplication::focusWidget(), termin->ed_Bez);
        typed = true;
        TypeKeys("{ENTER}");
    });
    press(Qt::Key_Insert);
    ASSERT_TRUE(typed);
    backTo(w);
    EXPECT_TRUE(w.isWindowModified());
    EXPECT_EQ(w.windowHandle()->title().front(), QLatin1Char('*'));
    // In its place by date, selected, and the list keeps the focus for the next key.
    EXPECT_EQ(Column(w.lvt, 1), (QStringList{"Neu", "Bescherung", "Alt"}));
    EXPECT_EQ(w.lvt->SelectedRows(), std::vector<int>{1});
    EXPECT_EQ(QApplication::focusWidget(), w.lvt);

    press(Qt::Key_F9);
    EXPECT_FALSE(w.Modified());
    EXPECT_FALSE(w.isWindowModified());
    EXPECT_NE(w.windowHandle()->title().front(), QLatin1Char('*'));
    EXPECT_NE(readFile(dataFile()).find("24.12.2026;Bescherung;clYellow;"), std::string::npos)
        << readFile(dataFile());
    EXPECT_TRUE(messages_.shown().empty());
}

// Return edits the selected entry, Delete asks and deletes, on the list with the focus; a
// birthday's dialog has a caption of its own.
TEST_F(KeyboardTest, ReturnAndDeleteOnAList) {
    writeData("[Geburtstage]\n0000=17.03.1950;Opa;clFuchsia;\n0001=02.02.1980;Tante;clRed;\n");
    Tam_Main& w = shown();
    w.SetEntryDialogs(nullptr);
    w.pc->setCurrentIndex(1);
    ASSERT_TRUE(tabTo(w.lvg));
    press(Qt::Key_Down);
    press(Qt::Key_Up);  // back to the first entry, now selected
    ASSERT_EQ(w.lvg->SelectedRows(), std::vector<int>{0});

    InNextDialog([](QDialog* dialog) {
        auto* termin = qobject_cast<Tam_Termin*>(dialog);
        ASSERT_NE(termin, nullptr);
        EXPECT_EQ(termin->windowTitle(), "Geburtstag / Jahrestag");
        EXPECT_EQ(termin->ed_Bez->text(), "Tante");
        TypeKeys("{TAB}{SELALL}Tante Erna{ENTER}");
    });
    press(Qt::Key_Return);
    backTo(w);
    EXPECT_EQ(Column(w.lvg, 1), (QStringList{"Tante Erna", "Opa"}));

    messages_.queueAnswer(true);
    press(Qt::Key_Delete);
    ASSERT_EQ(messages_.shown().size(), 1u);
    EXPECT_EQ(messages_.shown()[0].text, "Soll der Geburtstag/Jahrestag gelöscht werden?");
    EXPECT_EQ(Column(w.lvg, 1), (QStringList{"Opa"}));
    backTo(w);

    // Insert on a list opens its kind's dialog; Esc adds nothing.
    InNextDialog([](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Geburtstag / Jahrestag");
        TypeKeys("Zwilling");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    press(Qt::Key_Insert);
    EXPECT_EQ(w.lvg->Model()->Count(), 1);
}

// Tab reaches every enabled button of a list tab, with its access key and the key in its hint,
// and stops only at what can be seen.
TEST_F(KeyboardTest, TabReachesTheButtonsOfAListTabAndStopsOnlyWhereItShows) {
    writeData("[Termine]\n0000=01.01.2009;Alt;clRed;\n0001=01.01.2008;Älter;clRed;\n");
    Tam_Main& w = shown();
    ASSERT_TRUE(tabTo(w.lvt));
    press(Qt::Key_Down);  // a selection enables "Edit..." and "Löschen..."
    ASSERT_EQ(w.lvt->SelectedCount(), 1);
    const std::vector<QWidget*> chain = tabChain();
    std::set<QString> buttons;
    for (QWidget* widget : chain) {
        ASSERT_NE(widget, nullptr);
        EXPECT_TRUE(widget->isVisible())
            << widget->metaObject()->className() << " " << widget->objectName().toStdString();
        EXPECT_GT(widget->width(), 1);
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            buttons.insert(button->text());
    }
    for (const char* caption : {"&Neu...", "&Edit...", "&Löschen...", "&Import", "&Beenden", "&Vorschau",
                                "N&avigator", "&Druck", "Desi&gnvorschau", "&Über"})
        EXPECT_TRUE(buttons.count(QString::fromUtf8(caption)))
            << caption << " not among "
            << QStringList(buttons.begin(), buttons.end()).join("|").toStdString();
    EXPECT_EQ(w.ax_TNeu->toolTip(), "Neuen Termin anlegen (Einfg)");
    EXPECT_EQ(w.ax_TEdit->toolTip(), "Termin bearbeiten (Eingabe)");
    EXPECT_EQ(w.ax_TDel->toolTip(), "selektierte Termine löschen (Entf)");

    // The access key of a button of the tab runs it.
    dialogs_.termin.push_back([](TTerminRecord& r) { r.text = "per Alt+N"; });
    press(Qt::Key_N, Qt::AltModifier);
    // An access key presses its button as a click would show it, after a moment.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialogs_.calls.empty(); }, 2000));
    EXPECT_EQ(dialogs_.calls, std::vector<std::string>{"NewTermin"});
}

// The folder button of "Hintergrundbild" is a Tab stop after its field.
TEST_F(KeyboardTest, TheFolderButtonIsReachable) {
    writeData("");
    Tam_Main& w = shown();
    for (int i = 0; i < w.pc->count(); ++i) {
        if (w.pc->widget(i)->isAncestorOf(w.Options().ed_GrafikV))
            w.pc->setCurrentIndex(i);
    }
    EXPECT_EQ(w.pc->tabText(w.pc->currentIndex()), "Hintergrundbild");
    auto* browse = w.Options().ed_GrafikV->findChild<QToolButton*>();
    ASSERT_NE(browse, nullptr);
    ASSERT_TRUE(tabTo(w.Options().ed_GrafikV->LineEdit()));
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), browse);
}

// F1 shows the version, the licence and the data file.
TEST_F(KeyboardTest, F1ShowsVersionLicenceAndDataFile) {
    writeData("");
    Tam_Main& w = shown();
    bool seen = false;
    InNextDialog([&](QDialog* dialog) {
        auto* about = qobject_cast<TAboutDialog*>(dialog);
        ASSERT_NE(about, nullptr);
        seen = true;
        EXPECT_EQ(about->windowTitle(), "Über zimWandblatt");
        EXPECT_TRUE(about->la_Version->text().contains(QStringLiteral(ZIM_VERSION)));
        EXPECT_TRUE(about->la_Lizenz->text().contains("GPL-3.0-or-later"));
        EXPECT_EQ(about->la_Datei->text().toStdString(), dataFile());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    press(Qt::Key_F1);
    EXPECT_TRUE(seen);
    EXPECT_EQ(w.ax_Info->shortcut(), QKeySequence(Qt::Key_F1));
}

}  // namespace
}  // namespace zim::test
