/*
 * Tests Tzim_Groupbox, a checkable group box whose title check box drives AllEnabled, and the
 * index handling of TzimRadioGroup. The fixture puts two line edits into the group so each test
 * can see whether the contents follow the check. AllEnabled and the check are expected to move
 * together whether they change through SetAllEnabled, through a click on the title or through
 * disabling the group itself. Disabling only a parent must leave them as they were. The radio test
 * walks ItemIndex through setting, clamping, clicking, clearing and replacing the items.
 */
#include <QLineEdit>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QVBoxLayout>

#include "controls/group_box.h"
#include "controls/radio_group.h"
#include "tests/controls/qt_app.h"

namespace zim {
namespace {

using test::QtWidgetsTest;

class GroupBoxTest : public QtWidgetsTest {
protected:
    GroupBoxTest() : group("Countdown") {
        // Both edits are children of the group, which is what lets the group's check state enable
        // and disable them.
        auto* layout = new QVBoxLayout(&group);
        edit = new QLineEdit(&group);
        inner = new QLineEdit(&group);
        layout->addWidget(edit);
        layout->addWidget(inner);
    }
    Tzim_Groupbox group;
    QLineEdit* edit;
    QLineEdit* inner;
};

TEST_F(GroupBoxTest, StartsTickedWithContentsEnabled) {
    EXPECT_TRUE(group.AllEnabled());
    EXPECT_TRUE(group.isChecked());
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_EQ(group.Caption(), "Countdown");
    group.SetCaption("Zählen");
    EXPECT_EQ(group.title(), "Zählen");
}

TEST_F(GroupBoxTest, AllEnabledSwitchesTheContents) {
    QSignalSpy clicks(&group, &Tzim_Groupbox::OnAfterClick);
    group.SetAllEnabled(false);
    EXPECT_FALSE(group.isChecked());
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_FALSE(inner->isEnabled());
    EXPECT_TRUE(group.isEnabled());  // the title check box stays usable
    group.SetAllEnabled(true);
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_EQ(clicks.count(), 0);  // only a click raises OnAfterClick
}

TEST_F(GroupBoxTest, ClickingTheTitleSetsAllEnabledBeforeOnAfterClick) {
    group.resize(200, 100);
    group.show();
    bool stateSeenByHandler = true;
    QObject::connect(&group, &Tzim_Groupbox::OnAfterClick, [&] { stateSeenByHandler = group.AllEnabled(); });
    // The option is filled by hand with the group's title and the check box subcontrol, so the
    // style can report where it places the title check box. Clicking that rectangle's centre
    // toggles the check under any style.
    QStyleOptionGroupBox option;
    option.initFrom(&group);
    option.subControls = QStyle::SC_GroupBoxCheckBox;
    option.text = group.title();
    option.lineWidth = 1;
    option.features = QStyleOptionFrame::None;
    const QRect box =
        group.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxCheckBox, &group);
    QTest::mouseClick(&group, Qt::LeftButton, Qt::NoModifier, box.center());
    EXPECT_FALSE(group.AllEnabled());
    // The handler already saw false, so AllEnabled was updated before OnAfterClick was raised.
    EXPECT_FALSE(stateSeenByHandler);
    EXPECT_FALSE(edit->isEnabled());
}

TEST_F(GroupBoxTest, DisablingClearsTheCheckAndReenablingKeepsContentsDisabled) {
    group.setEnabled(false);
    EXPECT_FALSE(group.isChecked());
    EXPECT_FALSE(group.AllEnabled());
    EXPECT_FALSE(edit->isEnabled());
    // Enabling the group again restores only the group. The check and the contents stay off until
    // SetAllEnabled(true).
    group.setEnabled(true);
    EXPECT_TRUE(group.isEnabled());
    EXPECT_FALSE(group.isChecked());
    EXPECT_FALSE(group.AllEnabled());
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_FALSE(inner->isEnabled());
    group.SetAllEnabled(true);
    EXPECT_TRUE(edit->isEnabled());
}

TEST_F(GroupBoxTest, ADisabledParentDoesNotClearTheCheck) {
    QWidget window;
    group.setParent(&window);
    window.setEnabled(false);
    window.setEnabled(true);
    EXPECT_TRUE(group.AllEnabled());
    EXPECT_TRUE(edit->isEnabled());
    // The group is detached before window goes out of scope, because a QWidget deletes its
    // children when destroyed and the group is a fixture member, not a heap object.
    group.setParent(nullptr);
}

TEST(RadioGroupTest, ItemIndex) {
    test::EnsureApp();
    TzimRadioGroup group("Zeitraum gilt", {"ohne Feiertage", "alle Tage"});
    QSignalSpy clicks(&group, &TzimRadioGroup::OnClick);
    // A new radio group starts with no item selected, which is index -1.
    EXPECT_EQ(group.ItemIndex(), -1);
    group.SetItemIndex(1);
    EXPECT_EQ(group.ItemIndex(), 1);
    EXPECT_TRUE(group.Button(1)->isChecked());
    group.SetItemIndex(7);  // clamped to the last item
    EXPECT_EQ(group.ItemIndex(), 1);
    group.Button(0)->click();
    EXPECT_EQ(group.ItemIndex(), 0);
    group.SetItemIndex(-1);
    EXPECT_EQ(group.ItemIndex(), -1);
    EXPECT_FALSE(group.Button(0)->isChecked());
    EXPECT_EQ(clicks.count(), 3);
    // Replacing the items also resets the selection to -1.
    group.SetItems({"a", "b", "c"});
    EXPECT_EQ(group.Count(), 3);
    EXPECT_EQ(group.Items(), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(group.ItemIndex(), -1);
}

}  // namespace
}  // namespace zim
