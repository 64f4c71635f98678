/*
 * Tests TzimColorButton and TzimFontButton against scripted dialog facades that count calls,
 * record the initial value and custom colours they received, and return a set answer or nullopt
 * for a cancel. The colour button's signals are logged in order, so a test sees whether the change
 * came between the before and after signals. Colour values are stored with red in the low byte, so
 * RGBColor(0x12, 0x34, 0x56) prints as 563412. Further tests check the painted face, that the
 * buttons never become a dialog's implicit default button, and that a font spec survives
 * conversion to a QFont and back.
 */
#include <QFontInfo>
#include <QRadioButton>
#include <QSignalSpy>
#include <QVBoxLayout>

#include "controls/color_button.h"
#include "controls/font_button.h"
#include "controls/form.h"
#include "support/scoped_state.h"
#include "tests/controls/qt_app.h"

namespace zim {
namespace {

using test::QtWidgetsTest;

class ColorButtonTest : public QtWidgetsTest {
protected:
    // Each handler appends to events, so the log shows the order in which the signals were raised
    // during one click.
    ColorButtonTest() : button("Samstage") {
        button.SetDialogFacade(&dialog);
        QObject::connect(&button, &TzimColorButton::OnBeforeDialog, [this] { events << "before"; });
        QObject::connect(&button, &TzimColorButton::OnColorChanged,
                         [this] { events << QString("changed %1").arg(button.Color(), 0, 16); });
        QObject::connect(&button, &TzimColorButton::OnAfterDialog, [this] { events << "after"; });
    }

    ScriptedColorDialog dialog;
    TzimColorButton button;
    QStringList events;
};

TEST_F(ColorButtonTest, Defaults) {
    EXPECT_EQ(button.Color(), clBtnFace);
    EXPECT_EQ(button.size(), QSize(80, 25));
    for (int i = 1; i <= 8; ++i) {
        EXPECT_EQ(button.UserColor(i), clBlack);
    }
}

// The dialog gets the current yellow as its initial colour; the answer is stored with red in the
// low byte and logged between "before" and "after".
TEST_F(ColorButtonTest, ConfirmTakesTheColourBetweenBeforeAndAfter) {
    button.SetColor(clYellow);
    dialog.setAnswer(QColor(0x12, 0x34, 0x56));
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(dialog.calls, 1);
    EXPECT_EQ(dialog.lastInitial, QColor(255, 255, 0));
    EXPECT_EQ(button.Color(), RGBColor(0x12, 0x34, 0x56));
    EXPECT_EQ(events, (QStringList{"before", "changed 563412", "after"}));
}

// A cancel still raises before and after but no change.
TEST_F(ColorButtonTest, CancelLeavesTheColourAndRaisesOnlyBeforeAndAfter) {
    button.SetColor(clTeal);
    dialog.setAnswer(std::nullopt);
    button.click();
    EXPECT_EQ(dialog.calls, 1);
    EXPECT_EQ(button.Color(), clTeal);
    EXPECT_EQ(events, (QStringList{"before", "after"}));
}

TEST_F(ColorButtonTest, CustomColoursAreTheFixedEightThenTheUserColours) {
    button.SetUserColor(1, clRed);
    button.SetUserColor(2, RGBColor(1, 2, 3));
    button.SetUserColor(8, clWindow);  // a system colour is offered resolved
    // The design dialog puts the colour picked from its preview into UserColor3 here.
    QObject::connect(&button, &TzimColorButton::OnBeforeDialog, [this] { button.SetUserColor(3, clAqua); });
    button.click();

    // The fixed entries as stored colour values (low byte red): A6CAF0, C0DCC0, FFFBF0,
    // A56E3A, 808000, F0CAA6, 00CCEE, BBAACC.
    const std::array<QColor, 16> expected = {
        QColor(0xF0, 0xCA, 0xA6), QColor(0xC0, 0xDC, 0xC0),
        QColor(0xF0, 0xFB, 0xFF), QColor(0x3A, 0x6E, 0xA5),
        QColor(0x00, 0x80, 0x80), QColor(0xA6, 0xCA, 0xF0),
        QColor(0xEE, 0xCC, 0x00), QColor(0xCC, 0xAA, 0xBB),
        QColor(255, 0, 0),  // I: UserColor1 red, "0000FF" as a stored colour
        QColor(1, 2, 3),          QColor(0, 255, 255),
        QColor(0, 0, 0),          QColor(0, 0, 0),
        QColor(0, 0, 0),          QColor(0, 0, 0),
        QColorOf(clWindow)};
    for (int i = 0; i < 16; ++i) {
        // Labelled by slot letter: index 8 is I, index 15 is P.
        EXPECT_EQ(dialog.lastCustomColors[i], expected[i]) << "custom colour " << char('A' + i);
    }
    // In this test run clWindow resolves to white, which is what slot P received.
    EXPECT_EQ(QColorOf(clWindow), QColor(255, 255, 255));
}

// The button other has no facade of its own, so its click goes to the default facade in force for
// this test, and Qt::blue comes back as clBlue.
TEST_F(ColorButtonTest, DefaultFacadeServesButtonsWithoutTheirOwn) {
    ScriptedColorDialog shared;
    shared.setAnswer(QColor(Qt::blue));
    const test::ScopedSetting<ColorDialogFacade*> defaultDialog(&TzimColorButton::SetDefaultDialogFacade,
                                                                &shared, nullptr);
    TzimColorButton other;
    other.click();
    EXPECT_EQ(shared.calls, 1);
    EXPECT_EQ(other.Color(), clBlue);
}

TEST_F(ColorButtonTest, FaceShowsTheColour) {
    button.SetColor(clRed);
    button.show();
    // Pixel (5, 5) is just inside the 4-pixel inset; width - 6 and height - 6 are the same
    // distance from the far corner.
    QImage face = button.grab().toImage();
    // The cell fills the button inset by 4 pixels; its caption sits in the middle.
    EXPECT_EQ(face.pixelColor(5, 5), QColor(255, 0, 0));
    EXPECT_EQ(face.pixelColor(face.width() - 6, face.height() - 6), QColor(255, 0, 0));
    button.SetColor(clLime);
    face = button.grab().toImage();
    EXPECT_EQ(face.pixelColor(5, 5), QColor(0, 255, 0));
    // Black caption on lime somewhere in the middle row band.
    bool blackText = false;
    // The 10- and 8-pixel borders keep the search inside the coloured cell, away from the button
    // frame.
    for (int x = 10; x < face.width() - 10; ++x) {
        for (int y = 8; y < face.height() - 8; ++y) {
            blackText |= face.pixelColor(x, y) == QColor(0, 0, 0);
        }
    }
    EXPECT_TRUE(blackText);
}

TEST_F(ColorButtonTest, IsNeverTheImplicitDefaultButtonOfItsDialog) {
    // A dialog without a default button: Qt would make the first push button the default,
    // and Enter on a radio button would open the colour dialog.
    Tak_Form form;
    auto* layout = new QVBoxLayout(&form);
    auto* radio = new QRadioButton("eins", &form);
    auto* colour = new TzimColorButton("Farbe", &form);
    auto* font = new TzimFontButton("Schrift", &form);
    ScriptedFontDialog fonts;
    font->SetDialogFacade(&fonts);
    ScriptedColorDialog colours;
    colour->SetDialogFacade(&colours);
    layout->addWidget(radio);
    layout->addWidget(colour);
    layout->addWidget(font);
    ASSERT_TRUE(test::ShowActive(&form));
    radio->setFocus();
    // Return on the radio button would press an implicit default button; neither dialog may open.
    QTest::keyClick(radio, Qt::Key_Return);
    EXPECT_EQ(colours.calls, 0);
    EXPECT_EQ(fonts.calls, 0);
    // Enter on the focused button itself still presses it.
    colour->setFocus();
    QTest::keyClick(colour, Qt::Key_Return);
    EXPECT_EQ(colours.calls, 1);
}

class FontButtonTest : public QtWidgetsTest {};

// The chosen face, size, bold and italic are taken; the colour stays red, since a QFont carries
// none.
TEST_F(FontButtonTest, ConfirmTakesTheFontAndKeepsTheColour) {
    TzimFontButton button("Schrift");
    ScriptedFontDialog dialog;
    button.SetDialogFacade(&dialog);
    button.SetFontSpec({"Liberation Sans", 10, 0, clRed});
    QSignalSpy changed(&button, &TzimFontButton::OnFontChanged);

    QFont chosen("Liberation Serif");
    chosen.setPointSize(14);
    chosen.setBold(true);
    chosen.setItalic(true);
    dialog.setAnswer(chosen);
    button.click();
    EXPECT_EQ(dialog.lastInitial.family(), "Liberation Sans");
    EXPECT_EQ(dialog.lastInitial.pointSize(), 10);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(button.FontSpec(), (TFontSpec{"Liberation Serif", 14, kFontBold | kFontItalic, clRed}));
    EXPECT_EQ(button.font().pointSize(), 14);
    EXPECT_TRUE(button.font().bold());

    // A cancel raises no change and leaves the 14-point font.
    dialog.setAnswer(std::nullopt);  // cancel
    button.click();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(button.FontSpec().size, 14);
}

// drawn is the family actually used to draw the stored face, which may differ from "Arial" when
// that face is served under another name.
TEST_F(FontButtonTest, AStoredFaceServedUnderAnotherNameIsShownAsDrawnAndKept) {
    TzimFontButton button("Schrift");
    ScriptedFontDialog dialog;
    button.SetDialogFacade(&dialog);
    button.SetFontSpec({"Arial", 12, kFontBold, clRed});
    const QString drawn = QFontInfo(WidgetPointFont(button.FontSpec())).family();

    // OK on the face as it is drawn keeps the stored name.
    QFont kept = WidgetPointFont(button.FontSpec());
    kept.setFamily(drawn);
    dialog.setAnswer(kept);
    button.click();
    // The dialog opens on the face as drawn, not on the stored name.
    EXPECT_EQ(dialog.lastInitial.family(), drawn);
    EXPECT_EQ(button.FontSpec(), (TFontSpec{"Arial", 12, kFontBold, clRed}));

    // Another face is taken as chosen.
    QFont other = kept;
    other.setFamily("Liberation Mono");
    dialog.setAnswer(other);
    button.click();
    EXPECT_EQ(button.FontSpec().name, "Liberation Mono");
}

// A plain TEST, so it creates the application itself before building fonts.
TEST(FontSpecTest, QFontRoundTrip) {
    test::EnsureApp();
    const TFontSpec spec{"Liberation Mono", 12, kFontUnderline | kFontStrikeOut, clBlue};
    const QFont font = WidgetPointFont(spec);
    EXPECT_TRUE(font.underline());
    EXPECT_TRUE(font.strikeOut());
    EXPECT_FALSE(font.bold());
    // Converting back with the same colour gives an equal spec, style flags included.
    EXPECT_EQ(FontSpecOf(font, clBlue), spec);
}

}  // namespace
}  // namespace zim
