// The option tabs of the main window: every change marks the window modified, the countdown
// panel, the picture actions, the design action's enabling and the two previews.

#include <QFontDatabase>
#include <QRadioButton>
#include <QTest>

#include <filesystem>

#include "controls/color_button.h"
#include "controls/font_button.h"
#include "core/day_model.h"
#include "core/design.h"
#include "core/gfx/pictures.h"
#include "editor/editor_test_support.h"
#include "platform/folders.h"
#include "support/scoped_state.h"

namespace zim {
namespace {

namespace fs = std::filesystem;
using test::EditorTest;

// Windows without a scripted colour dialog would open a real one.
class OptionsTest : public EditorTest {
protected:
    ScriptedColorDialog colors_;
    // Declared after colors_, so the scripted dialog is built before it becomes every colour
    // button's default facade and is destroyed only after this setting ends; nullptr is the value
    // handed back when it does.
    test::ScopedSetting<ColorDialogFacade*> colorDialog_{&TzimColorButton::SetDefaultDialogFacade, &colors_,
                                                         nullptr};
};

// One row of the modification test: name labels a failing case, and change performs a single edit
// on a freshly opened window, with the scripted colour dialog for colour buttons.
struct ChangeCase {
    const char* name;
    std::function<void(Tam_Main&, ScriptedColorDialog&)> change;
};

// Every control on the option pages gets one case; any case whose edit leaves the window
// unmodified fails under its own name.
TEST_F(OptionsTest, EveryOptionControlMarksTheWindowModified) {
    // Builds a case from a pointer to a colour button member: an answer is queued first so the
    // click takes the colour from the scripted dialog.
    const auto colorButton = [](TzimColorButton* OptionsPages::*button) {
        return [button](Tam_Main& w, ScriptedColorDialog& colors) {
            colors.setAnswer(QColor(1, 2, 3));
            (w.Options().*button)->click();
        };
    };
    // Builds a case that appends "7" to the given line edit, which changes its text whatever it
    // held.
    const auto typing = [](QLineEdit* OptionsPages::*field) {
        return [field](Tam_Main& w, ScriptedColorDialog&) { QTest::keyClicks(w.Options().*field, "7"); };
    };
    // Builds a case that clicks the radio button at the given index of a group; for
    // rg_atmCountdown index 3 is used, which differs from the initial choice 2 seen in the
    // out-of-range test below.
    const auto radio = [](TzimRadioGroup* OptionsPages::*group, int index) {
        return [group, index](Tam_Main& w, ScriptedColorDialog&) {
            QTest::mouseClick((w.Options().*group)->Button(index), Qt::LeftButton);
        };
    };
    // Colour buttons, numeric fields, radio groups and the remaining special controls (note, two
    // path editors, countdown date, state list) are all covered here.
    const ChangeCase cases[] = {
        {"Samstage", colorButton(&OptionsPages::bb_FarbeSA)},
        {"Sonntage", colorButton(&OptionsPages::bb_FarbeSO)},
        {"Feiertage", colorButton(&OptionsPages::bb_FarbeFT)},
        {"Normal", colorButton(&OptionsPages::bb_FarbeNormal)},
        {"Hintergrund", colorButton(&OptionsPages::bb_FarbeHG)},
        {"Heute", colorButton(&OptionsPages::bb_FarbeHeute)},
        {"Gitterlinien", colorButton(&OptionsPages::bb_FarbeGitter)},
        {"Schrift", colorButton(&OptionsPages::bb_FarbeSchrift)},
        {"Transparent", colorButton(&OptionsPages::bb_FarbeTransparent)},
        {"Notiz Hintergrund", colorButton(&OptionsPages::bb_NotizHG)},
        {"weitere Fontfarben", colorButton(&OptionsPages::bb_FontColor)},
        {"Breite", typing(&OptionsPages::ed_Breite)},
        {"Hoehe", typing(&OptionsPages::ed_Hoehe)},
        {"XOffset", typing(&OptionsPages::ed_XOffset)},
        {"YOffset", typing(&OptionsPages::ed_YOffset)},
        {"TagBreite", typing(&OptionsPages::ed_TagBreite)},
        {"TagHoehe", typing(&OptionsPages::ed_TagHoehe)},
        {"TagRand", typing(&OptionsPages::ed_TagRand)},
        {"GrafikX", typing(&OptionsPages::ed_GrafikX)},
        {"GrafikY", typing(&OptionsPages::ed_GrafikY)},
        {"NotizX", typing(&OptionsPages::ed_NotizX)},
        {"NotizY", typing(&OptionsPages::ed_NotizY)},
        {"GrafikD", typing(&OptionsPages::ed_GrafikD)},
        {"Anzeigemodus", radio(&OptionsPages::rg_Anzeige, 1)},
        {"Ausrichtung", radio(&OptionsPages::rg_TermineAusrichtung, 0)},
        {"Ausgabe als", radio(&OptionsPages::rg_AusgabeAls, 1)},
        {"Zählen außer", radio(&OptionsPages::rg_atmCountdown, 3)},
        {"Notiz", [](Tam_Main& w, ScriptedColorDialog&) { QTest::keyClicks(w.Options().meNotiz, "Milch"); }},
        {"GrafikV", [](Tam_Main& w,
                       ScriptedColorDialog&) { QTest::keyClicks(w.Options().ed_GrafikV->LineEdit(), "x"); }},
        {"Ausgabeverzeichnis",
         [](Tam_Main& w, ScriptedColorDialog&) { QTest::keyClicks(w.Options().ed_bmp->LineEdit(), "x"); }},
        {"CountdownDatum",
         [](Tam_Main& w, ScriptedColorDialog&) {
             // The date is set directly rather than typed; setting it must count as a change just
             // like typing.
             w.Options().ed_Countdown->SetDate(EncodeDate(2030, 1, 1));
         }},
        {"Bundesland",
         [](Tam_Main& w, ScriptedColorDialog&) { QTest::keyClick(w.Options().cb_Bundesland, Qt::Key_H); }},
    };
    // An empty data file, so every control starts from its defaults.
    writeData("");
    for (const ChangeCase& c : cases) {
        // Each case opens its own window, so a modification made by the previous case cannot hide
        // a control that never marks the window.
        Tam_Main& w = open();
        // Checks the starting state, so the later check proves that this one change set the flag.
        ASSERT_FALSE(w.Modified()) << c.name;
        c.change(w, colors_);
        EXPECT_TRUE(w.Modified()) << c.name;
    }
    // None of the edits may raise a message box.
    EXPECT_TRUE(messages_.shown().empty());
}

// The pages expose one binding table whose order matches OptionsPageKeys; each row pairs a key
// with a named control and a save function.
TEST_F(OptionsTest, OneTableBindsEveryKeyOfThePagesToItsControl) {
    const std::pair<std::string_view, const char*> expected[] = {
        {"Modus", "rg_Anzeige"},
        {"FarbeSA", "bb_FarbeSA"},
        {"FarbeSO", "bb_FarbeSO"},
        {"FarbeFT", "bb_FarbeFT"},
        {"FarbeNormal", "bb_FarbeNormal"},
        {"FarbeHG", "bb_FarbeHG"},
        {"FarbeHeute", "bb_FarbeHeute"},
        {"FarbeGitter", "bb_FarbeGitter"},
        {"FarbeSchrift", "bb_FarbeSchrift"},
        {"FarbeTransparent", "bb_FarbeTransparent"},
        {"Breite", "ed_Breite"},
        {"Hoehe", "ed_Hoehe"},
        {"XOffset", "ed_XOffset"},
        {"YOffset", "ed_YOffset"},
        {"CountdownFont", "bb_CountdownFont"},
        {"CountdownDatum", "ed_Countdown"},
        {"CountdownATM", "rg_atmCountdown"},
        {"GrafikX", "ed_GrafikX"},
        {"GrafikY", "ed_GrafikY"},
        {"GrafikD", "ed_GrafikD"},
        {"GrafikV", "ed_GrafikV"},
        {"Bundesland", "cb_Bundesland"},
        {"AusgabeAls", "rg_AusgabeAls"},
        {"NotizX", "ed_NotizX"},
        {"NotizY", "ed_NotizY"},
        {"NotizHG", "bb_NotizHG"},
        {"TagBreite", "ed_TagBreite"},
        {"TagHoehe", "ed_TagHoehe"},
        {"TagRand", "ed_TagRand"},
        {"TerminAusrichtung", "rg_TermineAusrichtung"},
        {"Ausgabeverzeichnis", "ed_bmp"},
    };
    writeData("");
    Tam_Main& w = open();
    const auto& bindings = w.Options().Bindings();
    // Both sizes are checked first, so indexing expected and OptionsPageKeys inside the loop stays
    // in range.
    ASSERT_EQ(bindings.size(), std::size(expected));
    ASSERT_EQ(OptionsPageKeys().size(), std::size(expected));
    for (size_t i = 0; i < bindings.size(); ++i) {
        const OptionsPages::Binding& b = bindings[i];
        EXPECT_EQ(b.key, expected[i].first) << i;
        EXPECT_EQ(b.key, OptionsPageKeys()[i]) << i;
        // Checked before objectName is read, since a null control would crash the rest of the row.
        ASSERT_NE(b.control, nullptr) << b.key;
        EXPECT_EQ(b.control->objectName(), expected[i].second) << b.key;
        // Its control lies on one of the pages.
        EXPECT_TRUE(w.pc->isAncestorOf(b.control)) << b.key;
        // A row writes its own key and no other.
        IniFile ini(root() + "eine_zeile.ini");
        // Saving a single row into a fresh IniFile must leave exactly that row's key in section
        // Standard.
        b.save(ini);
        EXPECT_EQ(ini.readSection("Standard"), std::vector<std::string>{std::string(b.key)}) << b.key;
    }
}

// The countdown button mirrors three sources: its background follows FarbeNormal, its text colour
// follows bb_FontColor, and its face, size and style come from the font dialog.
TEST_F(OptionsTest, CountdownPanelFollowsNormalColourFontColourAndFontDialog) {
    writeData("", "FarbeNormal=clTeal\nCountdownFont=Arial;12;0;0\n");
    Tam_Main& w = open();
    // Shows the sample text "99" rather than the font name.
    EXPECT_EQ(w.Options().bb_CountdownFont->text(), "99");
    EXPECT_EQ(w.Options().bb_CountdownFont->toolTip(), "Font ändern");
    EXPECT_EQ(w.Options().bb_FontColor->toolTip(), "mehr als 16 Farben wählen");
    // clTeal loaded from the file appears as the panel's window colour 0,128,128.
    EXPECT_EQ(w.Options().bb_CountdownFont->palette().color(QPalette::Window), QColor(0, 128, 128));

    colors_.setAnswer(QColor(255, 255, 0));
    w.Options().bb_FarbeNormal->click();
    // Choosing yellow for the normal colour is carried over at once to the countdown panel's
    // BackColor and palette.
    EXPECT_EQ(w.Options().bb_CountdownFont->BackColor(), clYellow);
    EXPECT_EQ(w.Options().bb_CountdownFont->palette().color(QPalette::Window), QColor(255, 255, 0));

    colors_.setAnswer(QColor(255, 0, 0));
    // bb_FontColor writes only the colour part of the countdown font spec; face, size and style
    // stay.
    w.Options().bb_FontColor->click();
    EXPECT_EQ(w.Options().bb_CountdownFont->FontSpec().color, clRed);
    EXPECT_EQ(w.Options().bb_CountdownFont->palette().color(QPalette::WindowText), QColor(255, 0, 0));

    // The font dialog changes face, size and style; the colour stays.
    ScriptedFontDialog fonts;
    // Installs the scripted font dialog so the click below opens no real dialog.
    w.SetFontDialog(&fonts);
    QFont chosen("Liberation Serif");
    chosen.setPointSize(20);
    chosen.setBold(true);
    fonts.setAnswer(chosen);
    // Cleared so that the check after the click proves the font change alone marks the window.
    w.SetModified(false);
    QTest::mouseClick(w.Options().bb_CountdownFont, Qt::LeftButton);
    EXPECT_EQ(fonts.calls, 1);
    // The dialog starts from the stored size 12, not from the font it will answer.
    EXPECT_EQ(fonts.lastInitial.pointSize(), 12);
    // TFontSpec holds name, size, style flags and colour; the colour stays clRed from the earlier
    // bb_FontColor pick.
    EXPECT_EQ(w.Options().bb_CountdownFont->FontSpec(),
              (TFontSpec{"Liberation Serif", 20, kFontBold, clRed}));
    EXPECT_TRUE(w.Modified());

    // Cancelled: nothing changes.
    w.SetModified(false);
    // nullopt plays the cancelled dialog.
    fonts.setAnswer(std::nullopt);
    QTest::mouseClick(w.Options().bb_CountdownFont, Qt::LeftButton);
    EXPECT_EQ(w.Options().bb_CountdownFont->FontSpec().size, 20);
    EXPECT_FALSE(w.Modified());

    w.SaveData();
    // The stored form is name;size;style;colour, so bold 20 point red reads "Liberation
    // Serif;20;1;255".
    EXPECT_EQ(stored("Standard", "CountdownFont"), "Liberation Serif;20;1;255");
    EXPECT_EQ(stored("Standard", "FarbeNormal"), "clYellow");
}

// The dialog is given a family that QFontDatabase lists, yet an unchanged answer must not replace
// the stored name with that family.
TEST_F(OptionsTest, FontDialogShowsTheDrawnFaceAndKeepsTheStoredName) {
    // Arial is drawn by a substitute that the font list knows under its own family name.
    writeData("", "CountdownFont=Arial;14;1;255\n");
    Tam_Main& w = open();
    ScriptedFontDialog fonts;
    w.SetFontDialog(&fonts);

    // The dialog is handed a family it lists, bold and 14 points as stored.
    QTest::mouseClick(w.Options().bb_CountdownFont, Qt::LeftButton);
    ASSERT_EQ(fonts.calls, 1);
    const QFont shown = fonts.lastInitial;
    // Whatever family the dialog receives must be one the font database lists, with the stored
    // bold style and 14 points.
    EXPECT_TRUE(QFontDatabase::families().contains(shown.family())) << shown.family().toStdString();
    EXPECT_TRUE(shown.bold());
    EXPECT_EQ(shown.pointSize(), 14);
    // Merely opening the dialog must not mark the window.
    EXPECT_FALSE(w.Modified());

    // OK without a change keeps what was stored.
    fonts.setAnswer(shown);
    QTest::mouseClick(w.Options().bb_CountdownFont, Qt::LeftButton);
    // Answering with exactly the font that was shown keeps "Arial" as stored, not the substitute
    // family.
    EXPECT_EQ(w.Options().bb_CountdownFont->FontSpec(), (TFontSpec{"Arial", 14, kFontBold, 255}));

    // Another face chosen in the dialog is taken as it is.
    QFont serif = shown;
    serif.setFamily("Liberation Serif");
    serif.setBold(false);
    fonts.setAnswer(serif);
    QTest::mouseClick(w.Options().bb_CountdownFont, Qt::LeftButton);
    // A different family is taken as given; clearing bold turns the style to 0, while size 14 and
    // colour 255 carry over.
    EXPECT_EQ(w.Options().bb_CountdownFont->FontSpec(), (TFontSpec{"Liberation Serif", 14, 0, 255}));
}

// ax_DesignV follows whether the GrafikV text names an existing directory, re-evaluated on typing,
// browsing, SetText and UpdateEntryActions.
TEST_F(OptionsTest, DesignActionIsEnabledExactlyWhileTheFolderExists) {
    fs::create_directories(root() + "Bilder/Serie");
    writeData("", "GrafikV=" + root() + "Bilder/Serie\n");
    Tam_Main& w = open();
    EXPECT_TRUE(w.ax_DesignV->isEnabled());
    // Appending "xyz" makes the path name a folder that does not exist.
    QTest::keyClicks(w.Options().ed_GrafikV->LineEdit(), "xyz");
    EXPECT_FALSE(w.ax_DesignV->isEnabled());
    // The chooser is replaced so Browse returns the Bilder folder without opening a dialog.
    w.Options().ed_GrafikV->SetChooser(
        [&](QWidget*, const QString&) { return QString::fromStdString(root() + "Bilder"); });
    w.Options().ed_GrafikV->Browse();
    EXPECT_TRUE(w.ax_DesignV->isEnabled());
    // A file is no folder.
    writeFile(root() + "Bilder/bild.jpg", "x");
    w.Options().ed_GrafikV->SetText(QString::fromStdString(root() + "Bilder/bild.jpg"));
    EXPECT_FALSE(w.ax_DesignV->isEnabled());
    // Selecting in a list re-evaluates it too.
    w.Options().ed_GrafikV->SetText(QString::fromStdString(root() + "Bilder"));
    // Removing the folder alone changes no control; only the explicit UpdateEntryActions call
    // re-checks the disk.
    fs::remove_all(root() + "Bilder");
    w.UpdateEntryActions();
    EXPECT_FALSE(w.ax_DesignV->isEnabled());
}

// ax_Grafik asks the picture dialog for a file and writes the answer into ed_GrafikD; a cancel
// leaves the field and the modified flag alone.
TEST_F(OptionsTest, LoadPictureTakesTheChosenFile) {
    writeData("");
    Tam_Main& w = open();
    ScriptedPictureDialog dialog;
    w.SetPictureDialog(&dialog);
    // nullopt plays a cancelled dialog.
    dialog.SetAnswer(std::nullopt);
    w.ax_Grafik->trigger();
    EXPECT_EQ(dialog.calls, 1);
    // The prompt is no file: the dialog opens in the pictures folder.
    EXPECT_EQ(dialog.lastFolder.toStdString(), UserPicturesFolder());
    EXPECT_EQ(w.Options().ed_GrafikD->text(), "(Bitte Hintergrundbild wählen...)");
    EXPECT_FALSE(w.Modified());

    // The answer need not exist on disk; the field takes the path as returned.
    dialog.SetAnswer(QString::fromStdString(root() + "Bilder/see.png"));
    w.ax_Grafik->trigger();
    EXPECT_EQ(w.Options().ed_GrafikD->text().toStdString(), root() + "Bilder/see.png");
    EXPECT_TRUE(w.Modified());
    // The filter offered to the dialog covers BMP, JPEG and PNG.
    EXPECT_TRUE(PictureFileFilter().contains("*.bmp"));
    EXPECT_TRUE(PictureFileFilter().contains("*.jpg"));
    EXPECT_TRUE(PictureFileFilter().contains("*.png"));
}

// ax_GrafikUR sets the picture position to the canvas size minus the picture size, so the
// picture's lower right corner meets the canvas corner.
TEST_F(OptionsTest, BottomRightPlacesThePictureInTheCorner) {
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    fs::create_directories(root() + "Bilder");
    WriteBmp(picture, root() + "Bilder/bild.bmp");
    // A file with a picture extension but no picture inside, to reach the decode failure.
    writeFile(root() + "Bilder/kaputt.jpg", "kein JPEG");
    writeData("", "Breite=1024\nHoehe=768\nGrafikX=5\nGrafikY=6\n");
    Tam_Main& w = open();

    // No such file: nothing happens.
    w.Options().ed_GrafikD->setText(QString::fromStdString(root() + "Bilder/fehlt.bmp"));
    // With no file at the path the action returns quietly, and X stays 5.
    w.ax_GrafikUR->trigger();
    EXPECT_EQ(w.Options().ed_GrafikX->text(), "5");
    EXPECT_TRUE(messages_.shown().empty());

    // A picture that cannot be decoded: the error box, the fields stay.
    w.Options().ed_GrafikD->setText(QString::fromStdString(root() + "Bilder/kaputt.jpg"));
    w.ax_GrafikUR->trigger();
    EXPECT_EQ(w.Options().ed_GrafikX->text(), "5");
    EXPECT_EQ(w.Options().ed_GrafikY->text(), "6");
    ASSERT_FALSE(messages_.shown().empty());
    EXPECT_EQ(messages_.shown().back().kind, MessageKind::Error);

    w.Options().ed_GrafikD->setText(QString::fromStdString(root() + "Bilder/bild.bmp"));
    // With a readable 200×100 picture on a 1024×768 canvas, X = 1024 − 200 = 824 and Y = 768 − 100
    // = 668, replacing the old 5 and 6.
    w.ax_GrafikUR->trigger();
    EXPECT_EQ(w.Options().ed_GrafikX->text(), "824");
    EXPECT_EQ(w.Options().ed_GrafikY->text(), "668");
}

// ---------------------------------------------------------------------------------------------
// Loading and saving

TEST_F(EditorTest, OptionsRoundTrip) {
    // eins.bmp only needs to exist; a missing GrafikD path would be replaced by the prompt, as the
    // next test shows.
    fs::create_directories(root() + "Bilder/Serie");
    writeFile(root() + "Bilder/eins.bmp", "BM");
    // Breite, AusgabeAls and Ausgabeverzeichnis are left out, so their saved values below are the
    // defaults 320, index 0 and out().
    const std::string standard =
        "Modus=2\nFarbeSA=clAqua\nFarbeSO=clLime\nFarbeFT=$000000FF\nFarbeNormal=clWhite\nFarbeHG=clNavy\n"
        "FarbeHeute=clYellow\nFarbeGitter=clGray\nFarbeSchrift=clMaroon\nFarbeTransparent=clBlack\n"
        "GrafikX=12\nGrafikY=-7\nTagBreite=90\nTagHoehe=70\nTagRand=3\nTerminAusrichtung=2\n"
        "NotizHG=clSilver\nNotizX=11\nNotizY=22\nGrafikD=\"" +
        root() + "Bilder/eins.bmp\"\nGrafikV=" + root() +
        "Bilder/Serie\nCountdownFont=Liberation Serif;14;3;255\nCountdownDatum=24.12.2030\nCountdownATM=1\n"
        "Bundesland=BY\n";
    writeData("", standard);
    Tam_Main& w = open();
    EXPECT_EQ(w.Options().rg_Anzeige->ItemIndex(), 2);
    // The hex form from the file is read back as clRed and saved under that name below.
    EXPECT_EQ(w.Options().bb_FarbeFT->Color(), clRed);
    EXPECT_EQ(w.Options().bb_FarbeHG->Color(), clNavy);
    EXPECT_EQ(w.Options().ed_GrafikY->text(), "-7");
    EXPECT_EQ(w.Options().rg_TermineAusrichtung->ItemIndex(), 2);
    EXPECT_EQ(w.Options().ed_GrafikD->text().toStdString(), root() + "Bilder/eins.bmp");
    EXPECT_EQ(w.Options().ed_GrafikV->Text().toStdString(), root() + "Bilder/Serie");
    EXPECT_TRUE(w.ax_DesignV->isEnabled());
    EXPECT_EQ(w.Options().bb_CountdownFont->FontSpec(), (TFontSpec{"Liberation Serif", 14, 3, 255}));
    // The countdown background follows FarbeNormal, here clWhite.
    EXPECT_EQ(w.Options().bb_CountdownFont->BackColor(), clWhite);
    // bb_FontColor takes its colour from the countdown font spec, 255.
    EXPECT_EQ(w.Options().bb_FontColor->Color(), 255);
    EXPECT_EQ(DateToText(w.Options().ed_Countdown->Date()), "24.12.2030");
    EXPECT_EQ(w.Options().rg_atmCountdown->ItemIndex(), 1);
    EXPECT_EQ(w.Options().rg_AusgabeAls->ItemIndex(), 0);
    EXPECT_EQ(w.Options().cb_Bundesland->Key(), "BY");
    EXPECT_EQ(w.Options().cb_Bundesland->currentText(), "Bayern");
    // The state list holds 17 entries.
    EXPECT_EQ(w.Options().cb_Bundesland->count(), 17);
    // The state chosen on the options page is also what the multi-date dialog receives.
    EXPECT_EQ(w.MultiDialogState(), TBundesLand::BY);
    EXPECT_FALSE(w.Modified());

    // Loading left the window unmodified, so the flag is set before saving.
    w.SetModified(true);
    w.SaveData();
    // GrafikD was quoted in the input but is compared here without quotes.
    const std::pair<const char*, std::string> expected[] = {
        {"Modus", "2"},
        {"FarbeSA", "clAqua"},
        {"FarbeFT", "clRed"},
        {"FarbeHG", "clNavy"},
        {"FarbeTransparent", "clBlack"},
        {"GrafikY", "-7"},
        {"TagRand", "3"},
        {"TerminAusrichtung", "2"},
        {"NotizHG", "clSilver"},
        {"NotizY", "22"},
        {"GrafikD", root() + "Bilder/eins.bmp"},
        {"GrafikV", root() + "Bilder/Serie"},
        {"CountdownFont", "Liberation Serif;14;3;255"},
        {"CountdownDatum", "24.12.2030"},
        {"CountdownATM", "1"},
        {"Bundesland", "BY"},
        {"Breite", "320"},
        {"Ausgabeverzeichnis", out()},
    };
    for (const auto& [key, value] : expected)
        EXPECT_EQ(stored("Standard", key), value) << key;
}

// Unusable stored values fall back: CountdownATM=7 keeps choice 2, paths that do not exist show
// their prompts, and the unknown state XX gives an empty key and NW for the multi-date dialog.
TEST_F(EditorTest, CountdownModeOutOfRangeKeepsTheInitialChoiceAndMissingPathsKeepThePrompts) {
    writeData("", "CountdownATM=7\nGrafikD=" + root() + "fehlt.jpg\nGrafikV=" + root() +
                      "fehlt\nBundesland=XX\nAusgabeAls=1\n");
    Tam_Main& w = open();
    EXPECT_EQ(w.Options().rg_atmCountdown->ItemIndex(), 2);
    EXPECT_EQ(w.Options().ed_GrafikD->text(), "(Bitte Hintergrundbild wählen...)");
    EXPECT_EQ(w.Options().ed_GrafikV->Text(), "(Bitte Verzeichnis wählen...)");
    EXPECT_EQ(w.Options().cb_Bundesland->Key(), "");
    EXPECT_EQ(w.MultiDialogState(), TBundesLand::NW);
    // AusgabeAls=1 is valid and is read as given.
    EXPECT_EQ(w.Options().rg_AusgabeAls->ItemIndex(), 1);
    w.SetModified(true);
    w.SaveData();
    // The prompt text itself is written back for GrafikD, and the unknown state is saved as an
    // empty value.
    EXPECT_EQ(stored("Standard", "GrafikD"), "(Bitte Hintergrundbild wählen...)");
    EXPECT_EQ(stored("Standard", "Bundesland"), "");
}

// ---------------------------------------------------------------------------------------------
// Previews

int CountPixels(const std::string& file, QRgb colour) {
    // Counts the pixels of a BMP file that match one colour.
    QImage image;
    LoadBmp(image, file);
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The 0xFFFFFF mask drops the alpha byte, so only red, green and blue are compared.
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
                ++count;
        }
    }
    return count;
}

// ax_Vorschau saves a modified window first and then renders and installs the wallpaper;
// ax_DesignVorschau renders the same file with the days left empty.
TEST_F(OptionsTest, PreviewSavesFirstAndInstallsAWallpaperWithTheEntries) {
    const std::string today = DateToText(SystemDate());
    writeData("", "Breite=800\nHoehe=400\n");
    Tam_Main& w = open();
    // The scripted appointment dialog fills in the new entry; the test expects it stored under
    // today's date.
    dialogs_.termin.push_back([&](TTerminRecord& r) {
        r.text = "Heute";
        r.color = clFuchsia;
    });
    w.ax_TNeu->trigger();
    ASSERT_TRUE(w.Modified());

    // After the preview the window is unmodified and the new entry is stored under key 0000.
    w.ax_Vorschau->trigger();
    EXPECT_TRUE(messages_.shown().empty());
    EXPECT_FALSE(w.Modified());
    EXPECT_EQ(stored("Termine", "0000"), today + ";Heute;clFuchsia;");
    const std::string wallpaper = out() + "zimWandblatt.bmp";
    ASSERT_TRUE(fileExists(wallpaper));
    // Fuchsia pixels prove that the entry text was drawn in its colour.
    EXPECT_GT(CountPixels(wallpaper, qRgb(255, 0, 255)), 0);
    // One preview makes three tool calls, one of which logs "|picture-uri|".
    ASSERT_EQ(toolCalls().size(), 3u);
    EXPECT_NE(readFile(toolLog()).find("|picture-uri|"), std::string::npos);

    // The design preview paints the days empty.
    w.ax_DesignVorschau->trigger();
    // The design preview overwrites the same file without entry colours and adds another three
    // tool calls, six in all.
    EXPECT_EQ(CountPixels(wallpaper, qRgb(255, 0, 255)), 0);
    EXPECT_EQ(toolCalls().size(), 6u);
}

TEST_F(OptionsTest, PreviewWithoutChangesDoesNotWriteTheDataFile) {
    writeData("[Termine]\n0000=01.01.2009;a;clRed;\n");
    const std::string content = readFile(dataFile());
    // Both the content and the write time are kept, so even a rewrite with identical bytes fails
    // the test.
    const auto time = fs::last_write_time(dataFile());
    Tam_Main& w = open();
    w.ax_Vorschau->trigger();
    EXPECT_EQ(readFile(dataFile()), content);
    EXPECT_EQ(fs::last_write_time(dataFile()), time);
    EXPECT_TRUE(fileExists(out() + "zimWandblatt.bmp"));
}

TEST_F(OptionsTest, PreviewCreatesAMissingOutputFolderAndReportsAnUnwritableOne) {
    // Two levels of the output folder do not exist yet; the preview must create both.
    writeData("", "Ausgabeverzeichnis=" + root() + "neu/tief/\n");
    Tam_Main& w = open();
    w.ax_Vorschau->trigger();
    EXPECT_TRUE(fileExists(root() + "neu/tief/zimWandblatt.bmp"));
    EXPECT_TRUE(messages_.shown().empty());

    // A file where the folder should be: the folder can be neither made nor written.
    writeFile(root() + "keinOrdner", "x");
    w.Options().ed_bmp->SetText(QString::fromStdString(root() + "keinOrdner/"));
    w.ax_Vorschau->trigger();
    // The blocking file is left untouched and exactly one error box is shown.
    EXPECT_EQ(readFile(root() + "keinOrdner"), "x");
    ASSERT_EQ(messages_.shown().size(), 1u);
    EXPECT_EQ(messages_.shown()[0].kind, MessageKind::Error);
    EXPECT_FALSE(w.Modified());
}

// 15.11 to 19.11.2021 spans the 17th, which is a holiday only in Saxony per the comment below; an
// entry that skips holidays exposes which state the preview uses.
TEST_F(OptionsTest, PreviewDayFillUsesTheSelectedStateOrSaxony) {
    // Buß- und Bettag (17.11.2021) is a holiday in Saxony only; the period skips holidays.
    writeData("[Zeitraum]\n0000=15.11.2021;19.11.2021;Kurs;clGreen;0;\n");
    Tam_Main& w = open();
    // Loads the entries of the window's data file before FillDay is called.
    LoadEntryKeys(w.DataFile());
    const auto textsOn = [&](int day) {
        TKalenderTagRecord record;
        record.Date = EncodeDate(2021, 11, day);
        // ReferenceDate is set to the same day so each call looks at that single date.
        record.ReferenceDate = record.Date;
        w.FillDay(record);
        return record.Texts;
    };
    EXPECT_EQ(w.Options().cb_Bundesland->Key(), "");
    EXPECT_EQ(textsOn(16), "Kurs;");
    // With no state chosen (empty key) the Saxony calendar applies, so the 17th is skipped.
    EXPECT_EQ(textsOn(17), "");
    w.Options().cb_Bundesland->SetKey("BY");
    // With BY selected the 17th is a working day and the entry reappears.
    EXPECT_EQ(textsOn(17), "Kurs;");
}

}  // namespace
}  // namespace zim
