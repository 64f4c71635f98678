// The design dialog: the picture list and the design of the selected picture, the caption,
// saving into the picture's design file, the question about pending changes, the live
// preview with its sample days, picking a colour from the preview, "Desktop", and bad input.

#include <QApplication>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <QTimer>

#include <filesystem>

#include "controls/font_button.h"
#include "controls/font_panel.h"
#include "core/dates.h"
#include "core/day_model.h"
#include "core/design.h"
#include "core/gfx/pictures.h"
#include "core/gfx/producer.h"
#include "editor/design_dialog.h"
#include "editor/dialog_test_support.h"
#include "editor/editor_test_support.h"
#include "editor/graphics.h"
#include "platform/folders.h"
#include "support/gui_support.h"

namespace zim {
namespace {

namespace fs = std::filesystem;

// QRgb values in 0xAARRGGBB form with full alpha. The tests compare preview pixels against them
// through test::Near rather than exactly, so small differences in the painted colour still match.
constexpr QRgb kBlue = 0xFF0000FF;
constexpr QRgb kLime = 0xFF00FF00;
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kYellow = 0xFFFFFF00;

// A solid 16 x 12 RGB32 image of one colour; writePictures saves it as each picture of the folder.
QImage Picture(QRgb color) {
    QImage image(16, 12, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Data file: the calendar at 100, 100 with cells of 80 x 60 in lime on a blue background, the
// countdown in 20-point bold red, the pictures of the folder Bilder. Keys given first win.
class DesignTest : public test::EditorTest {
protected:
    // Runs before every test. The fixed system date makes "today's picture" and every caption date
    // the same on each run.
    void SetUp() override {
        EditorTest::SetUp();
        // 1 January 2024 is day 45292: with three pictures the second one's day.
        SetCommandLine({"/INIFILE=" + dataFile(), "/Systemdatum=01.01.2024"});
    }
    // Releases the dialog before the window it was created over, and both before the base class
    // tears down its test folders.
    void TearDown() override {
        dialog_.reset();
        editor_.reset();
        EditorTest::TearDown();
    }

    // Derived paths under the test root. For example, the design of picture "b.bmp" lives in
    // root()/daten/b.ini, as CurrentDesignFile expects in the first test.
    std::string folder() const { return root() + "Bilder/"; }
    std::string picture(const std::string& name) const { return folder() + name; }
    std::string designFile(const std::string& stem) const { return root() + "daten/" + stem + ".ini"; }

    // Creates the folder first, then writes each name as the same grey bitmap. Only the names and
    // their sorted order matter to the tests, not the content.
    void writePictures(const std::vector<std::string>& names) {
        fs::create_directories(folder());
        for (const std::string& name : names)
            WriteBmp(Picture(0xFF808080), picture(name));
    }

    // `first` is put ahead of the fixed keys, and keys given first win. So
    // standardSetup("Modus=0\n") overrides the later Modus=1, and "XOffset=400\n" moves the
    // calendar. FarbeTransparent loads as 0x010101. CountdownFont loads as size 20, style 1 and
    // colour clRed, as the first test checks.
    void writeDataFile(const std::string& first = "") {
        writeFile(dataFile(), "[Standard]\n" + first + "Modus=1\nBundesland=SN\nGrafikV=" + folder() +
                                  "\nAusgabeverzeichnis=" + out() +
                                  "\nAusgabeAls=1\nBreite=800\nHoehe=600\n"
                                  "XOffset=100\nYOffset=100\nTagBreite=80\nTagHoehe=60\nTagRand=2\n"
                                  "FarbeHG=clBlue\nFarbeNormal=clLime\nFarbeSA=clLime\nFarbeSO=clLime\n"
                                  "FarbeFT=clLime\nFarbeHeute=clLime\nFarbeGitter=clLime\n"
                                  "FarbeSchrift=clBlack\nFarbeTransparent=$00010101\n"
                                  "CountdownFont=Arial;20;1;255\n");
    }

    // Three pictures a, b, c and the data file.
    void standardSetup(const std::string& first = "") {
        // Three pictures give the day-45292 selection of index 1. Rows 1, 2 and 0 are then shown
        // on 1, 2 and 3 January.
        writePictures({"a.bmp", "b.bmp", "c.bmp"});
        writeDataFile(first);
    }

    // Creates the dialog over a stand-in editor window and shows it, which selects today's picture.
    Tam_Design& open() {
        // A fresh parent window is made on each call, so a test may call open() again after
        // resetting dialog_. The 1000 x 600 size keeps the preview control smaller than the
        // screen-sized bitmap, which the colour-picking test asserts.
        editor_ = std::make_unique<QWidget>();
        editor_->resize(300, 200);
        editor_->show();
        dialog_ = std::make_unique<Tam_Design>(editor_.get());
        dialog_->SetOutputPicture(out() + "zimWandblatt.bmp");
        dialog_->SetFontDialog(&fonts_);
        dialog_->resize(1000, 600);
        dialog_->show();
        return *dialog_;
    }

    // Key clicks such as F5 and F6 reach the dialog's shortcuts only while its window is active.
    // Callers assert the result before sending keys.
    static bool activate(QWidget& window) {
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }

    // Top of the first cell row and left edge of a column in the preview bitmap.
    static int gridTop() { return 100 + test::LineHeight() + 4; }
    // For example, column 1 starts at 100 + 1 * 82 = 182 with the gap of 2. With a gap of 10 it
    // starts at 190.
    static int columnLeft(int column, int gap = 2, int xOffset = 100) {
        return xOffset + column * (80 + gap);
    }
    // A point of a cell that neither a text nor the countdown number covers: it shows the
    // cell's colour. The first rows hold holidays, whose names run up to about 30 pixels down.
    static QPoint cellPoint(int column, int row, int gap = 2, int xOffset = 100) {
        // For example, cellPoint(5, 0) is (100 + 5 * 82 + 3, gridTop() + 40) = (513, gridTop() +
        // 40). Row r moves down by 60 plus the gap per row.
        return QPoint(columnLeft(column, gap, xOffset) + 3, gridTop() + row * (60 + gap) + 40);
    }

    // Reads the bitmap in bitmap coordinates, not in the coordinates of the preview control, which
    // may be scaled.
    static QRgb pixel(const Tam_Design& d, int x, int y) { return d.PreviewBitmap().pixel(x, y); }

    // Red pixels in the lower part of a cell, where the countdown number sits.
    static int redPixelsInCell(const Tam_Design& d, int column, int row) {
        // Scans rows 25 to 59 below the cell's top and its 80 columns, counting pixels within 60
        // of pure red.
        int count = 0;
        const int left = columnLeft(column);
        // The row stride of 62 assumes the standard gap of 2. For example, row 2 begins at
        // gridTop() + 124.
        const int top = gridTop() + row * 62;
        for (int y = top + 25; y < top + 60; ++y) {
            for (int x = left; x < left + 80; ++x) {
                if (test::Near(pixel(d, x, y), kRed, 60))
                    ++count;
            }
        }
        return count;
    }

    // Opens the file fresh on each call, so it sees what the dialog wrote. "<fehlt>" marks a
    // missing key or a missing file.
    std::string stored(const std::string& file, const std::string& key) const {
        IniFile ini(file);
        return ini.readString("Standard", key, "<fehlt>");
    }

    // The scripted answer must be set before the click, since the click opens the colour dialog at
    // once. std::nullopt plays a cancelled dialog.
    void pickColor(TzimColorButton* button, std::optional<QColor> answer) {
        colors_.setAnswer(answer);
        button->click();
    }

    // Clicks a check box or radio button on its box: a click beside its text misses it.
    static void clickBox(QAbstractButton* button) {
        // x = 8 lies on the indicator at the left edge. y is the vertical middle of the button.
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(8, button->height() / 2));
    }

    // Clicks the check box in the title of a group.
    static void clickTitle(QGroupBox* group) {
        // Fills the same style option the group box uses to paint itself. The style can then
        // report where the title's check box is drawn.
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.subControls = QStyle::SC_GroupBoxCheckBox;
        option.text = group->title();
        option.lineWidth = 1;
        option.features = QStyleOptionFrame::None;
        // The rectangle is in the group's own coordinates, so its centre can go straight to
        // mouseClick on the group.
        const QRect box =
            group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxCheckBox, group);
        QTest::mouseClick(group, Qt::LeftButton, Qt::NoModifier, box.center());
    }

    static std::string registry(const char* value) {
        const IniFile ini(UserConfigFolder() + "zimWandblatt/registry.ini");
        return ini.readString("Control Panel\\Desktop", value, "<none>");
    }

    // colors_ is declared before colorDialog_ because members are built in declaration order.
    // colors_ must exist when its address is handed to the setting.
    ScriptedColorDialog colors_;
    test::ScopedSetting<ColorDialogFacade*> colorDialog_{&TzimColorButton::SetDefaultDialogFacade, &colors_,
                                                         nullptr};
    // Answers the countdown panel's font dialog; open() hands it to each dialog through
    // SetFontDialog.
    ScriptedFontDialog fonts_;
    // Declared before dialog_, so even without TearDown the dialog would be destroyed first.
    std::unique_ptr<QWidget> editor_;
    std::unique_ptr<Tam_Design> dialog_;
};

// ---------------------------------------------------------------------------------------------
// Layout and opening

TEST_F(DesignTest, OpensOnWallpaperWithTodaysPictureAndTheDesignInTheControls) {
    standardSetup();
    Tam_Design& d = open();
    // Every fresh dialog opens on the first page, whatever the date.
    EXPECT_EQ(d.pc->currentWidget(), d.ts_Wallpaper);
    const QStringList pages = {"Wallpaper", "Farben", "Position", "Terminfarben"};
    for (int i = 0; i < pages.size(); ++i)
        EXPECT_EQ(d.pc->tabText(i), pages[i]);
    // Items show the bare file name; the tooltip and Qt::UserRole both hold the full path.
    ASSERT_EQ(d.lb->count(), 3);
    EXPECT_EQ(d.lb->item(0)->text(), "a.bmp");
    EXPECT_EQ(d.lb->item(2)->text(), "c.bmp");
    EXPECT_EQ(d.lb->item(0)->toolTip().toStdString(), picture("a.bmp"));
    EXPECT_EQ(d.lb->item(2)->data(Qt::UserRole).toString().toStdString(), picture("c.bmp"));

    // 45292 modulo 3 is 1, matching the caption test where rows 1, 2 and 0 are shown on 1, 2 and 3
    // January.
    EXPECT_EQ(d.CurrentIndex(), 1);
    EXPECT_EQ(d.lb->currentRow(), 1);
    EXPECT_EQ(d.CurrentPicture(), picture("b.bmp"));
    EXPECT_EQ(d.CurrentDesignFile(), designFile("b"));
    EXPECT_EQ(d.windowTitle(), "Dieses Bild wird angezeigt am: 01.01.2024");

    // The controls show the data file's values, since b has no design file yet.
    EXPECT_EQ(d.bb_FarbeHG->Color(), clBlue);
    EXPECT_EQ(d.bb_FarbeNormal->Color(), clLime);
    EXPECT_EQ(d.bb_FarbeTransparent->Color(), 0x010101);
    EXPECT_EQ(d.ed_XOffset->value(), 100);
    EXPECT_EQ(d.ed_TagRand->value(), 2);
    // TerminAusrichtung is not in the data file, so index 1 is the dialog's default.
    EXPECT_EQ(d.rg_TerminAusrichtung->ItemIndex(), 1);
    EXPECT_EQ(d.pa_Countdown->FontSpec().size, 20);
    EXPECT_EQ(d.pa_Countdown->FontSpec().style, 1);
    EXPECT_EQ(d.pa_Countdown->BackColor(), clLime);
    EXPECT_EQ(d.bb_CountdownFarbe->Color(), clRed);
    EXPECT_FALSE(d.gb_TerminDesign->AllEnabled());
    EXPECT_FALSE(d.cx_TagesHintergrundbild->isChecked());

    // Loading a design is no change: Speichern and Vorschau stay disabled until the user edits
    // something.
    EXPECT_FALSE(d.Modified());
    EXPECT_FALSE(d.ax_Speichern->isEnabled());
    EXPECT_FALSE(d.ax_Vorschau->isEnabled());
    EXPECT_TRUE(d.cx_Stretch->isChecked());
    // The "&" marks the access key, so Alt+P toggles the check box.
    EXPECT_EQ(d.cx_Stretch->text(), "Bildgröße an&passen");
    EXPECT_EQ(d.ax_Vorschau->shortcut(), QKeySequence(Qt::Key_F5));
    EXPECT_EQ(d.ax_AlleFarben->shortcut(), QKeySequence(Qt::Key_F6));
    // The keyboard starts in the picture list; the buttons have access keys and their keys in
    // the hints.
    EXPECT_EQ(d.focusWidget(), d.lb);
    // iconText keeps the "&" of the access key. The toolTip checked below carries the shortcut
    // instead.
    for (auto [action, caption] :
         {std::pair{d.ax_Speichern, "&Speichern"}, std::pair{d.ax_Beenden, "&Beenden"},
          std::pair{d.ax_Desktop, "&Desktop"}, std::pair{d.ax_Vorschau, "&Vorschau"}})
        EXPECT_EQ(action->iconText(), caption);
    EXPECT_EQ(d.ax_Vorschau->toolTip(), "Vorschau (F5)");
    EXPECT_EQ(d.im_Preview->cursor().shape(), Qt::CrossCursor);
    EXPECT_EQ(d.bb_FarbeTransparent->toolTip(), "Diese Farbe wird transparent dargestellt");
    EXPECT_EQ(d.bb_CountdownFarbe->toolTip(), "mehr als 16 Farben wählen");
    EXPECT_EQ(d.pa_Countdown->toolTip(), "Font ändern");
    EXPECT_EQ(d.pa_Countdown->text(), "99");

    // The preview shows today's design over the whole screen-sized bitmap.
    EXPECT_EQ(d.PreviewBitmap().size(), ScreenSize());
    EXPECT_TRUE(test::Near(pixel(d, 700, 500), kBlue));
    EXPECT_TRUE(test::Near(pixel(d, cellPoint(0, 0).x(), cellPoint(0, 0).y()), kLime));
    EXPECT_TRUE(messages_.shown().empty());
}

// The preview shows the four weeks the wallpaper shows: "Modus" decides where they begin.
TEST_F(DesignTest, ThePreviewStartsWhereTheWallpaperDoesInEveryMode) {
    // Each mode rewrites the data file with its own Modus as the first key and builds a new
    // dialog.
    for (int modus : {0, 1, 2}) {
        SCOPED_TRACE(modus);
        standardSetup("Modus=" + std::to_string(modus) + "\n");
        Tam_Design& d = open();
        // The preview's first day must equal the wallpaper's window start for the same date and
        // mode.
        EXPECT_EQ(d.Producer().StartDate, DisplayWindowStart(EncodeDate(2024, 1, 1), modus));
        if (modus == 0) {
            EXPECT_EQ(d.Producer().StartDate, EncodeDate(2024, 1, 1));  // week 1, not 52
        }
        // Both are released so the next iteration's open() starts from the rewritten data file.
        dialog_.reset();
        editor_.reset();
    }
}

// Open runs the dialog modally, so the ModalDriver callback does the work inside that loop.
// Beenden there saves without a question, which makes Open return true.
TEST_F(DesignTest, OpenShowsTheDialogMaximisedAndReturnsWhetherADesignWasSaved) {
    standardSetup();
    editor_ = std::make_unique<QWidget>();
    Tam_Design d(editor_.get());
    bool maximised = false;
    test::ModalDriver driver(&d, [&](QDialog*) {
        maximised = d.isMaximized();
        pickColor(d.bb_FarbeSA, QColor(255, 0, 0));
        d.ax_Beenden->trigger();
    });
    // The argument becomes the output picture, which OutputPicture then reports.
    EXPECT_TRUE(d.Open(out() + "bild.bmp"));
    EXPECT_TRUE(maximised);
    EXPECT_EQ(d.OutputPicture(), out() + "bild.bmp");
    EXPECT_EQ(stored(designFile("b"), "FarbeSA"), "clRed");

    // The same instance again: its selection stays, the saved flag stays set.
    test::ModalDriver again(&d, [&](QDialog*) { d.ax_Beenden->trigger(); });
    // The second run changes nothing yet still returns true: the flag that a design was saved
    // stays set on the same instance.
    EXPECT_TRUE(d.Open(out() + "bild.bmp"));
    EXPECT_EQ(d.CurrentIndex(), 1);
}

// Each row is shown on a different day of the three-day cycle. So the caption of row 0 names 3
// January, the first day after today it comes round again.
TEST_F(DesignTest, CaptionNamesTheNextDayThePictureIsShown) {
    standardSetup();
    Tam_Design& d = open();
    const std::pair<int, const char*> cases[] = {{1, "01.01.2024"}, {2, "02.01.2024"}, {0, "03.01.2024"}};
    for (const auto& [row, date] : cases) {
        QTest::mouseClick(d.lb->viewport(), Qt::LeftButton, {},
                          d.lb->visualItemRect(d.lb->item(row)).center());
        EXPECT_EQ(d.CurrentIndex(), row);
        EXPECT_EQ(d.windowTitle().toStdString(), std::string("Dieses Bild wird angezeigt am: ") + date);
    }
    // An index outside the list: no picture, no caption.
    d.SelectPicture(3);
    EXPECT_EQ(d.windowTitle(), "");
    EXPECT_EQ(d.CurrentPicture(), "");
    EXPECT_EQ(d.CurrentDesignFile(), "");
}

// ---------------------------------------------------------------------------------------------
// Changing and saving

TEST_F(DesignTest, SpeichernWritesEveryKeyInOrderDisablesItselfAndRefreshes) {
    // The note and picture positions come from the data file and must reach the picture's design
    // file unchanged.
    standardSetup("NotizX=7\nNotizY=8\nGrafikX=3\nGrafikY=4\n");
    Tam_Design& d = open();
    pickColor(d.bb_FarbeSA, QColor(255, 0, 0));
    EXPECT_EQ(d.bb_FarbeSA->Color(), clRed);
    EXPECT_TRUE(d.Modified());
    EXPECT_TRUE(d.ax_Speichern->isEnabled());
    EXPECT_TRUE(d.ax_Vorschau->isEnabled());

    // Saving must also repaint at once. PreviewPending being false and the red Saturday cell show
    // that no timer is left to wait for.
    d.ax_Speichern->trigger();
    EXPECT_FALSE(d.Modified());
    EXPECT_TRUE(d.Saved());
    EXPECT_FALSE(d.ax_Speichern->isEnabled());
    EXPECT_FALSE(d.ax_Vorschau->isEnabled());
    // Saturday 30 December 2023 in the first row shows the new colour without further waiting.
    EXPECT_FALSE(d.PreviewPending());
    EXPECT_TRUE(test::Near(d.PreviewBitmap().pixel(cellPoint(5, 0)), kRed));

    const std::string file = designFile("b");
    IniFile ini(file);
    // readSection lists the keys in file order, so the comparison below checks the order as well
    // as the set.
    const std::vector<std::string> keys = ini.readSection("Standard");
    const auto expected = PerImageKeys();
    ASSERT_EQ(keys.size(), expected.size());
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(keys[i], expected[i]);
    const std::pair<const char*, const char*> values[] = {
        {"FarbeSA", "clRed"},
        {"FarbeSO", "clLime"},
        {"FarbeHG", "clBlue"},
        {"FarbeHeute", "clLime"},
        {"FarbeTransparent", "$00010101"},
        {"XOffset", "100"},
        {"YOffset", "100"},
        {"CountdownFont", "Arial;20;1;255"},
        {"GrafikX", "3"},
        {"GrafikY", "4"},
        {"NotizX", "7"},
        {"NotizY", "8"},
        {"NotizHG", "clInfoBk"},
        {"TagBreite", "80"},
        {"TagHoehe", "60"},
        {"TagRand", "2"},
        {"TerminAusrichtung", "1"},
        {"MitTerminDesign", "0"},
        {"FarbeTerminTVG", "clBlack"},
        {"FarbeTerminMHG", "clWhite"},
        {"MitTagesHintergrundbild", "0"},
    };
    // Keys missing from the data file, such as NotizHG and FarbeTerminTVG, are saved with the
    // dialog's defaults.
    for (const auto& [key, value] : values)
        EXPECT_EQ(ini.readString("Standard", key, "<fehlt>"), value) << key;
    // The data file is not touched.
    EXPECT_EQ(readFile(dataFile()).find("clRed"), std::string::npos);
}

TEST_F(DesignTest, EveryKindOfChangeMarksModifiedAlsoACancelledColourDialog) {
    standardSetup();
    struct Change {
        const char* name;
        std::function<void(Tam_Design&)> change;
    };
    // Each case gets its own freshly opened dialog. A change from one case can never make the next
    // one look modified.
    const Change changes[] = {
        {"cancelled colour dialog", [&](Tam_Design& d) { pickColor(d.bb_FarbeHeute, std::nullopt); }},
        {"entry-kind colour",
         [&](Tam_Design& d) {
             // Its buttons take clicks only while the entry colours are switched on.
             d.gb_TerminDesign->SetAllEnabled(true);
             // The colour is stored as RGBColor(1, 2, 3) in the producer at once, before any save.
             pickColor(d.bb_FarbeTerminZHG, QColor(1, 2, 3));
             EXPECT_EQ(d.Producer().FarbeTerminZHG, RGBColor(1, 2, 3));
         }},
        {"countdown colour", [&](Tam_Design& d) { pickColor(d.bb_CountdownFarbe, QColor(0, 0, 255)); }},
        {"number",
         [](Tam_Design& d) {
             // One Up step moves NotizY from its default 100 to 101.
             d.pc->setCurrentWidget(d.ts_Position);
             QTest::keyClick(d.ed_NotizY, Qt::Key_Up);
             EXPECT_EQ(d.Producer().NotizY, 101);
         }},
        {"alignment",
         [](Tam_Design& d) {
             d.pc->setCurrentWidget(d.ts_Position);
             clickBox(d.rg_TerminAusrichtung->Button(2));
             EXPECT_EQ(d.Producer().TerminAusrichtung, 2);
         }},
        {"day pictures",
         [](Tam_Design& d) {
             d.pc->setCurrentWidget(d.ts_Farben);
             clickBox(d.cx_TagesHintergrundbild);
             EXPECT_TRUE(d.Producer().MitTagesHintergrundbild);
         }},
        {"entry colours",
         [](Tam_Design& d) {
             d.pc->setCurrentWidget(d.ts_Terminfarben);
             clickTitle(d.gb_TerminDesign);
             EXPECT_TRUE(d.Producer().MitTerminDesign);
         }},
        {"countdown font",
         [&](Tam_Design& d) {
             // The scripted font has no bold and no colour. The stored spec takes size 24 and
             // style 0 from it but keeps colour 255 from the panel.
             QFont font(QStringLiteral("Arial"));
             font.setPointSize(24);
             fonts_.setAnswer(font);
             d.pc->setCurrentWidget(d.ts_Position);
             QTest::mouseClick(d.pa_Countdown, Qt::LeftButton);
             EXPECT_EQ(d.pa_Countdown->FontSpec().size, 24);
             // The colour stays, and the preview takes the font at once.
             EXPECT_EQ(d.Producer().CountdownFont, "Arial;24;0;255");
         }},
    };
    for (const Change& c : changes) {
        // Only the dialog is reset here; open() replaces editor_ itself.
        dialog_.reset();
        Tam_Design& d = open();
        ASSERT_FALSE(d.Modified()) << c.name;
        c.change(d);
        EXPECT_TRUE(d.Modified()) << c.name;
        EXPECT_TRUE(d.ax_Speichern->isEnabled()) << c.name;
    }
    // dialog_ now belongs to the last case, the countdown font. Its Heute colour still shows the
    // data file's lime.
    EXPECT_EQ(dialog_->bb_FarbeHeute->Color(), clLime);
    EXPECT_TRUE(messages_.shown().empty());
}

TEST_F(DesignTest, AbstandChangesTheGapBetweenTheCells) {
    standardSetup();
    Tam_Design& d = open();
    // Inside the second cell while the gap is 2; the first row's place does not move with the gap.
    const int x = cellPoint(1, 0).x();
    const int y = cellPoint(1, 0).y();
    EXPECT_TRUE(test::Near(pixel(d, x, y), kLime));

    d.pc->setCurrentWidget(d.ts_Position);
    // Selecting first makes "10" replace the 2 instead of being appended to it.
    d.ed_TagRand->selectAll();
    QTest::keyClicks(d.ed_TagRand, "10");
    EXPECT_EQ(d.Producer().TagRand, 10);
    // The live preview waits for the typing to end; "Vorschau" shows it at once.
    EXPECT_TRUE(d.PreviewPending());
    ASSERT_TRUE(activate(d));
    QTest::keyClick(&d, Qt::Key_F5);
    EXPECT_FALSE(d.PreviewPending());
    EXPECT_TRUE(test::Near(pixel(d, x, y), kBlue));
    EXPECT_TRUE(test::Near(pixel(d, columnLeft(1, 10) + 3, y), kLime));
}

TEST_F(DesignTest, SampleDaysShowTheFiveEntriesOnTerminfarbenAndTheCountdownElsewhere) {
    standardSetup();
    Tam_Design& d = open();
    // x = 300 + 3 = 303 in the fourth column; y is just below the first text line of the first
    // cell row, where a sample entry line sits.
    const int entryX = columnLeft(3) + 3;
    const int entryY = gridTop() + 2 + test::LineHeight() + 2;
    struct PageCase {
        QWidget* page;
        bool entries;
    };
    const PageCase cases[] = {
        {d.ts_Terminfarben, true}, {d.ts_Farben, false}, {d.ts_Position, false}, {d.ts_Wallpaper, false}};
    for (const PageCase& c : cases) {
        d.pc->setCurrentWidget(c.page);
        // Switching pages changes the sample days; flushing repaints at once instead of waiting
        // for the timer.
        d.FlushPreview();
        const std::string page = d.pc->tabText(d.pc->indexOf(c.page)).toStdString();
        EXPECT_TRUE(test::Near(pixel(d, entryX, entryY), c.entries ? kYellow : kLime)) << page;
        for (int column : {0, 3, 6}) {
            if (c.entries) {
                EXPECT_EQ(redPixelsInCell(d, column, 2), 0) << page;
            } else {
                // More than 20 red pixels stand for the "99" countdown, drawn in the red 20-point
                // font.
                EXPECT_GT(redPixelsInCell(d, column, 2), 20) << page;
            }
        }
    }

    // FillSampleDay depends on the current page, so the same record is filled twice with different
    // pages.
    TKalenderTagRecord day;
    d.pc->setCurrentWidget(d.ts_Terminfarben);
    d.FillSampleDay(day);
    EXPECT_EQ(day.Texts, "Zahnarzt;48 Emko;Ferien;Gelber Sack;Gemeinderat;");
    EXPECT_EQ(day.Kinds, "T;G;Z;Y;M;");
    EXPECT_EQ(day.Colors, "clYellow;clYellow;clYellow;clYellow;clYellow;");
    EXPECT_EQ(day.CountdownText, "");
    d.pc->setCurrentWidget(d.ts_Farben);
    d.FillSampleDay(day);
    // Off the Terminfarben page the entry fields are all empty; only the countdown text is set.
    EXPECT_EQ(day.Texts + day.Kinds + day.Colors, "");
    EXPECT_EQ(day.CountdownText, "99");
}

TEST_F(DesignTest, ChangesWhileTheQuestionIsAnsweredGoToThePreviousPicturesFileOnlyOnJa) {
    for (const bool ja : {true, false}) {
        dialog_.reset();
        // Removes earlier design files so each pass starts with neither b nor c written.
        fs::remove_all(root() + "daten");
        standardSetup();
        Tam_Design& d = open();
        pickColor(d.bb_FarbeSO, QColor(255, 255, 0));
        // Drops earlier messages so the count checks only the question raised by the row change.
        messages_.clear();
        messages_.queueAnswer(ja);
        // Leaving a modified picture asks before c is loaded.
        d.lb->setCurrentRow(2);

        ASSERT_EQ(messages_.shown().size(), 1u);
        EXPECT_EQ(messages_.shown()[0].kind, MessageKind::Question);
        EXPECT_EQ(messages_.shown()[0].text, "Wollen Sie die Änderungen speichern?");
        EXPECT_EQ(fileExists(designFile("b")), ja);
        if (ja) {
            EXPECT_EQ(stored(designFile("b"), "FarbeSO"), "clYellow");
        }
        EXPECT_FALSE(fileExists(designFile("c")));
        EXPECT_EQ(d.Saved(), ja);
        // The next picture comes with its own design and nothing pending.
        EXPECT_EQ(d.CurrentIndex(), 2);
        EXPECT_EQ(d.bb_FarbeSO->Color(), clLime);
        EXPECT_FALSE(d.Modified());
        EXPECT_FALSE(d.ax_Speichern->isEnabled());
        // c is unmodified, so leaving it asks nothing and the count stays at one.
        d.lb->setCurrentRow(0);
        EXPECT_EQ(messages_.shown().size(), 1u);
    }
}

TEST_F(DesignTest, AlleFarbenWieTermineCopiesTheColoursWithoutAskingToSave) {
    standardSetup();
    // b's own design turns the entry colours on and sets distinct colours, so the copy is visible.
    writeFile(designFile("b"),
              "[Standard]\nMitTerminDesign=1\nFarbeTerminTVG=clRed\nFarbeTerminTHG=clYellow\n"
              "FarbeTerminGVG=clNavy\nFarbeTerminMHG=clTeal\n");
    Tam_Design& d = open();
    EXPECT_TRUE(d.gb_TerminDesign->AllEnabled());
    EXPECT_EQ(d.bb_FarbeTerminGVG->Color(), clNavy);
    d.pc->setCurrentWidget(d.ts_Terminfarben);
    ASSERT_TRUE(activate(d));
    // F6 copies the first kind's text colour (red) and background (yellow) to every other kind.
    QTest::keyClick(&d, Qt::Key_F6);

    for (TzimColorButton* b :
         {d.bb_FarbeTerminGVG, d.bb_FarbeTerminZVG, d.bb_FarbeTerminYVG, d.bb_FarbeTerminMVG})
        EXPECT_EQ(b->Color(), clRed) << b->objectName().toStdString();
    for (TzimColorButton* b :
         {d.bb_FarbeTerminGHG, d.bb_FarbeTerminZHG, d.bb_FarbeTerminYHG, d.bb_FarbeTerminMHG})
        EXPECT_EQ(b->Color(), clYellow) << b->objectName().toStdString();
    EXPECT_EQ(d.Producer().FarbeTerminMVG, clRed);
    EXPECT_EQ(d.Producer().FarbeTerminMHG, clYellow);
    EXPECT_FALSE(d.Modified());
    EXPECT_FALSE(d.ax_Speichern->isEnabled());

    // Every sample entry now reads red on yellow.
    d.FlushPreview();
    EXPECT_TRUE(test::Near(pixel(d, columnLeft(3) + 3, gridTop() + 2 + test::LineHeight() + 2), kYellow));

    // Closing asks nothing, and the copied colours never reach the file.
    d.close();
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(messages_.shown().empty());
    EXPECT_EQ(stored(designFile("b"), "FarbeTerminGVG"), "clNavy");
}

TEST_F(DesignTest, BeendenSavesWithoutAQuestionAndTheCloseBoxAsks) {
    struct CloseCase {
        const char* name;
        bool beenden;
        std::optional<bool> answer;  // of the question; nothing: no question expected
        bool written;
    };
    const CloseCase cases[] = {
        {"Beenden", true, std::nullopt, true},
        {"close box, Ja", false, true, true},
        {"close box, Nein", false, false, false},
    };
    for (const CloseCase& c : cases) {
        dialog_.reset();
        fs::remove_all(root() + "daten");
        standardSetup();
        Tam_Design& d = open();
        // GrafikX is not in the data file, so one Up step gives 1, the value expected in the file.
        QTest::keyClick(d.ed_GrafikX, Qt::Key_Up);
        messages_.clear();
        // The question's answer is queued only for the close box; Beenden must not ask.
        if (c.answer)
            messages_.queueAnswer(*c.answer);
        if (c.beenden)
            d.ax_Beenden->trigger();
        else
            d.close();
        EXPECT_FALSE(d.isVisible()) << c.name;
        EXPECT_EQ(messages_.shown().size(), c.answer ? 1u : 0u) << c.name;
        EXPECT_EQ(fileExists(designFile("b")), c.written) << c.name;
        if (c.written) {
            EXPECT_EQ(stored(designFile("b"), "GrafikX"), "1") << c.name;
        }
        EXPECT_EQ(d.Saved(), c.written) << c.name;
    }
}

TEST_F(DesignTest, ChangesShowInTheLivePreviewOnceTheyComeToRest) {
    standardSetup();
    Tam_Design& d = open();
    const QImage before = d.PreviewBitmap();
    d.pc->setCurrentWidget(d.ts_Position);
    // Flushes the page switch first, so the five steps below are the only pending change.
    d.FlushPreview();
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(d.ed_YOffset, Qt::Key_Up);
    // Five steps, no repaint yet: they share the one that follows.
    EXPECT_TRUE(d.PreviewPending());
    // Each step is in the producer at once (100 + 5 = 105) even though the bitmap waits.
    EXPECT_EQ(d.Producer().YOffset, 105);
    // Before the repaint, gridTop() + 61 is the gap below row 0 (rows 0 to 59, gap 60 to 61), so
    // it is blue.
    EXPECT_TRUE(test::Near(pixel(d, columnLeft(0) + 3, gridTop() + 61), kBlue));
    d.FlushPreview();
    EXPECT_FALSE(d.PreviewPending());
    // After moving down by 5, row 0 spans gridTop() + 5 to + 64. So + 61 is lime and + 3 falls
    // above it, blue.
    EXPECT_TRUE(test::Near(pixel(d, columnLeft(0) + 3, gridTop() + 61), kLime));
    EXPECT_TRUE(test::Near(pixel(d, columnLeft(0) + 3, gridTop() + 3), kBlue));
    EXPECT_NE(d.PreviewBitmap(), before);
}

TEST_F(DesignTest, APicturesDesignNeverKeepsTheValuesOfThePictureBeforeIt) {
    standardSetup();
    // b's design sets values that differ from the data file, so leaking them to c would show.
    writeFile(designFile("b"), "[Standard]\nNotizX=333\nMitTagesHintergrundbild=1\nFarbeHG=clRed\n");
    Tam_Design& d = open();
    EXPECT_EQ(d.ed_NotizX->value(), 333);
    EXPECT_TRUE(d.cx_TagesHintergrundbild->isChecked());
    d.lb->setCurrentRow(2);
    // c has no design file, so its controls come back to the values of the data file and the
    // defaults.
    EXPECT_EQ(d.ed_NotizX->value(), 100);
    EXPECT_EQ(d.bb_FarbeHG->Color(), clBlue);
    EXPECT_FALSE(d.cx_TagesHintergrundbild->isChecked());
}

// ---------------------------------------------------------------------------------------------
// Picking a colour from the preview

TEST_F(DesignTest, PickingAColourTakesThePixelUnderTheMouseInBothViewModes) {
    // The calendar far to the right, so that a cell's point taken unscaled lands left of it.
    standardSetup("XOffset=400\n");
    Tam_Design& d = open();
    d.pc->setCurrentWidget(d.ts_Farben);
    d.FlushPreview();
    const QImage& bitmap = d.PreviewBitmap();
    // x = 400 + 3 + 5 = 408 in cell row 2. The point (40, 500) is far left of the grid, on blue.
    const QPoint lime = cellPoint(0, 2, 2, 400) + QPoint(5, 0);
    const QPoint blue(40, 500);
    ASSERT_TRUE(test::Near(bitmap.pixel(lime), kLime));
    ASSERT_TRUE(test::Near(bitmap.pixel(blue), kBlue));

    // Fitted: the control is smaller than the bitmap, so the point goes through the scaling.
    ASSERT_TRUE(d.im_Preview->Stretch());
    ASSERT_LT(d.im_Preview->width(), bitmap.width());
    // Maps a bitmap point to control coordinates by the width and height ratios, rounding up.
    const auto shown = [&](QPoint p) {
        return QPoint(static_cast<int>(std::ceil(double(p.x()) * d.im_Preview->width() / bitmap.width())),
                      static_cast<int>(std::ceil(double(p.y()) * d.im_Preview->height() / bitmap.height())));
    };
    const QPoint limeShown = shown(lime);
    const QPoint blueShown = shown(blue);
    // Releasing the button over the preview picks the colour and shows it in the swatch.
    QTest::mouseRelease(d.im_Preview, Qt::LeftButton, {}, limeShown);
    EXPECT_EQ(d.UserColor(), clLime);
    EXPECT_EQ(d.pa_UserColor->palette().color(QPalette::Window), QColor(0, 255, 0));
    QTest::mouseRelease(d.im_Preview, Qt::LeftButton, {}, blueShown);
    EXPECT_EQ(d.UserColor(), clBlue);

    // Natural size with scrolling: the control's point is the bitmap's point.
    clickBox(d.cx_Stretch);
    ASSERT_FALSE(d.cx_Stretch->isChecked());
    EXPECT_FALSE(d.im_Preview->Stretch());
    EXPECT_EQ(d.im_Preview->size(), bitmap.size());
    QTest::mouseRelease(d.im_Preview, Qt::LeftButton, {}, lime);
    EXPECT_EQ(d.UserColor(), clLime);
    // The scaled point has a smaller x than 408. Unscaled, it lands left of the calendar at 400,
    // on blue.
    QTest::mouseRelease(d.im_Preview, Qt::LeftButton, {}, limeShown);
    EXPECT_EQ(d.UserColor(), clBlue);
    // The right button picks the colour as well.
    QTest::mouseRelease(d.im_Preview, Qt::RightButton, {}, lime);
    EXPECT_EQ(d.UserColor(), clLime);

    // Every colour button offers the picked colour as its first user colour.
    d.gb_TerminDesign->SetAllEnabled(true);
    // The cancelled dialog still receives the custom colours. Slot 8 of them and the button's
    // first user colour both hold the picked lime.
    for (TzimColorButton* b : {d.bb_FarbeSA, d.bb_CountdownFarbe, d.bb_FarbeTerminYHG}) {
        pickColor(b, std::nullopt);
        EXPECT_EQ(colors_.lastCustomColors[8], QColor(0, 255, 0)) << b->objectName().toStdString();
        EXPECT_EQ(b->UserColor(1), clLime);
    }
    // Picking a colour writes no design file.
    EXPECT_FALSE(d.Saved());
}

// ---------------------------------------------------------------------------------------------
// "Desktop"

TEST_F(DesignTest, DesktopWritesABitmapInstallsItWithoutTilingAndMinimisesTheEditor) {
    standardSetup();
    // An X11 desktop whose tool cannot show bitmaps, so it is handed a PNG copy.
    unsetenv("XDG_CURRENT_DESKTOP");
    setenv("DISPLAY", ":77", 1);
    fs::create_symlink(std::string(ZIMTEST_TOOLS) + "/logging", root() + "bin/xwallpaper");
    // Only the fake tools: a real feh would be chosen before it.
    setenv("PATH", (root() + "bin").c_str(), 1);
    // Removing the output folder shows that Desktop creates it before writing the bitmap.
    fs::remove_all(out());

    Tam_Design& d = open();
    d.ax_Desktop->trigger();

    const std::string bmp = out() + "zimWandblatt.bmp";
    ASSERT_TRUE(fileExists(bmp));
    // "BM" opens every BMP file, so the output is a bitmap and not another format under that name.
    EXPECT_EQ(readFile(bmp).substr(0, 2), "BM");
    EXPECT_FALSE(fileExists(out() + "zimWandblatt.jpg"));
    QImage written;
    LoadBmp(written, bmp);
    EXPECT_EQ(written.size(), ScreenSize());
    EXPECT_TRUE(test::Near(written.pixel(cellPoint(0, 0)), kLime));
    // The wallpaper key names the bitmap, and TileWallpaper "0" turns tiling off.
    EXPECT_EQ(registry("Wallpaper"), bmp);
    EXPECT_EQ(registry("TileWallpaper"), "0");
    ASSERT_EQ(toolCalls().size(), 1u);
    // One call with the fields separated by "|": centred, on a PNG copy in the output folder.
    EXPECT_EQ(toolCalls()[0], "xwallpaper|--center|" + out() + "zimWandblatt-a.png");
    EXPECT_TRUE(editor_->isMinimized());
    EXPECT_TRUE(messages_.shown().empty());
}

// ---------------------------------------------------------------------------------------------
// Bad input

TEST_F(DesignTest, DesktopRefusesAnOutputPictureNamedWithALineBreak) {
    standardSetup();
    Tam_Design& d = open();
    // The name has line breaks and a section header that would land in the registry file if
    // written.
    const std::string picture = out() + "zimWandblatt\n[Control Panel\\Desktop]\nWallpaper=x.bmp";
    d.SetOutputPicture(picture);
    d.ax_Desktop->trigger();
    ASSERT_EQ(messages_.shown().size(), 1u);
    EXPECT_EQ(messages_.shown()[0].text, QString::fromUtf8(kLineBreakInFileName));
    // Nothing is written to disk, to the registry file or to the editor window's state.
    EXPECT_FALSE(fs::exists(picture));
    EXPECT_EQ(registry("Wallpaper"), "<none>");
    EXPECT_FALSE(editor_->isMinimized());
}

TEST_F(DesignTest, APictureThatCannotBeLoadedIsReportedOnceAndTheDialogStaysUsable) {
    // The sorted list is a.bmp, b.jpg, c.bmp. Index 1 is therefore the broken b.jpg.
    writePictures({"a.bmp", "c.bmp"});
    writeFile(picture("b.jpg"), "kein JPEG");
    writeDataFile();
    Tam_Design& d = open();
    ASSERT_EQ(d.CurrentPicture(), picture("b.jpg"));
    ASSERT_EQ(messages_.shown().size(), 1u);
    EXPECT_EQ(messages_.shown()[0].kind, MessageKind::Information);
    EXPECT_EQ(messages_.shown()[0].text.toStdString(),
              "Fehler beim Anzeigen von : " + picture("b.jpg") + "\nTyp:.JPG");
    // The preview still paints the calendar even though the picture failed.
    EXPECT_TRUE(test::Near(pixel(d, cellPoint(0, 0).x(), cellPoint(0, 0).y()), kLime));

    // Further changes repaint without asking the loader again.
    pickColor(d.bb_FarbeHG, QColor(255, 255, 0));
    d.FlushPreview();
    // Neither the flush nor Vorschau reports the picture again; the count stays at one.
    d.ax_Vorschau->trigger();
    EXPECT_EQ(messages_.shown().size(), 1u);
    EXPECT_TRUE(test::Near(pixel(d, 700, 500), kYellow));
    // The design file is keyed by the stem "b", so it saves even though the picture failed.
    d.ax_Speichern->trigger();
    EXPECT_EQ(stored(designFile("b"), "FarbeHG"), "clYellow");

    // Selecting it again tries again.
    d.lb->setCurrentRow(0);
    d.lb->setCurrentRow(1);
    EXPECT_EQ(messages_.shown().size(), 2u);
}

TEST_F(DesignTest, PicturesAreListedWithoutBeingDecoded) {
    // Only today's picture is read; the others are no pictures at all.
    writePictures({"b.bmp"});
    // Broken files that would be reported if decoded; b.bmp is the one that is read.
    writeFile(picture("a.jpg"), "kein JPEG");
    writeFile(picture("c.png"), "kein PNG");
    writeDataFile();
    Tam_Design& d = open();
    EXPECT_EQ(d.lb->count(), 3);
    EXPECT_EQ(d.CurrentPicture(), picture("b.bmp"));
    EXPECT_TRUE(messages_.shown().empty());
}

TEST_F(DesignTest, AnEmptyOrVanishedFolderGivesAnEmptyList) {
    // The first pass has an empty folder, the second a folder removed after the data file was
    // written.
    for (const bool vanished : {false, true}) {
        dialog_.reset();
        fs::remove_all(folder());
        fs::create_directories(folder());
        writeDataFile();
        if (vanished)
            fs::remove_all(folder());
        Tam_Design& d = open();
        EXPECT_EQ(d.lb->count(), 0);
        EXPECT_EQ(d.CurrentIndex(), -1);
        EXPECT_EQ(d.windowTitle(), "");
        // Changes without a picture: "Speichern" writes nowhere.
        QTest::keyClick(d.ed_TagBreite, Qt::Key_Up);
        EXPECT_TRUE(d.ax_Speichern->isEnabled());
        // With no design file to write, the change stays pending and nothing is saved.
        d.ax_Speichern->trigger();
        EXPECT_TRUE(d.Modified());
        EXPECT_FALSE(d.Saved());
        // Only the data file is in daten, so Speichern created no design file.
        EXPECT_EQ(test::TempHome::FilesIn(root() + "daten"), std::vector<std::string>{"zimWandblatt.ini"});
        // Without a picture the controls keep their initial values; the preview still paints.
        d.FlushPreview();
        EXPECT_EQ(d.PreviewBitmap().size(), ScreenSize());
        // The producer still follows the control, so the single Up step gives 1.
        EXPECT_EQ(d.Producer().TagBreite, 1);
        EXPECT_TRUE(messages_.shown().empty());
    }
}

TEST_F(DesignTest, AReadOnlyDesignFileIsReportedAndTheChangesStayPending) {
    standardSetup();
    writeFile(designFile("b"), "[Standard]\nTagRand=4\n");
    // Owner read only, so opening the file for writing fails.
    fs::permissions(designFile("b"), fs::perms::owner_read);
    const std::string before = readFile(designFile("b"));
    Tam_Design& d = open();
    pickColor(d.bb_FarbeGitter, QColor(255, 0, 0));

    d.ax_Speichern->trigger();
    ASSERT_EQ(messages_.shown().size(), 1u);
    EXPECT_EQ(messages_.shown()[0].kind, MessageKind::Error);
    EXPECT_EQ(messages_.shown()[0].text.toStdString(),
              "nach " + designFile("b") + " kann nicht geschrieben werden (die Datei ist schreibgeschützt)");
    // A failed save keeps the change pending and Speichern enabled.
    EXPECT_TRUE(d.Modified());
    EXPECT_TRUE(d.ax_Speichern->isEnabled());
    EXPECT_FALSE(d.Saved());
    EXPECT_EQ(readFile(designFile("b")), before);

    // "Beenden" cannot save either: the dialog stays open with the changes.
    d.ax_Beenden->trigger();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(messages_.shown().size(), 2u);

    // With write permission back, the same pending change saves.
    fs::permissions(designFile("b"), fs::perms::owner_read | fs::perms::owner_write);
    d.ax_Speichern->trigger();
    EXPECT_FALSE(d.Modified());
    EXPECT_EQ(stored(designFile("b"), "FarbeGitter"), "clRed");
}

TEST_F(DesignTest, JunkValuesInAHandEditedDesignFileLoadTheDefaults) {
    standardSetup();
    // Each value is junk for its type, except FarbeTerminTVG.
    writeFile(designFile("b"),
              "[Standard]\nTagRand=breit\nFarbeSA=rot\nXOffset=\nCountdownFont=Arial;groß;0;0\n"
              "TerminAusrichtung=7\nMitTerminDesign=ja\nFarbeTerminTVG=clRed\nNotizY=12x\n");
    Tam_Design& d = open();
    // Unreadable numbers and colours fall back to the data file's values: TagRand 2, FarbeSA lime,
    // XOffset 100.
    EXPECT_EQ(d.ed_TagRand->value(), 2);
    EXPECT_EQ(d.bb_FarbeSA->Color(), clLime);
    EXPECT_EQ(d.ed_XOffset->value(), 100);
    EXPECT_EQ(d.ed_NotizY->value(), 100);
    EXPECT_EQ(d.rg_TerminAusrichtung->ItemIndex(), 1);
    EXPECT_FALSE(d.gb_TerminDesign->AllEnabled());
    EXPECT_EQ(d.bb_FarbeTerminTVG->Color(), clBlack);
    // A broken font spec becomes TFontSpec(), not the data file's red 20-point font.
    EXPECT_EQ(d.pa_Countdown->FontSpec(), TFontSpec());
    EXPECT_TRUE(messages_.shown().empty());
    // The preview paints with the default countdown font.
    EXPECT_TRUE(test::Near(pixel(d, cellPoint(0, 0).x(), cellPoint(0, 0).y()), kLime));
    // With the default spec the countdown is not red, so row 2 has no red pixels.
    EXPECT_EQ(redPixelsInCell(d, 0, 2), 0);
}

// ---------------------------------------------------------------------------------------------
// The editor's action

TEST_F(DesignTest, TheEditorHandsOverTheOutputPictureAndCountsASavedDesignAsAChange) {
    // The output folder is given without a trailing slash, so the editor must add one.
    standardSetup("Ausgabeverzeichnis=" + root() + "ausgabe\n");
    Tam_Main& w = test::EditorTest::open();
    ASSERT_TRUE(w.ax_DesignV->isEnabled());
    std::vector<std::string> handed;
    bool answer = false;
    // The runner replaces the dialog. It records the picture handed over and returns the scripted
    // "saved" answer.
    w.SetDesignDialogRunner([&](const std::string& picture) {
        handed.push_back(picture);
        return answer;
    });
    struct Case {
        bool modifiedBefore;
        bool saved;
        bool modifiedAfter;
    };
    // Modified ends true if it was set before or if a design was saved. For example, {false, true}
    // gives true and {false, false} gives false.
    const Case cases[] = {{false, false, false}, {false, true, true}, {true, false, true}};
    for (const Case& c : cases) {
        w.SetModified(c.modifiedBefore);
        answer = c.saved;
        w.ax_DesignV->trigger();
        EXPECT_EQ(w.Modified(), c.modifiedAfter) << c.modifiedBefore << c.saved;
    }
    ASSERT_EQ(handed.size(), 3u);
    EXPECT_EQ(handed[0], root() + "ausgabe/zimWandblatt.bmp");
    // A folder that ends in "/" gets no second one.
    w.Options().ed_bmp->SetText(QString::fromStdString(out()));
    EXPECT_EQ(w.DesignOutputPicture(), out() + "zimWandblatt.bmp");
}

TEST_F(DesignTest, TheEditorKeepsOneDialogThatRemembersItsSelection) {
    standardSetup();
    Tam_Main& w = test::EditorTest::open();
    w.SetModified(false);
    std::vector<Tam_Design*> seen;
    // Runs in the dialog's modal loop: selects the third picture, saves a change, ends.
    const auto drive = [&](bool change) {
        // singleShot(0) is queued before the trigger, so it runs inside the dialog's modal loop,
        // where the dialog is the active modal widget.
        QTimer::singleShot(0, [&, change] {
            auto* d = qobject_cast<Tam_Design*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            seen.push_back(d);
            EXPECT_TRUE(d->isMaximized());
            if (change) {
                // Selects c, makes a change and ends with Beenden, which saves it to c's design
                // file.
                d->lb->setCurrentRow(2);
                pickColor(d->bb_FarbeFT, QColor(255, 0, 0));
            }
            d->ax_Beenden->trigger();
        });
    };
    drive(true);
    w.ax_DesignV->trigger();
    EXPECT_TRUE(w.Modified());
    EXPECT_EQ(stored(designFile("c"), "FarbeFT"), "clRed");

    w.SetModified(false);
    drive(false);
    w.ax_DesignV->trigger();
    // Nothing saved this time, but a design was saved in this run.
    EXPECT_TRUE(w.Modified());
    ASSERT_EQ(seen.size(), 2u);
    // Both runs saw the same dialog, which kept c selected and the output picture the editor
    // handed over.
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[1]->CurrentIndex(), 2);
    EXPECT_EQ(seen[1]->OutputPicture(), out() + "zimWandblatt.bmp");
}

}  // namespace
}  // namespace zim
