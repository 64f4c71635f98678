// The editor's main window: loading and saving the data file, the entry lists, new, edit and
// delete, the navigator button, closing and the single instance.

#include <QAbstractItemView>
#include <QColorDialog>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QLockFile>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusTipEvent>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <filesystem>

#include "controls/qt_texts.h"
#include "core/gfx/painter.h"
#include "editor/editor_test_support.h"
#include "editor/entry_dialogs.h"
#include "editor/entry_lists.h"
#include "editor/hourglass.h"
#include "editor/single_instance.h"

namespace zim {
namespace {

namespace fs = std::filesystem;
using test::EditorTest;

QStringList Column(const TzimEntryListView* list, int column) {
    QStringList texts;
    for (const TListItem& item : list->Model()->Items())
        texts << QString::fromStdString(static_cast<size_t>(column) < item.size() ? item[column] : "<->");
    return texts;
}

void Select(TzimEntryListView* list, const std::vector<int>& rows, int focused) {
    list->selectionModel()->clearSelection();
    for (int r : rows)
        list->selectionModel()->select(list->Model()->index(r, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    list->selectionModel()->setCurrentIndex(list->Model()->index(focused, 0), QItemSelectionModel::NoUpdate);
}

// ---------------------------------------------------------------------------------------------
// Qt's own dialogs

TEST(MainWindow, QtsOwnDialogsSpeakGerman) {
    test::TestApplication();
    ASSERT_TRUE(InstallGermanQtTexts(*QCoreApplication::instance()));
    const QColorDialog colors;
    EXPECT_EQ(colors.windowTitle(), "Farbauswahl");
    const QFontDialog fonts;
    EXPECT_EQ(fonts.windowTitle(), "Schriftart auswählen");
    const QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), "Abbrechen");
}

// ---------------------------------------------------------------------------------------------
// Item conversions

TEST(ItemConversions, ItemsToRecordsWithTheirDefaults) {
    const TTerminRecord t = ItemToTermin({"24.12.2010", "Weihnachtsfeier", "clRed"});
    EXPECT_EQ(DateToText(t.date), "24.12.2010");
    EXPECT_EQ(t.text, "Weihnachtsfeier");
    EXPECT_EQ(t.color, clRed);
    EXPECT_EQ(ItemToTermin({"24.12.2010", "x", "rot"}).color, clWhite);
    EXPECT_EQ(ItemToTermin({"24.12.2010"}).color, clWhite);

    const TVonBisRecord z = ItemToVonBis({"01.07.2010", "13.08.2010", "Ferien", "$00A56E3A", "2"});
    EXPECT_EQ(DateToText(z.first), "01.07.2010");
    EXPECT_EQ(DateToText(z.last), "13.08.2010");
    EXPECT_EQ(z.text, "Ferien");
    EXPECT_EQ(z.color, 0xA56E3A);
    EXPECT_EQ(z.mode, 2);
    EXPECT_EQ(ItemToVonBis({"01.07.2010", "13.08.2010", "Ferien", "", "x"}).mode, 3);

    const TZyklischRecord y = ItemToZyklisch({"07.01.2010", "14", "Altpapier", "clYellow", "1", ""});
    EXPECT_EQ(y.interval, 14);
    EXPECT_EQ(y.text, "Altpapier");
    EXPECT_EQ(y.color, clYellow);
    EXPECT_EQ(y.mode, 1);
    const TZyklischRecord yBad = ItemToZyklisch({"07.01.2010", "vierzehn", "A", "", ""});
    EXPECT_EQ(yBad.interval, 0);
    EXPECT_EQ(yBad.mode, 3);

    const TMultiRecord m = ItemToMulti({"Training", "04.01.2010;06.01.2010-08.01.2010;", "clLime", "0"});
    EXPECT_EQ(m.text, "Training");
    EXPECT_EQ(m.dates, "04.01.2010;06.01.2010-08.01.2010;");
    EXPECT_EQ(m.color, clLime);
    EXPECT_EQ(m.mode, 0);
    EXPECT_EQ(ItemToMulti({"Training", "", "?", ""}).mode, 3);
    EXPECT_EQ(ItemToMulti({"Training", "", "?", ""}).color, clWhite);
}

TEST(ItemConversions, UnreadableDatesFailWithTheDateConversionError) {
    const std::vector<std::function<void()>> conversions = {
        [] {
            ItemToTermin({"Weihnachten", "x", "clRed"});
        },
        [] {
            ItemToTermin({"", "x", "clRed"});
        },
        [] {
            ItemToVonBis({"31.02.2010", "13.08.2010", "x", "clRed", "1"});
        },
        [] {
            ItemToVonBis({"01.07.2010", "", "x", "clRed", "1"});
        },
        [] {
            ItemToZyklisch({"7.1.", "14", "x", "clRed", "1"});
        },
    };
    for (size_t i = 0; i < conversions.size(); ++i) {
        try {
            conversions[i]();
            ADD_FAILURE() << "case " << i << " did not fail";
        } catch (const ConvertError& e) {
            EXPECT_NE(std::string(e.what()).find("ist kein gültiges Datum"), std::string::npos) << e.what();
        }
    }
}

TEST(ItemConversions, RecordsToItemsReplaceAllSubItemsAndMakeTextsSafe) {
    TListItem item = {"x", "y", "z", "w", "v", ""};
    TTerminRecord t;
    t.date = EncodeDate(2010, 12, 24);
    t.text = "Feier; mit Gästen";
    t.color = clYellow;
    TerminToItem(t, item);
    EXPECT_EQ(item, (TListItem{"24.12.2010", "Feier, mit Gästen", "clYellow"}));

    TVonBisRecord z;
    z.first = EncodeDate(2010, 7, 1);
    z.last = EncodeDate(2010, 8, 13);
    z.text = "Ferien";
    z.color = 0xC0DCC0;
    z.mode = 2;
    VonBisToItem(z, item);
    EXPECT_EQ(item, (TListItem{"01.07.2010", "13.08.2010", "Ferien", "$00C0DCC0", "2"}));

    // A loaded cyclic item carries a fifth, empty sub-item; the conversion writes four.
    item = {"07.01.2010", "14", "Altpapier", "clYellow", "3", ""};
    ZyklischToItem(ItemToZyklisch(item), item);
    EXPECT_EQ(item, (TListItem{"07.01.2010", "14", "Altpapier", "clYellow", "3"}));

    TMultiRecord m;
    m.text = "Training;Halle";
    m.dates = "04.01.2010;";
    m.color = clLime;
    m.mode = 3;
    MultiToItem(m, item);
    EXPECT_EQ(item, (TListItem{"Training,Halle", "04.01.2010;", "clLime", "3"}));
}

// ---------------------------------------------------------------------------------------------
// The list model

TEST(EntryListModel, SortsLatestFirstAndUnreadableDatesLast) {
    test::TestApplication();
    TEntryListModel model(TEntryKind::T, {"Datum", "Termin"});
    model.SetItems({{"01.01.2009", "a"},
                    {"kein Datum", "b"},
                    {"01.02.2009", "c"},
                    {"15.06.1950", "d"},
                    {"01.02.2009", "e"},
                    {"", "f"}});
    QStringList texts;
    for (const auto& item : model.Items())
        texts << QString::fromStdString(item[1]);
    EXPECT_EQ(texts, (QStringList{"c", "e", "a", "d", "b", "f"}));

    // New items go to the end and stay there until the next sort.
    model.Append({"01.01.2030", "neu"});
    EXPECT_EQ(model.Item(model.Count() - 1)[1], "neu");
    model.SortByDate();
    EXPECT_EQ(model.Item(0)[1], "neu");

    model.RemoveRows({5, 0, 2, 2, 6});
    texts.clear();
    for (const auto& item : model.Items())
        texts << QString::fromStdString(item[1]);
    EXPECT_EQ(texts, (QStringList{"c", "a", "d"}));
}

TEST(EntryListModel, ShowsOnlyItsColumnsButKeepsEverySubItem) {
    test::TestApplication();
    TEntryListModel model(TEntryKind::Y, {"Datum", "Wiederholung", "Termin"});
    model.SetItems({{"07.01.2010", "14", "Altpapier", "clYellow", "3", ""}});
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), "Altpapier");
    EXPECT_EQ(model.Item(0).size(), 6u);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Wiederholung");
}

// ---------------------------------------------------------------------------------------------
// Building the window

TEST_F(EditorTest, WindowTabsListsAndActions) {
    writeData("");
    Tam_Main& w = open();
    // At least 627 x 430, wider when the nine tabs need it.
    EXPECT_GE(w.width(), 627);
    EXPECT_GE(w.height(), 430);
    const int screenWidth = QGuiApplication::primaryScreen()->availableGeometry().width();
    EXPECT_LE(std::min(w.pc->tabBar()->sizeHint().width(), screenWidth), w.width());
    EXPECT_TRUE(w.windowTitle().startsWith("zimWandblatt 1.50 "));

    const QStringList captions = {"Termine",        "Geburtstage", "Zeitraum", "Zyklische Termine",
                                  "Multi Termine",  "Countdown",   "Notiz",    "Optionen",
                                  "Hintergrundbild"};
    ASSERT_EQ(w.pc->count(), captions.size());
    for (int i = 0; i < captions.size(); ++i)
        EXPECT_EQ(w.pc->tabText(i), captions[i]);
    EXPECT_EQ(w.pc->tabToolTip(0), "nicht wiederkehrende Termine");
    EXPECT_EQ(w.pc->tabToolTip(2), "Termine für Zeitraum (Ferien,Urlaub)");
    EXPECT_EQ(w.pc->tabToolTip(4), "sich unregelmäßig wiederholende Termine");
    EXPECT_EQ(w.pc->tabToolTip(7), "Programmoptionen ");
    EXPECT_EQ(w.pc->currentIndex(), 0);
    // The options page fits without scrolling.
    w.show();
    w.pc->setCurrentIndex(7);
    auto* options = qobject_cast<QScrollArea*>(w.pc->currentWidget());
    ASSERT_NE(options, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTest::qWait(20);
    EXPECT_FALSE(options->verticalScrollBar()->isVisible())
        << options->widget()->sizeHint().height() << " " << options->viewport()->height() << " "
        << w.height();
    EXPECT_FALSE(options->horizontalScrollBar()->isVisible())
        << options->widget()->sizeHint().width() << " " << options->viewport()->width() << " " << w.width();
    w.pc->setCurrentIndex(0);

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
        ASSERT_EQ(c.list->Model()->columnCount(), static_cast<int>(c.columns.size()))
            << c.list->objectName().toStdString();
        for (size_t i = 0; i < c.columns.size(); ++i) {
            EXPECT_EQ(c.list->Model()->headerData(static_cast<int>(i), Qt::Horizontal).toString(),
                      c.columns[i].first);
            // The width of the form, or wider where the screen font needs it for a date.
            const int width = c.list->header()->sectionSize(static_cast<int>(i));
            EXPECT_GE(width, c.columns[i].second);
            EXPECT_GT(width, c.list->fontMetrics().horizontalAdvance("00.00.0000"));
            if (c.columns[i].second == 300) {
                EXPECT_LT(width, 310);
            }
        }
        EXPECT_EQ(c.list->selectionMode(), QAbstractItemView::ExtendedSelection);
        EXPECT_EQ(c.list->editTriggers(), QAbstractItemView::NoEditTriggers);
    }

    struct ActionCase {
        QAction* action;
        const char* caption;
        const char* hint;
        bool enabled;
    };
    const ActionCase actions[] = {
        {w.ax_TNeu, "Neu...", "Neuen Termin anlegen", true},
        {w.ax_TEdit, "Edit...", "Termin bearbeiten", false},
        {w.ax_TDel, "Löschen...", "selektierte Termine löschen", false},
        {w.ax_GNeu, "Neu...", "Neuen jährlichen Termin anlegen", true},
        {w.ax_GEdit, "Edit...", "Jährlichen Termin bearbeiten", false},
        {w.ax_GDel, "Löschen...", "selektierte jährliche Termine löschen", false},
        {w.ax_ZNeu, "Neu...", "Neuen Zeitraum anlegen", true},
        {w.ax_ZEdit, "Edit...", "Zeitraum bearbeiten", false},
        {w.ax_ZDel, "Löschen...", "selektierte Zeiträume löschen", false},
        {w.ax_YNeu, "Neu...", "Neuen zyklischen Termin anlegen", true},
        {w.ax_YEdit, "Edit...", "zyklischen Termin bearbeiten", false},
        {w.ax_YDel, "Löschen...", "selektierte zyklische Termine löschen", false},
        {w.ax_MNeu, "Neu ...", "Neuen Multitermin anlegen", true},
        {w.ax_MEdit, "Edit...", "Multitermin bearbeiten", false},
        {w.ax_MDel, "Löschen...", "selektierte Multitermine löschen", false},
        {w.ax_ImportTermine, "Import", "Termine aus einer *.ics Datei importieren", true},
        {w.ax_ImportZeitraum, "Import", "Zeiträume aus einer *.ics Datei importieren", true},
        {w.ax_Druck, "Druck", "Drucken des Kalenders", true},
        {w.ax_Grafik, "Laden ...", "Hintergrundbild laden", true},
    };
    for (const ActionCase& c : actions) {
        EXPECT_EQ(c.action->iconText(), QString::fromUtf8(c.caption)) << c.action->objectName().toStdString();
        EXPECT_EQ(c.action->toolTip(), QString::fromUtf8(c.hint)) << c.action->objectName().toStdString();
        EXPECT_EQ(c.action->isEnabled(), c.enabled) << c.action->objectName().toStdString();
    }
    EXPECT_EQ(w.ax_Ende->text(), "&Beenden");
    EXPECT_EQ(w.ax_Ende->shortcut(), QKeySequence(Qt::ALT | Qt::Key_X));
    EXPECT_EQ(w.ax_Vorschau->shortcut(), QKeySequence(Qt::Key_F9));

    // The toolbar of the "Termine" tab shows the captions with their dots.
    auto* button = qobject_cast<QToolButton*>(w.findChild<QToolBar*>("tb_lvt")->widgetForAction(w.ax_TNeu));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "Neu...");
    EXPECT_FALSE(w.Modified());
}

// ---------------------------------------------------------------------------------------------
// Loading and saving

TEST_F(EditorTest, LoadShowsStoredLinesSortedAndSaveRenumbersTheKeys) {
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

    EXPECT_EQ(Column(w.lvt, 1), (QStringList{"Februar", "Neujahr", "Ohne Datum"}));
    EXPECT_EQ(Column(w.lvg, 0), (QStringList{"02.05.1980", "17.03.1950"}));
    EXPECT_EQ(Column(w.lvz, 2), (QStringList{"Winterferien", "Sommerferien"}));
    EXPECT_EQ(w.lvy->Model()->Item(0), (TListItem{"07.01.2010", "14", "Altpapier", "clYellow", "3", ""}));
    // Multi names are no dates: the file order stays.
    EXPECT_EQ(Column(w.lvm, 0), (QStringList{"Training", "Kurs"}));
    EXPECT_EQ(w.lvm->Model()->Item(1), (TListItem{"Kurs", "10.01.2010;", "clGreen", "0"}));
    EXPECT_EQ(w.Options().meNotiz->toPlainText(), "Zahnarzt anrufen\nMilch; Brot");
    EXPECT_FALSE(w.Modified());
    EXPECT_TRUE(messages_.shown().empty());

    w.SetModified(true);
    w.SaveData();
    EXPECT_FALSE(w.Modified());

    EXPECT_EQ(storedKeys("Termine"), (std::vector<std::string>{"0000", "0001", "0002"}));
    EXPECT_EQ(stored("Termine", "0000"), "01.02.2009;Februar;clYellow;");
    EXPECT_EQ(stored("Termine", "0001"), "01.01.2009;Neujahr;clRed;");
    EXPECT_EQ(stored("Termine", "0002"), "kaputt;Ohne Datum;clAqua;");
    EXPECT_EQ(storedKeys("Geburtstage"), (std::vector<std::string>{"0000", "0001"}));
    EXPECT_EQ(stored("Geburtstage", "0000"), "02.05.1980;Jahrestag;$00A56E3A;");
    // The loaded cyclic line carries one more ";".
    EXPECT_EQ(stored("Zyklisch", "0000"), "07.01.2010;14;Altpapier;clYellow;3;;");
    EXPECT_EQ(stored("Zeitraum", "0000"), "24.12.2010;06.01.2011;Winterferien;clGreen;2;");
    EXPECT_EQ(stored("Multi", "0000"), "Training;clLime;3;04.01.2010;06.01.2010-08.01.2010;");
    EXPECT_EQ(stored("Multi", "0001"), "Kurs;clGreen;0;10.01.2010;");
    EXPECT_EQ(storedKeys("Notiz"), (std::vector<std::string>{"0000", "0001"}));
    EXPECT_EQ(stored("Notiz", "0001"), "Milch; Brot");

    // A second load and save of the saved file changes nothing more.
    const std::string saved = readFile(dataFile());
    Tam_Main& again = open();
    EXPECT_EQ(Column(again.lvt, 1), (QStringList{"Februar", "Neujahr", "Ohne Datum"}));
    again.SetModified(true);
    again.SaveData();
    EXPECT_EQ(readFile(dataFile()), saved);
}

TEST_F(EditorTest, HandEditedFileWithBadValuesLoadsQuietlyAndKeepsItsLines) {
    const std::string termin = "31.02.2010;Falsches Datum;keineFarbe;";
    const std::string zyklisch = "xx.01.2010;vierzehn;Müll;$ZZ;neun;";
    const std::string zeitraum = ";13.08.2010;Ohne Anfang;clGreen;;";
    writeData("[Termine]\n0000=" + termin + "\n0001=05.05.2010\n[Zyklisch]\n0000=" + zyklisch +
                  "\n[Zeitraum]\n0000=" + zeitraum + "\n",
              "Modus=zwei\nFarbeSA=lila\nTagBreite=\nCountdownDatum=morgen\nCountdownFont=Arial;groß;0;0\n");
    Tam_Main& w = open();
    EXPECT_TRUE(messages_.shown().empty());
    EXPECT_EQ(w.lvt->Model()->Count(), 2);
    EXPECT_EQ(w.Options().rg_Anzeige->ItemIndex(), 0);
    EXPECT_EQ(w.Options().bb_FarbeSA->Color(), clSilver);
    EXPECT_EQ(w.Options().ed_TagBreite->text(), "80");
    EXPECT_TRUE(w.Options().ed_Countdown->IsEmpty());
    EXPECT_EQ(w.Options().bb_CountdownFont->FontSpec(), TFontSpec{});

    // Drawing the lists does not fail on them either.
    w.show();
    w.lvz->setFocus();
    w.pc->setCurrentIndex(2);
    const QImage picture = w.lvz->viewport()->grab().toImage();
    EXPECT_FALSE(picture.isNull());

    w.SetModified(true);
    w.SaveData();
    EXPECT_EQ(stored("Termine", "0000"), "05.05.2010;;;");
    EXPECT_EQ(stored("Termine", "0001"), termin);
    EXPECT_EQ(stored("Zyklisch", "0000"), zyklisch + ";");
    EXPECT_EQ(stored("Zeitraum", "0000"), zeitraum);
}

TEST_F(EditorTest, MissingDataFileGivesEmptyListsAndTheEditorDefaults) {
    // /INIFILE= names no existing file: the data folder's file is used, and it does not exist.
    Tam_Main& w = open();
    dataFile_ = w.DataFile().fileName();
    EXPECT_EQ(dataFile_, documents() + "zimWandblatt/zimWandblatt.ini");
    EXPECT_FALSE(fileExists(dataFile_));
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
    EXPECT_EQ(w.Options().ed_GrafikD->text(), "(Bitte Hintergrundbild wählen...)");
    EXPECT_EQ(w.Options().ed_GrafikV->Text(), "(Bitte Verzeichnis wählen...)");
    EXPECT_EQ(w.Options().ed_bmp->Text().toStdString(), DocumentsFolder() + ".zimWandblatt/");
    EXPECT_EQ(w.Options().bb_CountdownFont->BackColor(), clTeal);
    EXPECT_FALSE(w.ax_DesignV->isEnabled());
    EXPECT_TRUE(w.EntryCountText().isEmpty());

    // The save writes every key of the options page in its order, the prompts included.
    w.SetModified(true);
    w.SaveData();
    std::vector<std::string> expected(OptionsPageKeys().begin(), OptionsPageKeys().end());
    EXPECT_EQ(storedKeys("Standard"), expected);
    EXPECT_EQ(stored("Standard", "GrafikD"), "(Bitte Hintergrundbild wählen...)");
    EXPECT_EQ(stored("Standard", "GrafikV"), "(Bitte Verzeichnis wählen...)");
    EXPECT_EQ(stored("Standard", "CountdownDatum"), "30.12.1899");
    EXPECT_EQ(stored("Standard", "Bundesland"), "");
    EXPECT_EQ(stored("Standard", "FarbeNormal"), "clTeal");
    EXPECT_EQ(stored("Standard", "FarbeHeute"), "$00C0DCC0");
    EXPECT_EQ(stored("Standard", "CountdownFont"), "Arial;10;0;0");
}

TEST_F(EditorTest, OptionsRoundTrip) {
    fs::create_directories(root() + "Bilder/Serie");
    writeFile(root() + "Bilder/eins.bmp", "BM");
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
    EXPECT_EQ(w.Options().bb_FarbeFT->Color(), clRed);
    EXPECT_EQ(w.Options().bb_FarbeHG->Color(), clNavy);
    EXPECT_EQ(w.Options().ed_GrafikY->text(), "-7");
    EXPECT_EQ(w.Options().rg_TermineAusrichtung->ItemIndex(), 2);
    EXPECT_EQ(w.Options().ed_GrafikD->text().toStdString(), root() + "Bilder/eins.bmp");
    EXPECT_EQ(w.Options().ed_GrafikV->Text().toStdString(), root() + "Bilder/Serie");
    EXPECT_TRUE(w.ax_DesignV->isEnabled());
    EXPECT_EQ(w.Options().bb_CountdownFont->FontSpec(), (TFontSpec{"Liberation Serif", 14, 3, 255}));
    EXPECT_EQ(w.Options().bb_CountdownFont->BackColor(), clWhite);
    EXPECT_EQ(w.Options().bb_FontColor->Color(), 255);
    EXPECT_EQ(DateToText(w.Options().ed_Countdown->Date()), "24.12.2030");
    EXPECT_EQ(w.Options().rg_atmCountdown->ItemIndex(), 1);
    EXPECT_EQ(w.Options().rg_AusgabeAls->ItemIndex(), 0);
    EXPECT_EQ(w.Options().cb_Bundesland->Key(), "BY");
    EXPECT_EQ(w.Options().cb_Bundesland->currentText(), "Bayern");
    EXPECT_EQ(w.Options().cb_Bundesland->count(), 17);
    EXPECT_EQ(w.MultiDialogState(), TBundesLand::BY);
    EXPECT_FALSE(w.Modified());

    w.SetModified(true);
    w.SaveData();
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

TEST_F(EditorTest, CountdownModeOutOfRangeKeepsTheInitialChoiceAndMissingPathsKeepThePrompts) {
    writeData("", "CountdownATM=7\nGrafikD=" + root() + "fehlt.jpg\nGrafikV=" + root() +
                      "fehlt\nBundesland=XX\nAusgabeAls=1\n");
    Tam_Main& w = open();
    EXPECT_EQ(w.Options().rg_atmCountdown->ItemIndex(), 2);
    EXPECT_EQ(w.Options().ed_GrafikD->text(), "(Bitte Hintergrundbild wählen...)");
    EXPECT_EQ(w.Options().ed_GrafikV->Text(), "(Bitte Verzeichnis wählen...)");
    EXPECT_EQ(w.Options().cb_Bundesland->Key(), "");
    EXPECT_EQ(w.MultiDialogState(), TBundesLand::NW);
    EXPECT_EQ(w.Options().rg_AusgabeAls->ItemIndex(), 1);
    w.SetModified(true);
    w.SaveData();
    EXPECT_EQ(stored("Standard", "GrafikD"), "(Bitte Hintergrundbild wählen...)");
    EXPECT_EQ(stored("Standard", "Bundesland"), "");
}

TEST_F(EditorTest, ReadOnlyDataFileReportsTheSaveAndLosesNothing) {
    writeData("[Termine]\n0000=01.01.2009;Neujahr;clRed;\n");
    Tam_Main& w = open();
    const std::string before = readFile(dataFile());
    dialogs_.termin.push_back([](TTerminRecord& r) { r.text = "Neu"; });
    w.ax_TNeu->trigger();
    ASSERT_TRUE(w.Modified());
    fs::permissions(dataFile(), fs::perms::owner_read);

    w.ax_Vorschau->trigger();
    ASSERT_EQ(messages_.shown().size(), 1u);
    EXPECT_EQ(messages_.shown()[0].kind, MessageKind::Error);
    EXPECT_EQ(messages_.shown()[0].text.toStdString(),
              "nach " + dataFile() + " kann nicht geschrieben werden");
    EXPECT_TRUE(w.Modified());
    EXPECT_EQ(w.lvt->Model()->Count(), 2);
    EXPECT_EQ(readFile(dataFile()), before);
    EXPECT_FALSE(fileExists(out() + "zimWandblatt.bmp"));

    // Once the file can be written again, the next save stores everything.
    fs::permissions(dataFile(), fs::perms::owner_read | fs::perms::owner_write);
    w.ax_Vorschau->trigger();
    EXPECT_FALSE(w.Modified());
    EXPECT_EQ(storedKeys("Termine").size(), 2u);
}

// ---------------------------------------------------------------------------------------------
// New, edit, delete

TEST_F(EditorTest, NewEntriesAreAppendedAtTheEnd) {
    writeData("[Termine]\n0000=01.01.2009;Alt;clRed;\n0001=01.01.2020;Neuer;clRed;\n");
    Tam_Main& w = open();
    struct NewCase {
        QAction* action;
        TzimEntryListView* list;
        std::function<void()> answer;
        TListItem expected;
    };
    const NewCase cases[] = {
        {w.ax_TNeu,
         w.lvt,
         [&] {
             dialogs_.termin.push_back([](TTerminRecord& r) {
                 r.date = EncodeDate(2015, 3, 1);
                 r.text = "Zahnarzt; 10 Uhr";
             });
         },
         {"01.03.2015", "Zahnarzt, 10 Uhr", "clYellow"}},
        {w.ax_GNeu,
         w.lvg,
         [&] {
             dialogs_.termin.push_back([](TTerminRecord& r) {
                 r.date = EncodeDate(1950, 3, 17);
                 r.text = "Opa";
                 r.color = clFuchsia;
             });
         },
         {"17.03.1950", "Opa", "clFuchsia"}},
        {w.ax_ZNeu,
         w.lvz,
         [&] {
             dialogs_.vonBis.push_back([](TVonBisRecord& r) {
                 r.first = EncodeDate(2010, 7, 1);
                 r.last = EncodeDate(2010, 6, 1);
                 r.text = "Ferien";
                 r.mode = 2;
             });
         },
         {"01.07.2010", "01.06.2010", "Ferien", "clGreen", "2"}},
        {w.ax_YNeu,
         w.lvy,
         [&] {
             dialogs_.zyklisch.push_back([](TZyklischRecord& r) {
                 r.date = EncodeDate(2010, 1, 7);
                 r.interval = 14;
                 r.text = "Altpapier";
             });
         },
         {"07.01.2010", "14", "Altpapier", "clYellow", "3"}},
        {w.ax_MNeu,
         w.lvm,
         [&] {
             dialogs_.multi.push_back([](TMultiRecord& r) {
                 r.text = "Training";
                 r.dates = "04.01.2010;";
                 r.mode = 1;
             });
         },
         {"Training", "04.01.2010;", "clLime", "1"}},
    };
    for (const NewCase& c : cases) {
        w.SetModified(false);
        c.answer();
        c.action->trigger();
        ASSERT_GT(c.list->Model()->Count(), 0) << c.action->objectName().toStdString();
        EXPECT_EQ(c.list->Model()->Item(c.list->Model()->Count() - 1), c.expected)
            << c.action->objectName().toStdString();
        EXPECT_TRUE(w.Modified());
    }
    EXPECT_EQ(Column(w.lvt, 1), (QStringList{"Neuer", "Alt", "Zahnarzt, 10 Uhr"}));
    // Without a selected state the multi-date dialog gets NW.
    EXPECT_EQ(dialogs_.lastState, TBundesLand::NW);
    EXPECT_TRUE(messages_.shown().empty());

    // Cancelling changes nothing.
    w.SetModified(false);
    dialogs_.termin.push_back(std::nullopt);
    w.ax_TNeu->trigger();
    EXPECT_EQ(w.lvt->Model()->Count(), 3);
    EXPECT_FALSE(w.Modified());
}

TEST_F(EditorTest, EditChangesTheFocusedItemInPlace) {
    writeData(
        "[Termine]\n0000=01.02.2009;Februar;clYellow;\n0001=01.01.2009;Januar;clRed;\n"
        "[Zyklisch]\n0000=07.01.2010;14;Altpapier;clYellow;3;\n"
        "[Multi]\n0000=Training;clLime;3;04.01.2010;\n",
        "Bundesland=HH\n");
    Tam_Main& w = open();
    w.pc->setCurrentIndex(0);

    // Without a focused item nothing happens.
    w.ax_TEdit->setEnabled(true);
    w.ax_TEdit->trigger();
    EXPECT_TRUE(dialogs_.calls.empty());

    Select(w.lvt, {1}, 1);
    EXPECT_TRUE(w.ax_TEdit->isEnabled());
    EXPECT_TRUE(w.ax_TDel->isEnabled());
    dialogs_.termin.push_back([](TTerminRecord& r) {
        r.date = EncodeDate(2030, 1, 1);
        r.text = "Januar geändert";
    });
    w.ax_TEdit->trigger();
    ASSERT_TRUE(dialogs_.lastTermin);
    EXPECT_EQ(dialogs_.lastTermin->text, "Januar");
    EXPECT_EQ(dialogs_.lastTermin->color, clRed);
    // The item keeps its place although its date is now the latest.
    EXPECT_EQ(w.lvt->Model()->Item(1), (TListItem{"01.01.2030", "Januar geändert", "clRed"}));
    EXPECT_TRUE(w.Modified());

    // A cancelled edit leaves the item alone.
    w.SetModified(false);
    dialogs_.termin.push_back(std::nullopt);
    w.ax_TEdit->trigger();
    EXPECT_EQ(w.lvt->Model()->Item(1)[1], "Januar geändert");
    EXPECT_FALSE(w.Modified());

    // A double click edits too, also with the "Edit..." action disabled; the cyclic item
    // loses its fifth sub-item.
    Select(w.lvy, {0}, 0);
    w.ax_YEdit->setEnabled(false);
    dialogs_.zyklisch.push_back([](TZyklischRecord& r) { r.interval = 7; });
    emit w.lvy->doubleClicked(w.lvy->Model()->index(0, 1));
    EXPECT_EQ(w.lvy->Model()->Item(0), (TListItem{"07.01.2010", "7", "Altpapier", "clYellow", "3"}));

    Select(w.lvm, {0}, 0);
    dialogs_.multi.push_back([](TMultiRecord& r) { r.dates += "05.01.2010;"; });
    w.ax_MEdit->trigger();
    EXPECT_EQ(dialogs_.lastState, TBundesLand::HH);
    EXPECT_EQ(w.lvm->Model()->Item(0), (TListItem{"Training", "04.01.2010;05.01.2010;", "clLime", "3"}));
}

TEST_F(EditorTest, EditingAnItemWithAnUnreadableDateReportsItAndChangesNothing) {
    writeData(
        "[Zeitraum]\n0000=01.07.2010;13.08.2010;Gut;clGreen;2;\n0001=01.07.2010;irgendwann;Kaputt;clGreen;2;"
        "\n");
    Tam_Main& w = open();
    Select(w.lvz, {1}, 1);
    dialogs_.vonBis.push_back([](TVonBisRecord& r) { r.text = "nie"; });
    w.ax_ZEdit->trigger();
    EXPECT_TRUE(dialogs_.calls.empty());
    ASSERT_EQ(messages_.shown().size(), 1u);
    EXPECT_EQ(messages_.shown()[0].kind, MessageKind::Error);
    EXPECT_EQ(messages_.shown()[0].text, "'irgendwann' ist kein gültiges Datum");
    EXPECT_EQ(w.lvz->Model()->Item(1)[1], "irgendwann");
    EXPECT_FALSE(w.Modified());
}

TEST_F(EditorTest, DeleteAsksTheKindsQuestionAndRemovesEverySelectedItem) {
    writeData(
        "[Termine]\n0000=01.01.2009;a;clRed;\n0001=02.01.2009;b;clRed;\n0002=03.01.2009;c;clRed;\n"
        "0003=04.01.2009;d;clRed;\n"
        "[Geburtstage]\n0000=17.03.1950;Opa;clFuchsia;\n"
        "[Zeitraum]\n0000=01.07.2010;13.08.2010;Ferien;clGreen;2;\n");
    Tam_Main& w = open();
    Select(w.lvt, {0, 1, 3}, 3);
    EXPECT_FALSE(w.ax_TEdit->isEnabled());
    EXPECT_TRUE(w.ax_TDel->isEnabled());

    // "Nein" (also what Enter on the box gives) keeps them.
    messages_.queueAnswer(false);
    w.ax_TDel->trigger();
    EXPECT_EQ(w.lvt->Model()->Count(), 4);
    EXPECT_FALSE(w.Modified());

    messages_.queueAnswer(true);
    w.ax_TDel->trigger();
    EXPECT_EQ(Column(w.lvt, 1), (QStringList{"b"}));
    EXPECT_TRUE(w.Modified());
    EXPECT_FALSE(w.ax_TDel->isEnabled());

    Select(w.lvg, {0}, 0);
    messages_.queueAnswer(true);
    w.ax_GDel->trigger();
    Select(w.lvz, {0}, 0);
    messages_.queueAnswer(false);
    w.ax_ZDel->trigger();
    const std::vector<QString> expected = {
        "Sollen die Termine gelöscht werden ?", "Sollen die Termine gelöscht werden ?",
        "Sollen der Geburtstag/Jahrestag gelöscht werden ?", "Soll der Zeitraum gelöscht werden ?"};
    EXPECT_EQ(shownTexts(), expected);
    for (const auto& m : messages_.shown())
        EXPECT_EQ(m.kind, MessageKind::Question);
    EXPECT_EQ(w.lvg->Model()->Count(), 0);
    EXPECT_EQ(w.lvz->Model()->Count(), 1);
}

// The program's own dialogs: the answer is given from inside the modal loop, and a dialog
// still open after a while is cancelled, so that a failing test cannot hang.
void AnswerNextDialog(std::function<void(QWidget*)> answer) {
    QTimer::singleShot(0, [answer] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        answer(dialog);
    });
    QTimer::singleShot(5000, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
}

TEST_F(EditorTest, NewAndEditThroughTheProgramsDialogs) {
    writeData("[Zeitraum]\n0000=01.07.2010;13.08.2010;Sommerferien;clGreen;2;\n");
    Tam_Main& w = open();
    w.SetEntryDialogs(nullptr);
    w.show();

    AnswerNextDialog([](QWidget* dialog) {
        auto* termin = qobject_cast<Tam_Termin*>(dialog);
        ASSERT_NE(termin, nullptr);
        termin->ed_Datum->SetDate(EncodeDate(2031, 5, 4));
        termin->ed_Bez->setText("Zahnarzt; 9 Uhr");
        termin->ax_Speichern->trigger();
    });
    w.ax_TNeu->trigger();
    ASSERT_EQ(w.lvt->Model()->Count(), 1);
    EXPECT_EQ(w.lvt->Model()->Item(0), (TListItem{"04.05.2031", "Zahnarzt, 9 Uhr", "clYellow"}));
    EXPECT_TRUE(w.Modified());

    Select(w.lvz, {0}, 0);
    AnswerNextDialog([](QWidget* dialog) {
        auto* vonBis = qobject_cast<Tam_VonBis*>(dialog);
        ASSERT_NE(vonBis, nullptr);
        EXPECT_EQ(vonBis->ed_Bez->text(), "Sommerferien");
        EXPECT_EQ(vonBis->rg_Ausser->ItemIndex(), 2);
        vonBis->ed_Bez->setText("Ferien");
        vonBis->ax_Speichern->trigger();
    });
    w.ax_ZEdit->trigger();
    EXPECT_EQ(w.lvz->Model()->Item(0), (TListItem{"01.07.2010", "13.08.2010", "Ferien", "clGreen", "2"}));

    // Cancelled: nothing changes.
    w.SetModified(false);
    AnswerNextDialog([](QWidget* dialog) {
        auto* zyklisch = qobject_cast<Tam_Zyklisch*>(dialog);
        ASSERT_NE(zyklisch, nullptr);
        zyklisch->ax_Abbruch->trigger();
    });
    w.ax_YNeu->trigger();
    EXPECT_EQ(w.lvy->Model()->Count(), 0);
    EXPECT_FALSE(w.Modified());
}

// ---------------------------------------------------------------------------------------------
// The lists on screen, status bar, hints

TEST_F(EditorTest, EntryColourIsPaintedBehindTheSecondColumn) {
    writeData(
        "[Termine]\n0000=01.01.2009;Neujahr;clRed;\n0001=kaputt;Kaputt;clLime;\n"
        "[Zeitraum]\n0000=01.07.2010;13.08.2010;Ferien;$00FF0000;2;\n");
    Tam_Main& w = open();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    struct PaintCase {
        TzimEntryListView* list;
        int tab;
        int row;
        QColor expected;
    };
    const PaintCase cases[] = {
        {w.lvt, 0, 0, QColor(255, 0, 0)},
        {w.lvt, 0, 1, QColor(0, 255, 0)},  // an item without a readable date still shows its colour
        {w.lvz, 2, 0, QColor(0, 0, 255)},
    };
    for (const PaintCase& c : cases) {
        w.pc->setCurrentIndex(c.tab);
        c.list->selectionModel()->clearSelection();
        c.list->selectionModel()->clearCurrentIndex();
        const QImage image = c.list->viewport()->grab().toImage();
        const QRect cell = c.list->visualRect(c.list->Model()->index(c.row, 1));
        const QRect first = c.list->visualRect(c.list->Model()->index(c.row, 0));
        const double ratio = image.width() / static_cast<double>(c.list->viewport()->width());
        // A point near the right end of the cell, away from the text.
        const QPoint p((cell.right() - 3) * ratio, cell.center().y() * ratio);
        EXPECT_EQ(image.pixelColor(p), c.expected) << c.list->objectName().toStdString() << " row " << c.row;
        EXPECT_NE(image.pixelColor(QPoint((first.right() - 3) * ratio, first.center().y() * ratio)),
                  c.expected);
    }
}

TEST_F(EditorTest, StatusBarShowsTheCountOfTheActiveListAndTheHints) {
    writeData(
        "[Termine]\n0000=01.01.2009;a;clRed;\n0001=02.01.2009;b;clRed;\n"
        "[Geburtstage]\n0000=17.03.1950;Opa;clFuchsia;\n");
    Tam_Main& w = open();
    EXPECT_EQ(w.EntryCountText(), "2");
    w.pc->setCurrentIndex(1);
    EXPECT_EQ(w.EntryCountText(), "1");
    w.pc->setCurrentIndex(2);
    EXPECT_EQ(w.EntryCountText(), "");
    w.pc->setCurrentIndex(7);
    EXPECT_EQ(w.EntryCountText(), "");
    w.pc->setCurrentIndex(0);
    dialogs_.termin.push_back([](TTerminRecord&) {});
    w.ax_TNeu->trigger();
    EXPECT_EQ(w.EntryCountText(), "3");

    QStatusTipEvent tip("Neuen Termin anlegen");
    QCoreApplication::sendEvent(&w, &tip);
    EXPECT_EQ(w.HintText(), "Neuen Termin anlegen");
    // The end of an hourglass clears the hint line.
    { THourglassGuard hourglass; }
    EXPECT_EQ(w.HintText(), "");
}

TEST(Hourglass, NestsAndRestoresTheCursorAtTheLastRelease) {
    test::TestApplication();
    int releases = 0;
    THourglass::SetOnRelease([&] { ++releases; });
    {
        THourglassGuard outer;
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        try {
            THourglassGuard inner;
            EXPECT_EQ(THourglass::Depth(), 2);
            throw std::runtime_error("Fehler");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(THourglass::Depth(), 1);
        EXPECT_NE(QApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(THourglass::Depth(), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(releases, 2);
    THourglass::SetOnRelease(nullptr);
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
    w.SetNavigatorRunner([&] {
        visibleDuring = w.isVisible();
        storedDuring = readFile(dataFile());
    });
    w.ax_Navigator->trigger();
    EXPECT_FALSE(visibleDuring);
    EXPECT_NE(storedDuring.find("vor dem Navigator"), std::string::npos);
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.Modified());
    // The navigator button produces no wallpaper itself.
    EXPECT_FALSE(fileExists(out() + "zimWandblatt.bmp"));

    // A navigator that fails still gives the window back.
    w.SetNavigatorRunner([] { throw std::runtime_error("Navigator kaputt"); });
    w.ax_Navigator->trigger();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(shownTexts(), std::vector<QString>{"Navigator kaputt"});
}

TEST_F(EditorTest, ClosingWithoutChangesWritesNothing) {
    writeData("[Termine]\n0000=01.01.2009;a;clRed;\n");
    const auto before = fs::last_write_time(dataFile());
    const std::string content = readFile(dataFile());
    Tam_Main& w = open();
    w.show();
    EXPECT_TRUE(w.close());
    EXPECT_EQ(readFile(dataFile()), content);
    EXPECT_EQ(fs::last_write_time(dataFile()), before);
    EXPECT_FALSE(fs::exists(out()));
    EXPECT_TRUE(toolCalls().empty());
}

TEST_F(EditorTest, ClosingAfterAChangeSavesAndProducesTheWallpaper) {
    writeData("[Termine]\n0000=01.01.2009;a;clRed;\n");
    Tam_Main& w = open();
    w.show();
    w.Options().meNotiz->setPlainText("Neue Notiz");
    ASSERT_TRUE(w.Modified());
    EXPECT_TRUE(w.close());
    EXPECT_EQ(stored("Notiz", "0000"), "Neue Notiz");
    EXPECT_TRUE(fileExists(out() + "zimWandblatt.bmp"));
    const auto calls = toolCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_NE(calls[0].find("picture-uri"), std::string::npos);
    EXPECT_TRUE(messages_.shown().empty());
}

TEST_F(EditorTest, ClosingWhenTheSaveFailsAsksBeforeLosingTheChanges) {
    writeData("[Termine]\n0000=01.01.2009;a;clRed;\n");
    Tam_Main& w = open();
    w.show();
    w.Options().meNotiz->setPlainText("ungespeichert");
    fs::permissions(dataFile(), fs::perms::owner_read);

    messages_.queueAnswer(false);
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.Modified());
    ASSERT_EQ(messages_.shown().size(), 2u);
    EXPECT_EQ(messages_.shown()[0].kind, MessageKind::Error);
    EXPECT_EQ(messages_.shown()[1].kind, MessageKind::Question);
    EXPECT_FALSE(fileExists(out() + "zimWandblatt.bmp"));

    messages_.queueAnswer(true);
    EXPECT_TRUE(w.close());
}

TEST_F(EditorTest, TheEndOfTheSessionSavesAndProduces) {
    writeData("");
    Tam_Main& w = open();
    w.Options().ed_TagRand->setText("5");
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
    std::vector<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.push_back(url); }
};

TEST_F(EditorTest, ContactLabelsOpenTheAddressesOfTheProgramSettings) {
    writeData("");
    const std::string settings = ProgramSettingsFileName();
    writeFile(settings, "[Kontakt]\nHomepage=https://example.org/kalender\nEMail=kalender@example.org\n");
    SetProgramSettingsFileName(settings);
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler("https", &recorder, "open");
    QDesktopServices::setUrlHandler("mailto", &recorder, "open");
    Tam_Main& w = open();
    EXPECT_EQ(w.windowTitle(), "zimWandblatt 1.50 https://example.org/kalender");
    EXPECT_EQ(w.Options().la_Homepage->text(), "https://example.org/kalender");
    EXPECT_EQ(w.Options().la_EMail->toolTip(), "Mit Doppelclick eMail versenden");
    QTest::mouseDClick(w.Options().la_Homepage, Qt::LeftButton);
    QTest::mouseDClick(w.Options().la_EMail, Qt::LeftButton);
    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("mailto");
    ASSERT_EQ(recorder.urls.size(), 2u);
    EXPECT_EQ(recorder.urls[0], QUrl("https://example.org/kalender"));
    EXPECT_EQ(recorder.urls[1], QUrl("mailto:kalender@example.org"));
}

TEST_F(EditorTest, ContactDefaultsWithoutProgramSettings) {
    writeData("");
    Tam_Main& w = open();
    EXPECT_TRUE(w.Options().la_Homepage->text().startsWith("https://"));
    EXPECT_TRUE(w.Options().la_EMail->text().contains('@'));
    EXPECT_EQ(w.windowTitle(), "zimWandblatt 1.50 " + w.Options().la_Homepage->text());
}

// ---------------------------------------------------------------------------------------------
// Single instance

TEST_F(EditorTest, SecondInstanceDoesNotGetTheLock) {
    const TSingleInstance first("zimWandblatt");
    EXPECT_TRUE(first.IsFirst());
    EXPECT_EQ(first.LockFileName().toStdString(), root() + "runtime/Data_Service_QuirnauzimWandblatt.lock");
    const TSingleInstance second("zimWandblatt");
    EXPECT_FALSE(second.IsFirst());
    // Another title is another program.
    const TSingleInstance other("anderesProgramm");
    EXPECT_TRUE(other.IsFirst());
}

TEST_F(EditorTest, LockOfAnEndedEditorIsTakenOver) {
    QProcess ended;
    ended.start("/bin/true");
    ASSERT_TRUE(ended.waitForFinished());
    const qint64 deadPid = ended.processId() ? ended.processId() : 999999;
    const QString name = TSingleInstance::LockFileNameFor("zimWandblatt");
    writeFile(name.toStdString(), std::to_string(deadPid > 0 ? deadPid : 999999) + "\nzimWandblatt\n" +
                                      QSysInfo::machineHostName().toStdString() + "\n");
    const TSingleInstance instance("zimWandblatt");
    EXPECT_TRUE(instance.IsFirst());
}

TEST_F(EditorTest, SecondStartOfTheProgramEndsSilently) {
    const QString program = QCoreApplication::applicationDirPath() + "/../editor/zimWandblatt";
    if (!QFileInfo::exists(program))
        GTEST_SKIP() << "zimWandblatt is not built";
    writeData("");
    QStringList args = {QString::fromStdString("/INIFILE=" + dataFile())};
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess first;
    first.setProcessEnvironment(env);
    first.start(program, args);
    ASSERT_TRUE(first.waitForStarted());
    // The first instance holds the lock once its window is up.
    const QString lock = TSingleInstance::LockFileNameFor("zimWandblatt");
    for (int i = 0; i < 200 && !QFileInfo::exists(lock); ++i)
        QTest::qWait(50);
    ASSERT_TRUE(QFileInfo::exists(lock));

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(program, args);
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardError().isEmpty());
    EXPECT_EQ(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished();
}

}  // namespace
}  // namespace zim

#include "test_main_window.moc"
