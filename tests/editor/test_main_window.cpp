// The editor's main window: Qt's dialogs in German, the tabs, lists and actions, loading and
// saving the data file, the status bar, the navigator button, closing and the contact labels.

#include <QAbstractItemView>
#include <QColorDialog>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusTipEvent>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <filesystem>

#include "controls/qt_texts.h"
#include "core/gfx/painter.h"
#include "editor/editor_test_support.h"
#include "editor/hourglass.h"

namespace zim {
namespace {

namespace fs = std::filesystem;
using test::Column;
using test::EditorTest;

// ---------------------------------------------------------------------------------------------
// Qt's own dialogs

TEST(MainWindow, QtsOwnDialogsSpeakGerman) {
    // The application object must exist before the German texts can be installed on it and before
    // any widget is built; the assertion stops the test when installing fails, because every title
    // check below would then fail for that reason alone.
    test::TestApplication();
    ASSERT_TRUE(InstallGermanQtTexts(*QCoreApplication::instance()));
    // Each dialog is built but never shown: only its window title and a button text, which come
    // from the installed translations, are compared.
    const QColorDialog colors;
    EXPECT_EQ(colors.windowTitle(), "Farbauswahl");
    const QFontDialog fonts;
    EXPECT_EQ(fonts.windowTitle(), "Schriftart auswählen");
    const QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), "Abbrechen");
}

// ---------------------------------------------------------------------------------------------
// Building the window

TEST_F(EditorTest, WindowTabsListsAndActions) {
    // An empty data file, so the window is built with no entries and every check here sees the
    // state a fresh window starts in.
    writeData("");
    Tam_Main& w = open();
    // At least 627 x 430, wider when the nine tabs need it.
    EXPECT_GE(w.width(), 627);
    EXPECT_GE(w.height(), 430);
    // The tab bar's wanted width is capped at the available screen width, so on a narrow screen
    // the test asks only that the window reach the screen's width rather than exceed it.
    const int screenWidth = QGuiApplication::primaryScreen()->availableGeometry().width();
    EXPECT_LE(std::min(w.pc->tabBar()->sizeHint().width(), screenWidth), w.width());
    // The caption as shown: "*" in front only while there are unsaved changes.
    EXPECT_EQ(w.windowTitle(), "[*]zimWandblatt 1.50");

    // The nine captions in tab order; the indices used throughout this file (2 for the periods
    // list, 7 for the options page) follow from this order.
    const QStringList captions = {"Termine",        "Geburtstage", "Zeitraum", "Zyklische Termine",
                                  "Multi Termine",  "Countdown",   "Notiz",    "Optionen",
                                  "Hintergrundbild"};
    // Asserted, so a missing or extra tab stops the test before the per-tab caption comparisons
    // run.
    ASSERT_EQ(w.pc->count(), captions.size());
    for (int i = 0; i < captions.size(); ++i)
        EXPECT_EQ(w.pc->tabText(i), captions[i]);
    // Only tabs 0, 2, 4 and 7 are checked for a tooltip; the trailing space of the options hint is
    // part of the expected text.
    EXPECT_EQ(w.pc->tabToolTip(0), "nicht wiederkehrende Termine");
    EXPECT_EQ(w.pc->tabToolTip(2), "Termine für Zeitraum (Ferien,Urlaub)");
    EXPECT_EQ(w.pc->tabToolTip(4), "sich unregelmäßig wiederholende Termine");
    EXPECT_EQ(w.pc->tabToolTip(7), "Programmoptionen ");
    EXPECT_EQ(w.pc->currentIndex(), 0);
    // The options page fits without scrolling.
    w.show();
    // Scroll-bar visibility only means something once the window is shown and exposed, and the
    // short wait lets pending layout events run before the bars are read.
    w.pc->setCurrentIndex(7);
    // The options tab is expected to hold a scroll area; a null cast stops the test here instead
    // of dereferencing null in the scroll-bar checks.
    auto* options = qobject_cast<QScrollArea*>(w.pc->currentWidget());
    ASSERT_NE(options, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTest::qWait(20);
    // On failure the message prints the content's wanted height, the viewport height and the
    // window height, so the shortfall can be read off directly.
    EXPECT_FALSE(options->verticalScrollBar()->isVisible())
        << options->widget()->sizeHint().height() << " " << options->viewport()->height() << " "
        << w.height();
    EXPECT_FALSE(options->horizontalScrollBar()->isVisible())
        << options->widget()->sizeHint().width() << " " << options->viewport()->width() << " " << w.width();
    w.pc->setCurrentIndex(0);

    // Each list with its expected header captions and the smallest width each column may have.
    struct ListCase {
        TzimEntryListView* list;
        std::vector<std::pair<QString, int>> columns;
    };
    const ListCase lists[] = {
        {w.lvt, {{"Datum", 70}, {"Termin", 300}}},
        {w.lvg, {{"Datum", 70}, {"Geburtstag / Jahrestag", 300}}},
        {w.lvz, {{"Von", 70}, {"Bis", 70}, {"Termin", 300}}},
        {w.lvy, {{"Datum", 70}, {"Wiederholung", 70}, {"Termin", 300}}},
        {w.lvm, {{"Bezeichnung", 70}, {"Termine", 300}}},
    };
    for (const ListCase& c : lists) {
        // Asserted, so the column loop below never asks for a header past the model's last column.
        ASSERT_EQ(c.list->Model()->columnCount(), static_cast<int>(c.columns.size()))
            << c.list->objectName().toStdString();
        for (size_t i = 0; i < c.columns.size(); ++i) {
            EXPECT_EQ(c.list->Model()->headerData(static_cast<int>(i), Qt::Horizontal).toString(),
                      c.columns[i].first);
            // The width of the form, or wider where the screen font needs it for a date.
            const int width = c.list->header()->sectionSize(static_cast<int>(i));
            EXPECT_GE(width, c.columns[i].second);
            // Every column, not only the date columns, must be wider than a date written in the
            // list's own font.
            EXPECT_GT(width, c.list->fontMetrics().horizontalAdvance("00.00.0000"));
            // A 300-pixel text column may grow only below 310, while the 70-pixel columns have
            // just a lower bound and may widen to fit a date.
            if (c.columns[i].second == 300) {
                EXPECT_LT(width, 310);
            }
        }
        // Several rows can be selected at once, and cells are never edited in place.
        EXPECT_EQ(c.list->selectionMode(), QAbstractItemView::ExtendedSelection);
        EXPECT_EQ(c.list->editTriggers(), QAbstractItemView::NoEditTriggers);
    }

    struct ActionCase {
        QAction* action;
        const char* caption;
        const char* hint;
        bool enabled;
    };
    // Access keys in the captions, the keys of the lists in the hints.
    const ActionCase actions[] = {
        {w.ax_TNeu, "&Neu...", "Neuen Termin anlegen (Einfg)", true},
        {w.ax_TEdit, "&Edit...", "Termin bearbeiten (Eingabe)", false},
        {w.ax_TDel, "&Löschen...", "selektierte Termine löschen (Entf)", false},
        {w.ax_GNeu, "&Neu...", "Neuen jährlichen Termin anlegen (Einfg)", true},
        {w.ax_GEdit, "&Edit...", "Jährlichen Termin bearbeiten (Eingabe)", false},
        {w.ax_GDel, "&Löschen...", "selektierte jährliche Termine löschen (Entf)", false},
        {w.ax_ZNeu, "&Neu...", "Neuen Zeitraum anlegen (Einfg)", true},
        {w.ax_ZEdit, "&Edit...", "Zeitraum bearbeiten (Eingabe)", false},
        {w.ax_ZDel, "&Löschen...", "selektierte Zeiträume löschen (Entf)", false},
        {w.ax_YNeu, "&Neu...", "Neuen zyklischen Termin anlegen (Einfg)", true},
        {w.ax_YEdit, "&Edit...", "zyklischen Termin bearbeiten (Eingabe)", false},
        {w.ax_YDel, "&Löschen...", "selektierte zyklische Termine löschen (Entf)", false},
        {w.ax_MNeu, "&Neu ...", "Neuen Multitermin anlegen (Einfg)", true},
        {w.ax_MEdit, "&Edit...", "Multitermin bearbeiten (Eingabe)", false},
        {w.ax_MDel, "&Löschen...", "selektierte Multitermine löschen (Entf)", false},
        {w.ax_ImportTermine, "&Import", "Termine aus einer *.ics Datei importieren", true},
        {w.ax_ImportZeitraum, "&Import", "Zeiträume aus einer *.ics Datei importieren", true},
        {w.ax_Druck, "&Druck", "Drucken des Kalenders", true},
        {w.ax_Grafik, "La&den ...", "Hintergrundbild laden", true},
        {w.ax_Vorschau, "&Vorschau", "Speichern und das Hintergrundbild erzeugen (F9)", true},
        {w.ax_Info, "&Über", "Version, Lizenz und Datendatei (F1)", true},
    };
    // The caption is read through iconText and the hint through toolTip; the edit and delete
    // actions are expected disabled while the lists are empty, and each failure names the action
    // by its object name.
    for (const ActionCase& c : actions) {
        EXPECT_EQ(c.action->iconText(), QString::fromUtf8(c.caption)) << c.action->objectName().toStdString();
        EXPECT_EQ(c.action->toolTip(), QString::fromUtf8(c.hint)) << c.action->objectName().toStdString();
        EXPECT_EQ(c.action->isEnabled(), c.enabled) << c.action->objectName().toStdString();
    }
    EXPECT_EQ(w.ax_Ende->text(), "&Beenden");
    // Alt+X and F9 are checked apart from the table, which holds no shortcuts.
    EXPECT_EQ(w.ax_Ende->shortcut(), QKeySequence(Qt::ALT | Qt::Key_X));
    EXPECT_EQ(w.ax_Vorschau->shortcut(), QKeySequence(Qt::Key_F9));

    // The toolbar of the "Termine" tab shows the captions with their dots.
    auto* button = qobject_cast<QToolButton*>(w.findChild<QToolBar*>("tb_lvt")->widgetForAction(w.ax_TNeu));
    ASSERT_NE(button, nullptr);
    // The toolbar button keeps the ampersand and the dots of the action's caption.
    EXPECT_EQ(button->text(), "&Neu...");
    // Building the window alone leaves it unmodified.
    EXPECT_FALSE(w.Modified());
}

// ---------------------------------------------------------------------------------------------
// Loading and saving

TEST_F(EditorTest, LoadShowsStoredLinesSortedAndSaveRenumbersTheKeys) {
    // Keys come with gaps and out of order (0000, 0002, 0005; b before a), one date is unreadable
    // and one multi line has an unusable colour and count, so loading must sort, tolerate and
    // normalise.
    writeData(
        "[Termine]\n"
        "0000=01.01.2009;Neujahr;clRed;\n"
        "0002=01.02.2009;Februar;clYellow;\n"
        "0005=kaputt;Ohne Datum;clAqua;\n"
        "[Geburtstage]\n"
        "b=17.03.1950;Geburtstag Opa;clFuchsia;\n"
        "a=02.05.1980;Jahrestag;$00A56E3A;\n"
        "[Zyklisch]\n"
        "0000=07.01.2010;14;Altpapier;clYellow;3;\n"
        "[Zeitraum]\n"
        "0000=01.07.2010;13.08.2010;Sommerferien;clGreen;2;\n"
        "0001=24.12.2010;06.01.2011;Winterferien;clGreen;2;\n"
        "[Multi]\n"
        "0000=Training;clLime;3;04.01.2010;06.01.2010-08.01.2010;\n"
        "0001=Kurs;lime;x;10.01.2010;\n"
        "[Notiz]\n"
        "0000=Zahnarzt anrufen\n"
        "0001=Milch; Brot\n");
    Tam_Main& w = open();

    // Rows are sorted with the later date first, and the line whose date cannot be read comes
    // last.
    EXPECT_EQ(Column(w.lvt, 1), (QStringList{"Februar", "Neujahr", "Ohne Datum"}));
    // The two birthday lines, stored under keys b and a, are listed by date with the later one
    // first, so the key order plays no part in the display.
    EXPECT_EQ(Column(w.lvg, 0), (QStringList{"02.05.1980", "17.03.1950"}));
    EXPECT_EQ(Column(w.lvz, 2), (QStringList{"Winterferien", "Sommerferien"}));
    // The cyclic item carries six fields, the last empty, one more than the stored line; that
    // extra field is why the save below writes a second trailing semicolon.
    EXPECT_EQ(w.lvy->Model()->Item(0), (TListItem{"07.01.2010", "14", "Altpapier", "clYellow", "3", ""}));
    // Multi names are no dates: the file order stays.
    EXPECT_EQ(Column(w.lvm, 0), (QStringList{"Training", "Kurs"}));
    // The unusable colour and count of the second multi line become clGreen and 0, and its dates
    // field keeps its trailing semicolon.
    EXPECT_EQ(w.lvm->Model()->Item(1), (TListItem{"Kurs", "10.01.2010;", "clGreen", "0"}));
    // Note lines are joined with a newline, with none after the last line.
    EXPECT_EQ(w.Options().meNotiz->toPlainText(), "Zahnarzt anrufen\nMilch; Brot");
    EXPECT_FALSE(w.Modified());
    // Bad values load without any message to the user.
    EXPECT_TRUE(messages_.shown().empty());

    // The window is marked modified by hand before saving; the save then clears the mark.
    w.SetModified(true);
    w.SaveData();
    EXPECT_FALSE(w.Modified());

    // Keys are renumbered from 0000 in displayed order, so the gaps vanish and the unreadable line
    // is stored last as 0002.
    EXPECT_EQ(storedKeys("Termine"), (std::vector<std::string>{"0000", "0001", "0002"}));
    EXPECT_EQ(stored("Termine", "0000"), "01.02.2009;Februar;clYellow;");
    EXPECT_EQ(stored("Termine", "0001"), "01.01.2009;Neujahr;clRed;");
    EXPECT_EQ(stored("Termine", "0002"), "kaputt;Ohne Datum;clAqua;");
    EXPECT_EQ(storedKeys("Geburtstage"), (std::vector<std::string>{"0000", "0001"}));
    // The hexadecimal colour text is written back exactly as it was read.
    EXPECT_EQ(stored("Geburtstage", "0000"), "02.05.1980;Jahrestag;$00A56E3A;");
    // The loaded cyclic line carries one more ";".
    EXPECT_EQ(stored("Zyklisch", "0000"), "07.01.2010;14;Altpapier;clYellow;3;;");
    // Periods are stored in displayed order too, later start first, so the winter line takes key
    // 0000.
    EXPECT_EQ(stored("Zeitraum", "0000"), "24.12.2010;06.01.2011;Winterferien;clGreen;2;");
    EXPECT_EQ(stored("Multi", "0000"), "Training;clLime;3;04.01.2010;06.01.2010-08.01.2010;");
    // The second multi line is saved with the replaced colour and count, not its original text.
    EXPECT_EQ(stored("Multi", "0001"), "Kurs;clGreen;0;10.01.2010;");
    EXPECT_EQ(storedKeys("Notiz"), (std::vector<std::string>{"0000", "0001"}));
    EXPECT_EQ(stored("Notiz", "0001"), "Milch; Brot");

    // A second load and save of the saved file changes nothing more.
    const std::string saved = readFile(dataFile());
    // A new window reads the saved file; saving it again must give the same bytes, so the
    // normalisation is stable and, for example, the cyclic line gains no further semicolon.
    Tam_Main& again = open();
    EXPECT_EQ(Column(again.lvt, 1), (QStringList{"Februar", "Neujahr", "Ohne Datum"}));
    again.SetModified(true);
    again.SaveData();
    EXPECT_EQ(readFile(dataFile()), saved);
}

TEST_F(EditorTest, HandEditedFileWithBadValuesLoadsQuietlyAndKeepsItsLines) {
    // Each entry line is wrong in a different way: an impossible day, letters where numbers
    // belong, an empty start date; the second writeData argument adds option values that are just
    // as unusable.
    const std::string termin = "31.02.2010;Falsches Datum;keineFarbe;";
    const std::string zyklisch = "xx.01.2010;vierzehn;Müll;$ZZ;neun;";
    const std::string zeitraum = ";13.08.2010;Ohne Anfang;clGreen;;";
    writeData("[Termine]\n0000=" + termin + "\n0001=05.05.2010\n[Zyklisch]\n0000=" + zyklisch +
                  "\n[Zeitraum]\n0000=" + zeitraum + "\n",
              "Modus=zwei\nFarbeSA=lila\nTagBreite=\nCountdownDatum=morgen\nCountdownFont=Arial;groß;0;0\n");
    Tam_Main& w = open();
    EXPECT_TRUE(messages_.shown().empty());
    // Both Termine lines are kept, including the second one that holds only a date.
    EXPECT_EQ(w.lvt->Model()->Count(), 2);
    // Each unusable option falls back: mode 0, silver, a day width of 80, an empty countdown and
    // the default font spec.
    EXPECT_EQ(w.Options().rg_Anzeige->ItemIndex(), 0);
    EXPECT_EQ(w.Options().bb_FarbeSA->Color(), clSilver);
    EXPECT_EQ(w.Options().ed_TagBreite->text(), "80");
    EXPECT_TRUE(w.Options().ed_Countdown->IsEmpty());
    EXPECT_EQ(w.Options().bb_CountdownFont->FontSpec(), TFontSpec{});

    // Drawing the lists does not fail on them either.
    w.show();
    // The periods list is focused and its tab made current before grabbing, so the cell with the
    // empty start date is really painted.
    w.lvz->setFocus();
    w.pc->setCurrentIndex(2);
    const QImage picture = w.lvz->viewport()->grab().toImage();
    EXPECT_FALSE(picture.isNull());

    w.SetModified(true);
    w.SaveData();
    // The line holding only a date sorts first and is filled up to its fields with empty values;
    // the impossible date keeps its line untouched, stored last as 0001.
    EXPECT_EQ(stored("Termine", "0000"), "05.05.2010;;;");
    EXPECT_EQ(stored("Termine", "0001"), termin);
    // As in the load test, the cyclic line gains one semicolon and nothing else of it changes.
    EXPECT_EQ(stored("Zyklisch", "0000"), zyklisch + ";");
    EXPECT_EQ(stored("Zeitraum", "0000"), zeitraum);
}

TEST_F(EditorTest, MissingDataFileGivesEmptyListsAndTheEditorDefaults) {
    // /INIFILE= names no existing file: the data folder's file is used, and it does not exist.
    Tam_Main& w = open();
    // The fixture's data file path is replaced by the one the window chose, so stored and
    // storedKeys below read that file.
    dataFile_ = w.DataFile().fileName();
    EXPECT_EQ(dataFile_, documents() + "zimWandblatt/zimWandblatt.ini");
    EXPECT_FALSE(fileExists(dataFile_));
    // Screen-dependent defaults: the width equals the screen width, and the offsets leave 600 and
    // 400 pixels to the right and bottom edges.
    const QSize screen = ScreenSize();
    for (TzimEntryListView* list : {w.lvt, w.lvg, w.lvz, w.lvy, w.lvm})
        EXPECT_EQ(list->Model()->Count(), 0);
    EXPECT_EQ(w.Options().rg_Anzeige->ItemIndex(), 0);
    EXPECT_EQ(w.Options().bb_FarbeNormal->Color(), clTeal);
    EXPECT_EQ(w.Options().bb_FarbeHG->Color(), clTeal);
    EXPECT_EQ(w.Options().bb_FarbeHeute->Color(), 0xC0DCC0);
    EXPECT_EQ(w.Options().bb_NotizHG->Color(), clInfoBk);
    EXPECT_EQ(w.Options().ed_Breite->text().toInt(), screen.width());
    EXPECT_EQ(w.Options().ed_XOffset->text().toInt(), screen.width() - 600);
    EXPECT_EQ(w.Options().ed_YOffset->text().toInt(), screen.height() - 400);
    EXPECT_EQ(w.Options().ed_NotizX->text(), "0");
    EXPECT_EQ(w.Options().rg_TermineAusrichtung->ItemIndex(), 1);
    EXPECT_EQ(w.Options().rg_atmCountdown->ItemIndex(), 0);
    EXPECT_EQ(w.Options().cb_Bundesland->Key(), "");
    // The picture and folder fields start with prompt texts, and the bitmap folder defaults to a
    // dot-named folder inside the documents folder.
    EXPECT_EQ(w.Options().ed_GrafikD->text(), "(Bitte Hintergrundbild wählen...)");
    EXPECT_EQ(w.Options().ed_GrafikV->Text(), "(Bitte Verzeichnis wählen...)");
    EXPECT_EQ(w.Options().ed_bmp->Text().toStdString(), DocumentsFolder() + ".zimWandblatt/");
    EXPECT_EQ(w.Options().bb_CountdownFont->BackColor(), clTeal);
    EXPECT_FALSE(w.ax_DesignV->isEnabled());
    // With every list empty, the count text is empty rather than 0.
    EXPECT_TRUE(w.EntryCountText().isEmpty());

    // The save writes every key of the options page in its order, the prompts included.
    w.SetModified(true);
    w.SaveData();
    std::vector<std::string> expected(OptionsPageKeys().begin(), OptionsPageKeys().end());
    EXPECT_EQ(storedKeys("Standard"), expected);
    EXPECT_EQ(stored("Standard", "GrafikD"), "(Bitte Hintergrundbild wählen...)");
    EXPECT_EQ(stored("Standard", "GrafikV"), "(Bitte Verzeichnis wählen...)");
    // A countdown never set and the font are written with their default texts, not left out.
    EXPECT_EQ(stored("Standard", "CountdownDatum"), "30.12.1899");
    EXPECT_EQ(stored("Standard", "Bundesland"), "");
    EXPECT_EQ(stored("Standard", "FarbeNormal"), "clTeal");
    // A colour that has a name is stored by that name, others as a dollar-prefixed hexadecimal
    // text.
    EXPECT_EQ(stored("Standard", "FarbeHeute"), "$00C0DCC0");
    EXPECT_EQ(stored("Standard", "CountdownFont"), "Arial;10;0;0");
}

TEST_F(EditorTest, ReadOnlyDataFileReportsTheSaveAndLosesNothing) {
    writeData("[Termine]\n0000=01.01.2009;Neujahr;clRed;\n");
    Tam_Main& w = open();
    const std::string before = readFile(dataFile());
    // The callback queued here fills in the record of the next new entry, so the trigger below
    // adds one entry and marks the window modified.
    dialogs_.termin.push_back([](TTerminRecord& r) { r.text = "Neu"; });
    w.ax_TNeu->trigger();
    ASSERT_TRUE(w.Modified());
    // The file becomes read-only only after the window has loaded it and holds a change.
    fs::permissions(dataFile(), fs::perms::owner_read);

    // The preview saves first; with the save refused, a single error names the file and the
    // reason, the change stays marked, the file's bytes stay as they were and no bitmap is
    // produced.
    w.ax_Vorschau->trigger();
    ASSERT_EQ(messages_.shown().size(), 1u);
    EXPECT_EQ(messages_.shown()[0].kind, MessageKind::Error);
    EXPECT_EQ(messages_.shown()[0].text.toStdString(),
              "nach " + dataFile() + " kann nicht geschrieben werden (die Datei ist schreibgeschützt)");
    EXPECT_TRUE(w.Modified());
    EXPECT_EQ(w.lvt->Model()->Count(), 2);
    EXPECT_EQ(readFile(dataFile()), before);
    EXPECT_FALSE(fileExists(out() + "zimWandblatt.bmp"));

    // Once the file can be written again, the next save stores everything.
    fs::permissions(dataFile(), fs::perms::owner_read | fs::perms::owner_write);
    // With write permission back, the same unsaved state is written by the next preview; two
    // stored keys show the added entry was kept in memory throughout.
    w.ax_Vorschau->trigger();
    EXPECT_FALSE(w.Modified());
    EXPECT_EQ(storedKeys("Termine").size(), 2u);
}

// ---------------------------------------------------------------------------------------------
// Status bar and hints

TEST_F(EditorTest, StatusBarShowsTheCountOfTheActiveListAndTheHints) {
    writeData(
        "[Termine]\n0000=01.01.2009;a;clRed;\n0001=02.01.2009;b;clRed;\n"
        "[Geburtstage]\n0000=17.03.1950;Opa;clFuchsia;\n");
    Tam_Main& w = open();
    // The count follows the current tab: 2 and 1 for the first two lists, and empty for the
    // periods tab, whose list has no entries here, and for the options tab.
    EXPECT_EQ(w.EntryCountText(), "2");
    w.pc->setCurrentIndex(1);
    EXPECT_EQ(w.EntryCountText(), "1");
    w.pc->setCurrentIndex(2);
    EXPECT_EQ(w.EntryCountText(), "");
    w.pc->setCurrentIndex(7);
    EXPECT_EQ(w.EntryCountText(), "");
    w.pc->setCurrentIndex(0);
    // An empty callback leaves the record as it is, which still adds an entry and raises the count
    // to 3.
    dialogs_.termin.push_back([](TTerminRecord&) {});
    w.ax_TNeu->trigger();
    EXPECT_EQ(w.EntryCountText(), "3");

    // A status tip event sent straight to the window sets its hint line, as hovering over an
    // action would.
    QStatusTipEvent tip("Neuen Termin anlegen");
    QCoreApplication::sendEvent(&w, &tip);
    EXPECT_EQ(w.HintText(), "Neuen Termin anlegen");
    // The end of an hourglass clears the hint line.
    { THourglassGuard hourglass; }
    EXPECT_EQ(w.HintText(), "");
}

// ---------------------------------------------------------------------------------------------
// Navigator, closing

TEST_F(EditorTest, NavigatorButtonSavesFirstHidesTheWindowAndBringsItBack) {
    writeData("[Termine]\n0000=01.01.2009;a;clRed;\n");
    Tam_Main& w = open();
    w.show();
    dialogs_.termin.push_back([](TTerminRecord& r) { r.text = "vor dem Navigator"; });
    w.ax_TNeu->trigger();
    bool visibleDuring = true;
    std::string storedDuring;
    // This runner replaces the navigator run; while it runs it records whether the window is
    // visible and what the data file holds.
    w.SetNavigatorRunner([&] {
        visibleDuring = w.isVisible();
        storedDuring = readFile(dataFile());
    });
    // Triggering saves before the runner and hides the window around it, so the unsaved entry is
    // already in the file during the run and the window is visible again afterwards.
    w.ax_Navigator->trigger();
    EXPECT_FALSE(visibleDuring);
    EXPECT_NE(storedDuring.find("vor dem Navigator"), std::string::npos);
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.Modified());
    // The navigator button produces no wallpaper itself.
    EXPECT_FALSE(fileExists(out() + "zimWandblatt.bmp"));

    // A navigator that fails still gives the window back.
    w.SetNavigatorRunner([] { throw std::runtime_error("Navigator kaputt"); });
    // A throwing runner: the window is still shown again, and the exception's text is the only
    // message shown.
    w.ax_Navigator->trigger();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(shownTexts(), std::vector<QString>{"Navigator kaputt"});
}

TEST_F(EditorTest, ClosingWithoutChangesWritesNothing) {
    writeData("[Termine]\n0000=01.01.2009;a;clRed;\n");
    // The modification time and bytes are taken before opening, so even a rewrite with identical
    // content fails the test.
    const auto before = fs::last_write_time(dataFile());
    const std::string content = readFile(dataFile());
    Tam_Main& w = open();
    w.show();
    EXPECT_TRUE(w.close());
    EXPECT_EQ(readFile(dataFile()), content);
    EXPECT_EQ(fs::last_write_time(dataFile()), before);
    // With nothing changed, no output folder is created and no tool is called.
    EXPECT_FALSE(fs::exists(out()));
    EXPECT_TRUE(toolCalls().empty());
}

TEST_F(EditorTest, ClosingAfterAChangeSavesAndProducesTheWallpaper) {
    writeData("[Termine]\n0000=01.01.2009;a;clRed;\n");
    Tam_Main& w = open();
    w.show();
    // Setting the note text is itself a change that marks the window modified.
    w.Options().meNotiz->setPlainText("Neue Notiz");
    ASSERT_TRUE(w.Modified());
    EXPECT_TRUE(w.close());
    EXPECT_EQ(stored("Notiz", "0000"), "Neue Notiz");
    EXPECT_TRUE(fileExists(out() + "zimWandblatt.bmp"));
    // Closing ran the external tool at least once, and its log records a call carrying the
    // picture-uri argument.
    const auto calls = toolCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_NE(readFile(toolLog()).find("|picture-uri|"), std::string::npos);
    EXPECT_TRUE(messages_.shown().empty());
}

TEST_F(EditorTest, ClosingWhenTheSaveFailsAsksBeforeLosingTheChanges) {
    writeData("[Termine]\n0000=01.01.2009;a;clRed;\n");
    Tam_Main& w = open();
    w.show();
    w.Options().meNotiz->setPlainText("ungespeichert");
    // Made read-only before closing, so the save that closing attempts fails.
    fs::permissions(dataFile(), fs::perms::owner_read);

    // The queued answer false declines closing without saving: close returns false, the window
    // stays visible and modified, and an error and then a question were shown.
    messages_.queueAnswer(false);
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.Modified());
    ASSERT_EQ(messages_.shown().size(), 2u);
    EXPECT_EQ(messages_.shown()[0].kind, MessageKind::Error);
    EXPECT_EQ(messages_.shown()[1].kind, MessageKind::Question);
    EXPECT_FALSE(fileExists(out() + "zimWandblatt.bmp"));

    // Answering true to the same question lets the window close, and the unsaved note is given up.
    messages_.queueAnswer(true);
    EXPECT_TRUE(w.close());
}

TEST_F(EditorTest, TheEndOfTheSessionSavesAndProduces) {
    writeData("");
    Tam_Main& w = open();
    w.Options().ed_TagRand->setText("5");
    // FinishWork returns true here after saving the changed option, producing the bitmap and
    // clearing the modified mark, with no close involved.
    EXPECT_TRUE(w.FinishWork(false));
    EXPECT_EQ(stored("Standard", "TagRand"), "5");
    EXPECT_TRUE(fileExists(out() + "zimWandblatt.bmp"));
    EXPECT_FALSE(w.Modified());
}

// ---------------------------------------------------------------------------------------------
// Contact labels

class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // Every URL handed to open, in the order the clicks delivered them.
    std::vector<QUrl> urls;
public slots:
    // Registered below as the handler for https and mailto URLs, so a double click is recorded
    // instead of starting a browser or mail program.
    void open(const QUrl& url) { urls.push_back(url); }
};

TEST_F(EditorTest, ContactLabelsOpenTheAddressesOfTheProgramSettings) {
    writeData("");
    // The program-settings file is written and named before open(), so the window built there sees
    // its contact section.
    const std::string settings = ProgramSettingsFileName();
    writeFile(settings, "[Kontakt]\nHomepage=https://example.org/kalender\nEMail=kalender@example.org\n");
    SetProgramSettingsFileName(settings);
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler("https", &recorder, "open");
    QDesktopServices::setUrlHandler("mailto", &recorder, "open");
    Tam_Main& w = open();
    EXPECT_EQ(w.windowTitle(), "[*]zimWandblatt 1.50 https://example.org/kalender");
    EXPECT_EQ(w.Options().la_Homepage->text(), "https://example.org/kalender");
    EXPECT_EQ(w.Options().la_EMail->toolTip(), "Mit Doppelclick eMail versenden");
    QTest::mouseDClick(w.Options().la_Homepage, Qt::LeftButton);
    QTest::mouseDClick(w.Options().la_EMail, Qt::LeftButton);
    // The handlers are removed before the assertions, so a failing check cannot leave them
    // registered for later tests.
    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("mailto");
    ASSERT_EQ(recorder.urls.size(), 2u);
    EXPECT_EQ(recorder.urls[0], QUrl("https://example.org/kalender"));
    // The e-mail label's address is opened as a mailto URL.
    EXPECT_EQ(recorder.urls[1], QUrl("mailto:kalender@example.org"));
}

// No address is built in: what the program-settings file does not give is not shown.
TEST_F(EditorTest, ContactGroupShowsOnlyTheAddressesOfTheProgramSettings) {
    struct Case {
        const char* name;
        const char* settings;  // nullptr: no program-settings file
        const char* caption;
        bool homePageShown;
        bool eMailShown;
    };
    // Only a Kontakt section with a non-blank value shows anything, and only a home page adds to
    // the caption.
    const Case cases[] = {
        {"no settings file", nullptr, "zimWandblatt 1.50", false, false},
        {"no section", "[Sonstiges]\nHomepage=https://example.org/\n", "zimWandblatt 1.50", false, false},
        {"empty values", "[Kontakt]\nHomepage=\nEMail=  \n", "zimWandblatt 1.50", false, false},
        {"home page only", "[Kontakt]\nHomepage=https://example.org/\n",
         "zimWandblatt 1.50 https://example.org/", true, false},
        {"e-mail only", "[Kontakt]\nEMail=kalender@example.org\n", "zimWandblatt 1.50", false, true},
    };
    // The data file is shared by all cases; only the settings file changes between them.
    writeData("");
    const std::string settings = root() + "einstellungen.ini";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed first, so a case with no settings text truly has no file rather than the
        // previous case's.
        fs::remove(settings);
        if (c.settings)
            writeFile(settings, c.settings);
        SetProgramSettingsFileName(settings);
        // A fresh window per case, built directly rather than through open(), so each one reads
        // the settings file named just before.
        Tam_Main w;
        auto* group = w.findChild<QWidget*>("gb_Kontakt");
        ASSERT_NE(group, nullptr);
        // The [*] marker is removed so the caption is compared as it appears without unsaved
        // changes.
        EXPECT_EQ(w.windowTitle().remove("[*]"), c.caption);
        // The group shows when either address does, and each label only with its own address;
        // values of only spaces count as none.
        EXPECT_EQ(!group->isHidden(), c.homePageShown || c.eMailShown);
        EXPECT_EQ(!w.Options().la_Homepage->isHidden(), c.homePageShown);
        EXPECT_EQ(!w.Options().la_EMail->isHidden(), c.eMailShown);
        // Whatever the settings, no shown text may contain the domain checked below.
        for (const QString& text :
             {w.windowTitle(), w.Options().la_Homepage->text(), w.Options().la_EMail->text()})
            EXPECT_FALSE(text.contains("zimwandblatt.de", Qt::CaseInsensitive)) << text.toStdString();
    }
}

}  // namespace
}  // namespace zim

#include "test_main_window.moc"
