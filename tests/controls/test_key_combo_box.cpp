#include <QLineEdit>
#include <QSignalSpy>

#include "controls/key_combo_box.h"
#include "core/federal_states.h"
#include "tests/controls/qt_app.h"

namespace zim {
namespace {

using test::QtWidgetsTest;

class KeyComboBoxTest : public QtWidgetsTest {
protected:
    // The state combo box of the main window: "(nicht zugeordnet)" with the empty key, then
    // the sixteen states by name with their code as key.
    void FillStates() {
        box.AddKey("", "(nicht zugeordnet)");
        for (const auto& state : FederalStates) {
            box.AddKey(QString::fromUtf8(state.Code.data(), state.Code.size()),
                       QString::fromUtf8(state.Name.data(), state.Name.size()));
        }
    }
    void Type(QChar c) { QTest::keyClick(&box, c.toLatin1()); }

    TzimKeyComboBox box;
};

TEST_F(KeyComboBoxTest, TypedPrefixSearchesWithoutWraparound) {
    FillStates();
    QSignalSpy changes(&box, &TzimKeyComboBox::OnChange);
    struct Step {
        char typed;
        const char* key;
        const char* shown;
        const char* prefix;
    };
    // S finds Saarland, A keeps it, C moves on to the first of Sachsen and Sachsen-Anhalt,
    // X finds nothing and shortens the prefix back to SAC.
    const Step steps[] = {{'s', "SL", "Saarland", "S"},
                          {'a', "SL", "Saarland", "SA"},
                          {'c', "SN", "Sachsen", "SAC"},
                          {'x', "SN", "Sachsen", "SAC"}};
    int expectedChanges = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.typed);
        Type(QLatin1Char(step.typed));
        EXPECT_EQ(box.Key(), step.key);
        EXPECT_EQ(box.currentText(), step.shown);
        EXPECT_EQ(box.TypedPrefix(), step.prefix);
        EXPECT_EQ(box.lineEdit()->selectedText(), QString(step.shown).left(int(strlen(step.prefix))));
        EXPECT_EQ(changes.count(), ++expectedChanges);
    }
}

TEST_F(KeyComboBoxTest, BackspaceClearsPrefixAndSelectionAndIsSwallowed) {
    FillStates();
    Type('b');
    Type('e');
    ASSERT_EQ(box.currentText(), "Berlin");
    QTest::keyClick(&box, Qt::Key_Backspace);
    EXPECT_EQ(box.TypedPrefix(), "");
    EXPECT_EQ(box.lineEdit()->selectedText(), "");
    EXPECT_EQ(box.currentText(), "Berlin");  // the text is not edited
    EXPECT_EQ(box.Key(), "BE");
    // A new search starts from scratch.
    Type('h');
    EXPECT_EQ(box.Key(), "HH");  // without the Backspace, BEH would have kept Berlin
}

TEST_F(KeyComboBoxTest, WraparoundCyclesThroughTheItemsOfOneLetter) {
    FillStates();
    box.SetWraparound(true);
    const char* expected[] = {"SL", "SN", "ST", "SH", "SL"};
    for (const char* key : expected) {
        Type('s');
        EXPECT_EQ(box.Key(), key);
        EXPECT_EQ(box.TypedPrefix(), "S");
    }
    // Another letter searches on after the last found item and wraps to the top.
    Type('b');
    EXPECT_EQ(box.Key(), "BW");
    Type('b');
    EXPECT_EQ(box.Key(), "BY");
}

TEST_F(KeyComboBoxTest, WritingKeys) {
    box.SetErsterEintrag("(bitte wählen)");
    EXPECT_EQ(box.currentText(), "(bitte wählen)");
    box.AddKeyKey("K1");
    box.AddKeyNZ("K2");
    box.AddKeyString({"K3", "Drei"});
    box.AddKey("K3", "doppelt");  // a listed key is ignored
    EXPECT_EQ(box.KeyList(), (QStringList{"K1", "K2", "K3"}));
    EXPECT_EQ(box.count(), 3);
    EXPECT_EQ(box.itemText(1), "[nicht zugeordnet]");
    EXPECT_EQ(box.currentText(), "(bitte wählen)");  // adding items selects nothing

    QSignalSpy changes(&box, &TzimKeyComboBox::OnChange);
    box.SetKey("  K3 ");
    EXPECT_EQ(box.Key(), "K3");
    EXPECT_EQ(box.currentText(), "Drei");
    box.SetKey("unbekannt");
    EXPECT_EQ(box.Key(), "");
    EXPECT_EQ(box.currentText(), "(bitte wählen)");
    EXPECT_EQ(box.currentIndex(), -1);
    EXPECT_EQ(changes.count(), 0);  // writing Key is not a user change
}

TEST_F(KeyComboBoxTest, ClearKeepsTheKeySoRefillingShowsItAgain) {
    FillStates();
    box.SetKey("BY");
    box.Clear();
    EXPECT_EQ(box.count(), 0);
    EXPECT_TRUE(box.KeyList().isEmpty());
    EXPECT_EQ(box.currentText(), "");
    FillStates();
    EXPECT_EQ(box.currentText(), "Bayern");
    EXPECT_EQ(box.Key(), "BY");
}

TEST_F(KeyComboBoxTest, EmptyKeyItemIsShownWhenTheKeyIsEmpty) {
    FillStates();
    EXPECT_EQ(box.Key(), "");
    EXPECT_EQ(box.currentText(), "(nicht zugeordnet)");
}

TEST_F(KeyComboBoxTest, PickingAnItemTakesItsKeyAndRaisesOnChange) {
    FillStates();
    QSignalSpy changes(&box, &TzimKeyComboBox::OnChange);
    box.setFocus();
    QTest::keyClick(&box, Qt::Key_Down);  // moves to Baden-Württemberg as a user pick
    EXPECT_EQ(box.Key(), "BW");
    EXPECT_EQ(changes.count(), 1);
    // An edited text that is no item empties the key.
    box.lineEdit()->selectAll();
    QTest::keyClick(box.lineEdit(), Qt::Key_Delete);
    EXPECT_EQ(box.Key(), "");
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(KeyComboBoxTest, EnteringTheControlClearsThePrefix) {
    QWidget window;
    auto* states = new TzimKeyComboBox(&window);
    for (const auto& state : FederalStates) {
        states->AddKey(QString::fromUtf8(state.Code.data(), state.Code.size()),
                       QString::fromUtf8(state.Name.data(), state.Name.size()));
    }
    auto* other = new QLineEdit(&window);
    ASSERT_TRUE(test::ShowActive(&window));
    states->setFocus();
    // Typed the way the keyboard delivers it: to the focus widget.
    QTest::keyClick(QApplication::focusWidget(), 's');
    QTest::keyClick(QApplication::focusWidget(), 'a');
    ASSERT_EQ(states->TypedPrefix(), "SA");
    other->setFocus();
    states->setFocus();
    EXPECT_EQ(states->TypedPrefix(), "");
    QTest::keyClick(QApplication::focusWidget(), 'b');
    EXPECT_EQ(states->Key(), "BW");
}

TEST(StateIndexOfCodeTest, PositionInTheTableOrNordrheinWestfalen) {
    EXPECT_EQ(StateIndexOfCode("BW"), 0);
    EXPECT_EQ(StateIndexOfCode("SN"), 12);
    EXPECT_EQ(StateIndexOfCode("TH"), 15);
    EXPECT_EQ(StateIndexOfCode(""), 9);
    EXPECT_EQ(StateIndexOfCode("XX"), 9);
    EXPECT_EQ(StateIndexOfCode("sn"), 9);
}

}  // namespace
}  // namespace zim
