/*
 * Tests how Tak_Form and Tak_MainForm handle the Enter key, and checks their creation flags.
 * KeyDialog and KeyMainWindow build real widgets and are shown and activated with ShowActive.
 * QTest then sends keys to the widget that actually holds focus, and results are read from
 * QApplication::focusWidget and from counters the buttons increment. In input controls Enter is
 * expected to move focus on, while a multi-line edit and a push button keep it. A probe form
 * checks that FormCreate sets Creating and Started, and that ShowFront calls BeforeShowFront while
 * the form is still hidden.
 */
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "controls/form.h"
#include "controls/key_combo_box.h"
#include "tests/controls/qt_app.h"

namespace zim {
namespace {

using test::QtWidgetsTest;
using test::ShowActive;

// A dialog with one control of every kind, each followed by a line edit "after_<kind>" so
// that a focus move is seen, and a default button.
class KeyDialog : public Tak_Form {
public:
    KeyDialog() {
        FormCreate();
        auto* layout = new QVBoxLayout(this);
        // Each control is followed by a line edit named after_<name>. Qt's default tab order
        // follows creation order, so that line edit is also the next focus target.
        auto add = [&](QWidget* w, const QString& name) {
            w->setObjectName(name);
            layout->addWidget(w);
            auto* after = new QLineEdit(this);
            after->setObjectName("after_" + name);
            layout->addWidget(after);
        };
        add(new QLineEdit(this), "edit");
        add(new QSpinBox(this), "spin");
        auto* date = new QDateEdit(this);
        date->setDisplayFormat("dd.MM.yyyy");
        add(date, "date");
        add(new QCheckBox("Haken", this), "check");
        auto* keys = new TzimKeyComboBox(this);
        keys->AddKey("A", "Alpha");
        add(keys, "keys");
        auto* tree = new QTreeWidget(this);
        tree->addTopLevelItem(new QTreeWidgetItem(QStringList{"Eintrag"}));
        add(tree, "tree");
        auto* grid = new QTableWidget(2, 2, this);
        add(grid, "grid");
        add(new QPlainTextEdit(this), "memo");
        button = new QPushButton("Knopf", this);
        add(button, "button");
        ok = new QPushButton("OK", this);
        // OK is the dialog's default button, so an Enter that no control consumes would press it.
        // okClicks detects that.
        ok->setDefault(true);
        layout->addWidget(ok);
        connect(button, &QPushButton::clicked, this, [this] { ++buttonClicks; });
        connect(ok, &QPushButton::clicked, this, [this] { ++okClicks; });
    }

    QPushButton* button;
    QPushButton* ok;
    int buttonClicks = 0;
    int okClicks = 0;
};

class FormTest : public QtWidgetsTest {};

TEST_F(FormTest, EnterMovesOnInInputControlsAndKeepsItsMeaningElsewhere) {
    struct Case {
        const char* start;
        bool movesOn;
    };
    // memo and button are the only starts where Enter is expected to leave focus in place.
    const Case cases[] = {{"edit", true}, {"spin", true}, {"date", true},  {"check", true},  {"keys", true},
                          {"tree", true}, {"grid", true}, {"memo", false}, {"button", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        KeyDialog dialog;
        ASSERT_TRUE(ShowActive(&dialog));
        auto* start = dialog.findChild<QWidget*>(c.start);
        start->setFocus();
        // Focus can land on a child of start rather than on start itself, so the key is sent to
        // the widget that really holds focus.
        QWidget* target = QApplication::focusWidget();
        ASSERT_TRUE(target == start || start->isAncestorOf(target));
        QTest::keyClick(target, Qt::Key_Return);
        if (c.movesOn) {
            EXPECT_EQ(QApplication::focusWidget()->objectName(), QString("after_") + c.start);
        } else {
            EXPECT_EQ(QApplication::focusWidget(), target);
        }
        // Enter never reaches the default button from these controls: the input controls
        // take it as Tab, the memo as a line break, the button presses itself.
        EXPECT_EQ(dialog.okClicks, 0);
        // A still-visible dialog shows that Enter neither accepted nor closed it.
        EXPECT_TRUE(dialog.isVisible());
    }
}

TEST_F(FormTest, EnterOnCheckBoxDoesNotToggleIt) {
    KeyDialog dialog;
    ASSERT_TRUE(ShowActive(&dialog));
    auto* check = dialog.findChild<QCheckBox*>("check");
    check->setFocus();
    // The keypad Enter needs KeypadModifier to be delivered as that key. It must move focus on
    // without toggling the box.
    QTest::keyClick(check, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_FALSE(check->isChecked());
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "after_check");
}

TEST_F(FormTest, EnterOnButtonPressesIt) {
    KeyDialog dialog;
    ASSERT_TRUE(ShowActive(&dialog));
    dialog.button->setFocus();
    QTest::keyClick(dialog.button, Qt::Key_Return);
    EXPECT_EQ(dialog.buttonClicks, 1);
    EXPECT_EQ(dialog.okClicks, 0);
}

TEST_F(FormTest, EnterWithoutFocusedControlPressesTheDefaultButton) {
    KeyDialog dialog;
    ASSERT_TRUE(ShowActive(&dialog));
    // Focus goes to the dialog and any focused child is then cleared, so no control holds focus
    // when Enter arrives.
    dialog.setFocus();
    if (QWidget* focused = QApplication::focusWidget()) {
        focused->clearFocus();
    }
    ASSERT_EQ(dialog.focusWidget(), nullptr);
    // With nothing focused, Enter reaches the dialog itself and presses its default OK button.
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_EQ(dialog.okClicks, 1);
    EXPECT_EQ(dialog.buttonClicks, 0);
}

// A main window has no default buttons: Qt would ignore Enter on a focused button there.
class KeyMainWindow : public Tak_MainForm {
public:
    KeyMainWindow() {
        FormCreate();
        auto* central = new QWidget(this);
        auto* layout = new QVBoxLayout(central);
        edit = new QLineEdit(central);
        button = new QPushButton("Knopf", central);
        after = new QLineEdit(central);
        layout->addWidget(edit);
        layout->addWidget(button);
        layout->addWidget(after);
        setCentralWidget(central);
        connect(button, &QPushButton::clicked, this, [this] { ++clicks; });
    }
    QLineEdit* edit;
    QPushButton* button;
    QLineEdit* after;
    int clicks = 0;
};

TEST_F(FormTest, MainWindowMovesOnFromEditAndPressesButton) {
    KeyMainWindow window;
    ASSERT_TRUE(ShowActive(&window));
    window.edit->setFocus();
    QTest::keyClick(window.edit, Qt::Key_Return);
    // In the main window, Enter in the edit moves focus to the button without pressing it.
    EXPECT_EQ(QApplication::focusWidget(), window.button);
    EXPECT_EQ(window.clicks, 0);
    // A second Enter presses the focused button even though there is no default button, and focus
    // stays on it.
    QTest::keyClick(window.button, Qt::Key_Return);
    EXPECT_EQ(window.clicks, 1);
    EXPECT_EQ(QApplication::focusWidget(), window.button);
}

TEST_F(FormTest, CreationFlagsAndShowFront) {
    class Probe : public Tak_Form {
    public:
        // Records how often it ran and whether the form was already visible at that moment.
        void BeforeShowFront() override {
            visibleBefore = isVisible();
            ++calls;
        }
        int calls = 0;
        bool visibleBefore = true;
    };
    Probe form;
    // Creating is false until FormCreate. SetCreating(false) clears it again while Started stays
    // true.
    EXPECT_FALSE(form.Creating());
    form.FormCreate();
    EXPECT_TRUE(form.Creating());
    EXPECT_TRUE(form.Started());
    form.SetCreating(false);
    EXPECT_FALSE(form.Creating());
    EXPECT_TRUE(form.Started());

    form.ShowFront();
    EXPECT_EQ(form.calls, 1);
    // The hook ran once, while the form was still hidden, and ShowFront then made it visible.
    EXPECT_FALSE(form.visibleBefore);
    EXPECT_TRUE(form.isVisible());
}

}  // namespace
}  // namespace zim
