/*
 * Tests how TzimMultiButtonPanel places its visible buttons for each alignment, its height, tool
 * tips and flat look, exclusive button groups, and the ready-made save/cancel panel
 * TzimSpeicherButtonPanel. Every expected position follows from 80-pixel-wide buttons with a
 * 5-pixel margin and 5-pixel gaps for Left and Right, and equal shares of the free width for
 * Center. Positions are read after show() or a resize, since both lay the buttons out again.
 */
#include <QSignalSpy>

#include "controls/button_panel.h"
#include "tests/controls/qt_app.h"

namespace zim {
namespace {

using test::QtWidgetsTest;
using Alignment = TzimMultiButtonPanel::Alignment;

class ButtonPanelTest : public QtWidgetsTest {};

// Collects the x position of each button not explicitly hidden, in the panel's order. isHidden is
// used because it reflects hide() whether or not the panel is shown yet.
std::vector<int> Lefts(const TzimMultiButtonPanel& panel) {
    std::vector<int> lefts;
    for (const QToolButton* b : panel.Buttons()) {
        if (!b->isHidden()) {
            lefts.push_back(b->x());
        }
    }
    return lefts;
}

// Right with 325 and two buttons: the last starts at 325 - 5 - 80 = 240, the first 5 pixels before
// it at 240 - 5 - 80 = 155. Left starts at 5 and 5 + 80 + 5 = 90. Right with 400 and three
// buttons: 315, 230, 145.
TEST_F(ButtonPanelTest, ArrangementByAlignment) {
    struct Case {
        Alignment alignment;
        int width;
        int buttons;
        std::vector<int> lefts;
    };
    const Case cases[] = {
        {Alignment::Right, 325, 2, {155, 240}},  // the last ends 5 pixels before the edge
        {Alignment::Left, 325, 2, {5, 90}},
        {Alignment::Center, 325, 2, {55, 190}},       // free 165 / 3 = 55 on each side and between
        {Alignment::Center, 300, 3, {15, 110, 205}},  // free 60 / 4 = 15
        {Alignment::Right, 400, 3, {145, 230, 315}},
        {Alignment::Center, 100, 2, {-20, 40}},  // too narrow: the gap goes negative as computed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "width " << c.width << ", " << c.buttons << " buttons");
        // A new panel for each case, so no earlier layout carries over.
        TzimMultiButtonPanel panel;
        panel.SetButtonAlignment(c.alignment);
        for (int i = 0; i < c.buttons; ++i) {
            panel.AddButton(QString("B%1").arg(i), QString(), nullptr);
        }
        panel.resize(c.width, 28);
        panel.show();
        // The buttons' order from Buttons() is left to right, so the vector compares positions
        // button by button.
        EXPECT_EQ(Lefts(panel), c.lefts);
        for (const QToolButton* b : panel.Buttons()) {
            EXPECT_EQ(b->width(), 80);
            EXPECT_EQ(b->y(), 3);
        }
    }
}

// With B hidden, A and C take exactly the places of a two-button right-aligned row in the same
// width.
TEST_F(ButtonPanelTest, HiddenButtonsAreLeftOutAndTheRestCloseUp) {
    TzimMultiButtonPanel panel;
    panel.SetButtonAlignment(Alignment::Right);
    panel.AddButton("A", QString(), nullptr);
    QToolButton* middle = panel.AddButton("B", QString(), nullptr);
    panel.AddButton("C", QString(), nullptr);
    middle->hide();
    panel.resize(325, 28);
    panel.show();
    EXPECT_EQ(Lefts(panel), (std::vector<int>{155, 240}));
}

// The height is fixed at construction; the maximum height keeps layouts from stretching it.
TEST_F(ButtonPanelTest, PanelIs28PixelsHighAndButtonsTakeHintAndFlat) {
    TzimMultiButtonPanel panel;
    panel.SetFlat(true);
    int clicks = 0;
    QToolButton* b = panel.AddButton("Neu", "Neuen Termin anlegen", [&] { ++clicks; });
    EXPECT_EQ(panel.height(), 28);
    EXPECT_EQ(panel.maximumHeight(), 28);
    EXPECT_EQ(b->toolTip(), "Neuen Termin anlegen");
    EXPECT_TRUE(b->autoRaise());
    EXPECT_TRUE(b->icon().isNull());  // no glyph resource named
    b->click();
    EXPECT_EQ(clicks, 1);
    // Flat maps to autoRaise and can be switched back at any time.
    panel.SetFlat(false);
    EXPECT_FALSE(b->autoRaise());
}

// The fourth argument allows all buttons of the group up, the fifth is the group number; A and B
// share group 1 without it, C is alone in group 2 with it.
TEST_F(ButtonPanelTest, GroupedButtonsStayExclusive) {
    TzimMultiButtonPanel panel;
    QToolButton* a = panel.AddButton("A", QString(), nullptr, false, 1);
    QToolButton* b = panel.AddButton("B", QString(), nullptr, false, 1);
    QToolButton* c = panel.AddButton("C", QString(), nullptr, true, 2);
    a->click();
    EXPECT_TRUE(a->isChecked());
    b->click();
    EXPECT_TRUE(b->isChecked());
    EXPECT_FALSE(a->isChecked());
    b->click();  // the down button of a group without AllowAllUp stays down
    EXPECT_TRUE(b->isChecked());
    c->click();
    EXPECT_TRUE(c->isChecked());
    EXPECT_TRUE(b->isChecked());  // another group
    c->click();                   // AllowAllUp
    EXPECT_FALSE(c->isChecked());
}

// The captions carry '&' access keys.
TEST_F(ButtonPanelTest, SpeicherPanel) {
    TzimSpeicherButtonPanel panel;
    ASSERT_EQ(panel.Buttons().size(), 2u);
    EXPECT_EQ(panel.Buttons()[0]->text(), "&Speichern");
    EXPECT_EQ(panel.Buttons()[1]->text(), "&Abbruch");
    panel.SetButtonAlignment(Alignment::Right);
    // Laid out first at 300 pixels, so the check after the second resize proves that the new width
    // was used.
    panel.resize(300, 28);
    panel.show();
    // Every resize arranges again.
    panel.resize(325, 28);
    EXPECT_EQ(Lefts(panel), (std::vector<int>{155, 240}));

    // Each button raises its own signal and not the other's.
    QSignalSpy save(&panel, &TzimSpeicherButtonPanel::OnSpeichernClick);
    QSignalSpy cancel(&panel, &TzimSpeicherButtonPanel::OnAbbruchClick);
    panel.SpeichernButton()->click();
    EXPECT_EQ(save.count(), 1);
    EXPECT_EQ(cancel.count(), 0);
    panel.AbbruchButton()->click();
    EXPECT_EQ(cancel.count(), 1);

    // Enabling is set per button: Abbruch stays enabled.
    panel.SetbbSpeichernEnabled(false);
    EXPECT_FALSE(panel.SpeichernButton()->isEnabled());
    EXPECT_TRUE(panel.bbAbbruchEnabled());
    panel.SpeichernButton()->click();  // a disabled button raises nothing
    EXPECT_EQ(save.count(), 1);
    // A new caption replaces the text, access-key marker included.
    panel.SetbbSpeichernCaption("Übernehmen");
    EXPECT_EQ(panel.SpeichernButton()->text(), "Übernehmen");
    panel.SetbbAbbruchEnabled(false);
    EXPECT_FALSE(panel.AbbruchButton()->isEnabled());
}

}  // namespace
}  // namespace zim
