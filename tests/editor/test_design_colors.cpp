// The colour buttons that the options pages and the design dialog both create with one helper:
// each form shows them in the group where it lays them out, with their captions and hints, in
// the order Tab visits them.

#include <QGroupBox>

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "editor/design_dialog.h"
#include "editor/editor_test_support.h"

namespace zim {
namespace {

const std::vector<std::string> kCalendarCaptions = {"Samstage",     "Sonntage",    "Feiertage",
                                                    "Normal",       "Hintergrund", "Heute",
                                                    "Gitterlinien", "Schrift",     "Transparent"};

// A caption with what its button shows as tool tip and status tip; the others show none.
const std::pair<std::string, std::string> kHints[] = {
    {"Transparent", "Diese Farbe wird transparent dargestellt"},
    {"Countdown Schrift", "mehr als 16 Farben wählen"},
};

// The colour buttons that lie in a widget, in the order Tab visits them in their window.
std::vector<TzimColorButton*> ButtonsInTabOrder(const QWidget& area) {
    const QList<TzimColorButton*> inside = area.findChildren<TzimColorButton*>();
    QWidget* window = area.window();
    std::vector<TzimColorButton*> order;
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if (auto* button = qobject_cast<TzimColorButton*>(w); button && inside.contains(button))
            order.push_back(button);
    }
    return order;
}

std::vector<std::string> Captions(const std::vector<TzimColorButton*>& buttons) {
    std::vector<std::string> captions;
    for (const TzimColorButton* b : buttons)
        captions.push_back(b->text().toStdString());
    return captions;
}

void ExpectHints(const std::vector<TzimColorButton*>& buttons) {
    for (const TzimColorButton* b : buttons) {
        const std::string caption = b->text().toStdString();
        const auto* hint = std::find_if(std::begin(kHints), std::end(kHints),
                                        [&](const auto& h) { return h.first == caption; });
        const std::string expected = hint == std::end(kHints) ? "" : hint->second;
        EXPECT_EQ(b->toolTip().toStdString(), expected) << caption;
        EXPECT_EQ(b->statusTip().toStdString(), expected) << caption;
    }
}

const QGroupBox& GroupTitled(const QWidget& form, const char* title) {
    for (const QGroupBox* group : form.findChildren<QGroupBox*>()) {
        if (group->title() == QString::fromUtf8(title))
            return *group;
    }
    throw std::runtime_error(std::string("no group ") + title);
}

class DesignColorsTest : public test::EditorTest {};

TEST_F(DesignColorsTest, OptionsPagesShowTheNineCalendarColoursInTheirGroupAndTheNoteColourOnTheNotePage) {
    writeData("");
    Tam_Main& w = open();
    const std::vector<TzimColorButton*> calendar = ButtonsInTabOrder(GroupTitled(w, "Farben festlegen"));
    EXPECT_EQ(Captions(calendar), kCalendarCaptions);
    ExpectHints(calendar);

    const QWidget* notePage = w.pc->findChild<QWidget*>("ts_Notiz");
    ASSERT_NE(notePage, nullptr);
    const std::vector<TzimColorButton*> note = ButtonsInTabOrder(*notePage);
    EXPECT_EQ(Captions(note), std::vector<std::string>{"Notiz Hintergrund"});
    ExpectHints(note);
}

TEST_F(DesignColorsTest, DesignDialogShowsTheCalendarNoteAndCountdownColoursInOneGroup) {
    writeData("");
    Tam_Design d;
    const std::vector<TzimColorButton*> colors = ButtonsInTabOrder(GroupTitled(d, "Farben festlegen"));
    std::vector<std::string> expected = kCalendarCaptions;
    expected.push_back("Notiz Hintergrund");
    expected.push_back("Countdown Schrift");
    EXPECT_EQ(Captions(colors), expected);
    ExpectHints(colors);
}

}  // namespace
}  // namespace zim
