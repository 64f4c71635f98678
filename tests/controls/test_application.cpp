/*
 * Tests how the application object reports exceptions that escape a widget's event handler, and
 * how questions and information messages are shown. Each test binds a GuiMessagePresenter over a
 * ScriptedMessageFacade, so every shown message is recorded with its kind, title and text, and
 * questions take queued answers instead of waiting for a user. One test detaches the facade and
 * drives the real QMessageBox from a zero-delay timer that inspects and answers it. The last test
 * checks that the offscreen test run has no display and so keeps the standard error presenter.
 */
#include <QAbstractButton>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <stdexcept>

#include "controls/application.h"
#include "support/scoped_state.h"
#include "tests/controls/qt_app.h"

namespace zim {
namespace {

using test::QtWidgetsTest;

// Members are built in order: the facade, then the presenter that points to it, then the binding
// of that presenter. They are destroyed in reverse, so the binding ends before the presenter and
// the facade go.
class ApplicationTest : public QtWidgetsTest {
protected:
    ScriptedMessageFacade facade;
    GuiMessagePresenter presenter{&facade};
    test::ScopedMessagePresenter boundPresenter{&presenter};
};

// A widget whose mouse press handler fails as the test says.
class FailingWidget : public QWidget {
public:
    // Must be set before Press; an empty std::function throws std::bad_function_call when called.
    std::function<void()> onPress;
    // Stays false when onPress throws, which shows that the handler was left at the throw and did
    // not run on.
    bool reachedEnd = false;

protected:
    void mousePressEvent(QMouseEvent*) override {
        onPress();
        reachedEnd = true;
    }
};

// sendEvent delivers the press synchronously, so whatever the application does with an escaping
// exception has happened by the time Press returns.
void Press(QWidget* w) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

TEST_F(ApplicationTest, ExceptionEscapingAHandlerIsShownAsError) {
    // The reporting under test belongs to zim::Application, so the rest is meaningless if the
    // instance is another QCoreApplication.
    ASSERT_NE(dynamic_cast<Application*>(QCoreApplication::instance()), nullptr);
    FailingWidget widget;
    widget.onPress = [] { throw std::runtime_error("Die Datei fehlt."); };
    Press(&widget);
    EXPECT_FALSE(widget.reachedEnd);
    ASSERT_EQ(facade.shown().size(), 1u);
    EXPECT_EQ(facade.shown()[0].kind, MessageKind::Error);
    EXPECT_EQ(facade.shown()[0].text, "Die Datei fehlt.");
    // With no title given, the error box takes the application name.
    EXPECT_EQ(facade.shown()[0].title, QCoreApplication::applicationName());
}

// SilentAbort ends a handler without any message; the same widget is reused for the internal error
// afterwards.
TEST_F(ApplicationTest, SilentAbortShowsNothing) {
    FailingWidget widget;
    widget.onPress = [] { throw SilentAbort(); };
    Press(&widget);
    EXPECT_FALSE(widget.reachedEnd);
    EXPECT_TRUE(facade.shown().empty());

    // An internal error shows its own message once, then ends the handler silently.
    widget.onPress = [] { RaiseInternalError("wb_Main", "Kein Eintrag"); };
    Press(&widget);
    ASSERT_EQ(facade.shown().size(), 1u);
    // Only the start is checked, so the exact wording after the module name may change.
    EXPECT_TRUE(facade.shown()[0].text.startsWith("Interner Fehler im Modul [wb_Main]"));
}

// Answers are taken from the queue in order: true, then false; the third call finds it empty.
TEST_F(ApplicationTest, QuestionsTakeTheQueuedAnswersAndDefaultToNein) {
    facade.queueAnswer(true);
    facade.queueAnswer(false);
    EXPECT_TRUE(AskQuestion("Speichern?"));
    EXPECT_FALSE(AskQuestion("Speichern?"));
    EXPECT_FALSE(AskQuestion("Noch einmal?"));  // nothing queued: the preselected "Nein"
    ShowInformation("Fertig.");
    // Three questions and one information make four entries; index 2 is the question that had no
    // queued answer.
    ASSERT_EQ(facade.shown().size(), 4u);
    EXPECT_EQ(facade.shown()[2].kind, MessageKind::Question);
    EXPECT_EQ(facade.shown()[3].kind, MessageKind::Information);
    EXPECT_EQ(facade.shown()[3].text, "Fertig.");
}

// The real box, driven by a timer that inspects and answers it.
TEST_F(ApplicationTest, RealQuestionBoxHasJaAndNeinWithNeinPreselected) {
    // Set so that the box title can be compared with a known value.
    QCoreApplication::setApplicationName("zimWandblatt");
    struct Seen {
        QStringList buttons;
        QString defaultButton;
        QString title;
        QString text;
    } seen;
    // The timer is scheduled before the call that opens the box, so it fires inside the box's own
    // event loop. It takes the visible QMessageBox among the top-level widgets, records its
    // buttons, default button, title and text, then clicks the button whose text without '&'
    // equals answer.
    auto inspectAndAnswer = [&seen](const QString& answer) {
        QTimer::singleShot(0, [&seen, answer] {
            QMessageBox* box = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* candidate = qobject_cast<QMessageBox*>(w); candidate && candidate->isVisible()) {
                    box = candidate;
                }
            }
            // Cleared first, so a run that finds no box leaves empty fields rather than those of
            // the previous box.
            seen = {};
            if (!box) {
                return;
            }
            for (QAbstractButton* b : box->buttons()) {
                seen.buttons << b->text();
            }
            seen.defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
            seen.title = box->windowTitle();
            seen.text = box->text();
            for (QAbstractButton* b : box->buttons()) {
                // The copy is needed because remove changes the string in place; the '&' marks the
                // access key.
                if (QString(b->text()).remove(QLatin1Char('&')) == answer) {
                    b->click();
                }
            }
        });
    };
    // Without a facade the presenter shows the real message box, which this test drives.
    presenter.setFacade(nullptr);

    inspectAndAnswer("Ja");
    EXPECT_TRUE(AskQuestion("Wirklich löschen?"));
    // Sorting makes the check independent of the order in which buttons() returns them.
    seen.buttons.sort();
    // With access keys: Alt+J and Alt+N answer.
    EXPECT_EQ(seen.buttons, (QStringList{"&Ja", "&Nein"}));
    EXPECT_EQ(seen.defaultButton, "&Nein");
    EXPECT_EQ(seen.title, "zimWandblatt");
    EXPECT_EQ(seen.text, "Wirklich löschen?");

    inspectAndAnswer("Nein");
    EXPECT_FALSE(AskQuestion("Wirklich löschen?"));

    inspectAndAnswer("OK");
    ShowError("Kaputt");
    // An error box has just the one OK button, with no access-key marker.
    EXPECT_EQ(seen.buttons, QStringList{"OK"});
    EXPECT_EQ(seen.text, "Kaputt");
}

TEST_F(ApplicationTest, OffscreenProgramKeepsTheStandardErrorPresenter) {
    // The test program runs without a display, so the application does not switch to message
    // boxes.
    EXPECT_FALSE(HasDisplay());
    EXPECT_FALSE(static_cast<Application*>(QCoreApplication::instance())->showsMessageBoxes());
}

}  // namespace
}  // namespace zim
