// The ICS import of the editor: both imports driven through their dialog, the rows they add,
// recurring events, the duplicate test and public holidays, the common title, the remembered
// dialog fields, the status line, texts Windows-1252 cannot hold, and files that are not what
// they should be.

#include <QApplication>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "controls/color_button.h"
#include "core/data_folder.h"
#include "core/holidays.h"
#include "editor/editor_test_support.h"
#include "editor/ics_import.h"
#include "editor/import_dialog.h"
#include "platform/utf8.h"

namespace zim {
namespace {

using test::EditorTest;

// Runs `steps` inside the modal loop of the next dialog shown; a dialog still open five
// seconds later is rejected and the test fails, so a step that does not close it cannot hang.
class InDialog {
public:
    InDialog(QDialog* dialog, std::function<void(Tam_Import_ICS*)> steps) {
        start_.setSingleShot(true);
        QObject::connect(&start_, &QTimer::timeout, dialog, [dialog, steps = std::move(steps)] {
            if (!dialog->isVisible()) {
                ADD_FAILURE() << "the dialog is not shown";
                return;
            }
            ran = true;
            // Shortcuts such as F2 reach only the active window.
            dialog->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
            steps(static_cast<Tam_Import_ICS*>(dialog));
        });
        watchdog_.setSingleShot(true);
        QObject::connect(&watchdog_, &QTimer::timeout, dialog, [dialog] {
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the dialog did not close";
                dialog->reject();
            }
        });
        ran = false;
        start_.start(0);
        watchdog_.start(5000);
    }
    static inline bool ran = false;

private:
    QTimer start_;
    QTimer watchdog_;
};

std::string Calendar(const std::string& body) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//DE\r\n" + body + "END:VCALENDAR\r\n";
}

std::string Event(const std::string& start, const std::string& end, const std::string& summary) {
    std::string e = "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:" + start + "\r\n";
    if (!end.empty())
        e += "DTEND;VALUE=DATE:" + end + "\r\n";
    return e + "SUMMARY:" + summary + "\r\nEND:VEVENT\r\n";
}

// Holidays and periods of a state as the published calendars have them.
std::string Holidays() {
    return Calendar(
        Event("20241224", "20241225", "Heiligabend") + Event("20241120", "20241121", "Buß- und Bettag") +
        Event("20241223", "20250104", "Weihnachtsferien") + Event("20240624", "20240803", "Sommerferien") +
        "BEGIN:VEVENT\r\nDTSTART;TZID=Europe/Berlin:20240910T090000\r\n"
        "DTEND;TZID=Europe/Berlin:20240910T100000\r\nSUMMARY:Elternabend\r\nEND:VEVENT\r\n" +
        Event("20241003", "", "Tag der Deutschen\r\n  Einheit"));
}

std::vector<std::string> Rows(const TzimEntryListView* list) {
    std::vector<std::string> rows;
    for (const TListItem& item : list->Model()->Items())
        rows.push_back(EntryRowLine(item));
    return rows;
}

class IcsImportTest : public EditorTest {
protected:
    void TearDown() override {
        // The dialog saves its fields when it goes: while the temporary home is still there.
        delete am_Import_ICS();
        EditorTest::TearDown();
    }

    std::string ics(const std::string& name, const std::string& bytes) {
        const std::string path = root() + "ics/" + name;
        writeFile(path, bytes);
        return path;
    }

    Tam_Main& shown() {
        Tam_Main& w = open();
        w.show();
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        return w;
    }

    // Picks the file with the browse button, as a user does.
    void chooseFile(Tam_Import_ICS* d, const std::string& path) {
        d->ed_Importdatei->SetChooser([this, path](QWidget*, const QString& current) {
            proposed_ = current;
            return QString::fromStdString(path);
        });
        QTest::mouseClick(d->ed_Importdatei->BrowseButton(), Qt::LeftButton);
    }

    void typeTitle(Tam_Import_ICS* d, const QString& title) {
        d->ed_Bez->setFocus();
        QTest::keyClick(d->ed_Bez, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(d->ed_Bez, Qt::Key_Delete);
        QTest::keyClicks(d->ed_Bez, title);
    }

    void pickColor(Tam_Import_ICS* d, const QColor& color) {
        colors_.setAnswer(color);
        QTest::mouseClick(d->bb_Color, Qt::LeftButton);
    }

    // Clicks the choice of "Zeitraum gilt" on its round button.
    static void chooseMode(Tam_Import_ICS* d, int index) {
        QRadioButton* choice = d->rg_Ausser->Button(index);
        QTest::mouseClick(choice, Qt::LeftButton, {}, QPoint(6, choice->height() / 2));
    }

    static void save(Tam_Import_ICS* d) { QTest::keyClick(d, Qt::Key_F2); }

    // Runs the action with the dialog steps; returns whether the steps ran.
    bool import(QAction* action, std::function<void(Tam_Import_ICS*)> steps) {
        InDialog driver(am_Import_ICS(), std::move(steps));
        action->trigger();
        return InDialog::ran;
    }

    ScriptedColorDialog colors_;
    test::ScopedSetting<ColorDialogFacade*> colorDialog_{&TzimColorButton::SetDefaultDialogFacade, &colors_,
                                                         nullptr};
    QString proposed_;
};

// ---------------------------------------------------------------------------------------------
// The dialog

TEST_F(IcsImportTest, DialogOfBothImports) {
    writeData("");
    Tam_Main& w = shown();
    ASSERT_TRUE(import(w.ax_ImportTermine, [&](Tam_Import_ICS* d) {
        EXPECT_EQ(d->windowTitle(), "Termine importieren");
        EXPECT_EQ(d->size(), QSize(552, 323));
        EXPECT_LE((d->frameGeometry().center() - w.frameGeometry().center()).manhattanLength(), 4);
        EXPECT_TRUE(d->gb_Importdatei->isVisible());
        EXPECT_FALSE(d->gb_Bez->isVisible());
        EXPECT_TRUE(d->GroupBox1->isVisible());
        EXPECT_FALSE(d->rg_Ausser->isVisible());
        EXPECT_TRUE(d->bp->isVisible());
        EXPECT_EQ(d->gb_Importdatei->title(), "Welche Datei soll importiert werden?");
        EXPECT_EQ(d->GroupBox1->title(), "Standardfarbe für alle");
        EXPECT_EQ(d->bb_Color->text(), "Farbe festlegen");
        EXPECT_EQ(d->bb_Color->Color(), clBtnFace);
        EXPECT_EQ(QtFileFilter(d->ed_Importdatei->Filter()), "ICS-Dateien (*.ics)");
        EXPECT_EQ(QApplication::focusWidget(), d->ed_Importdatei->LineEdit());
        QTest::keyClick(d, Qt::Key_Escape);
    }));
    ASSERT_TRUE(import(w.ax_ImportZeitraum, [&](Tam_Import_ICS* d) {
        EXPECT_EQ(d->windowTitle(), "Zeiträume importieren");
        EXPECT_GE(d->width(), 552);
        EXPECT_GE(d->height(), 323);
        EXPECT_TRUE(d->gb_Bez->isVisible());
        EXPECT_TRUE(d->rg_Ausser->isVisible());
        EXPECT_EQ(d->gb_Bez->title(), "Standardbezeichnung für alle oder leer lassen");
        EXPECT_EQ(d->rg_Ausser->title(), "Zeitraum gilt  ");
        EXPECT_EQ(d->rg_Ausser->Items(),
                  QStringList({"ohne Feiertage", "ohne Feiertage und Sonntage",
                               "ohne Feiertage und Samstage und Sonntage", "alle Tage"}));
        EXPECT_EQ(d->rg_Ausser->ItemIndex(), 3);
        // After the smaller dialog of appointments every choice has its full room again.
        for (int i = 0; i < d->rg_Ausser->Count(); ++i)
            EXPECT_GE(d->rg_Ausser->Button(i)->height(), d->rg_Ausser->Button(i)->sizeHint().height()) << i;
        EXPECT_GE(d->ed_Bez->height(), d->ed_Bez->sizeHint().height());
        // Cancel imports nothing, also with a file chosen.
        chooseFile(d, ics("ferien.ics", Holidays()));
        QTest::keyClick(d, Qt::Key_Escape);
    }));
    // Appointments again: the dialog is back to its own size.
    ASSERT_TRUE(import(w.ax_ImportTermine, [&](Tam_Import_ICS* d) {
        EXPECT_EQ(d->size(), QSize(552, 323));
        EXPECT_FALSE(d->rg_Ausser->isVisible());
        QTest::keyClick(d, Qt::Key_Escape);
    }));
    EXPECT_EQ(w.lvt->Model()->Count(), 0);
    EXPECT_EQ(w.lvz->Model()->Count(), 0);
    EXPECT_FALSE(w.Modified());
    EXPECT_TRUE(shownTexts().empty());
}

// ---------------------------------------------------------------------------------------------
// Importing

TEST_F(IcsImportTest, AppointmentsAreTheEventsOfOneDay) {
    // In Bavaria Buß- und Bettag is no public holiday; the Tag der Einheit is one everywhere.
    writeData("[Termine]\n0000=01.05.2024;Maifeier;clYellow;\n", "Bundesland=BY\n");
    const std::string file = ics("ferien.ics", Holidays());
    Tam_Main& w = shown();
    ASSERT_TRUE(import(w.ax_ImportTermine, [&](Tam_Import_ICS* d) {
        chooseFile(d, file);
        EXPECT_EQ(d->ed_Importdatei->Text().toStdString(), file);
        pickColor(d, QColor(255, 0, 0));
        save(d);
    }));
    // One-day events only, latest first; the periods stay out, and so does the holiday the
    // calendar shows anyway.
    EXPECT_EQ(Rows(w.lvt), (std::vector<std::string>{
                               "24.12.2024;Heiligabend;clRed;",
                               "20.11.2024;Buß- und Bettag;clRed;",
                               "10.09.2024;Elternabend;clRed;",
                               "01.05.2024;Maifeier;clYellow;",
                           }));
    EXPECT_EQ(w.lvz->Model()->Count(), 0);
    EXPECT_TRUE(w.Modified());
    EXPECT_EQ(w.HintText(),
              "3 Termine importiert, 1 Feiertag schon vorhanden, 2 mehrtägige nicht übernommen "
              "(Import auf „Zeitraum“)");
    EXPECT_TRUE(shownTexts().empty());

    // They reach the data file with the next save.
    w.SaveData();
    EXPECT_EQ(stored("Termine", "0000"), "24.12.2024;Heiligabend;clRed;");
    EXPECT_EQ(stored("Termine", "0001"), "20.11.2024;Buß- und Bettag;clRed;");
}

TEST_F(IcsImportTest, PeriodsAreTheEventsOfSeveralDays) {
    writeData("");
    const std::string file = ics("ferien.ics", Holidays());
    Tam_Main& w = shown();
    ASSERT_TRUE(import(w.ax_ImportZeitraum, [&](Tam_Import_ICS* d) {
        chooseFile(d, file);
        pickColor(d, QColor(0, 255, 0));
        chooseMode(d, 1);
        save(d);
    }));
    // The DTEND day is not part of the period.
    EXPECT_EQ(Rows(w.lvz), (std::vector<std::string>{
                               "23.12.2024;03.01.2025;Weihnachtsferien;clLime;1;",
                               "24.06.2024;02.08.2024;Sommerferien;clLime;1;",
                           }));
    EXPECT_EQ(w.lvt->Model()->Count(), 0);
    EXPECT_TRUE(w.Modified());
    EXPECT_EQ(w.HintText(), "2 Zeiträume importiert, 4 eintägige nicht übernommen (Import auf „Termine“)");
}

TEST_F(IcsImportTest, TheInitialColourIsStoredAsItsName) {
    writeData("");
    const std::string file = ics("ferien.ics", Holidays());
    Tam_Main& w = shown();
    ASSERT_TRUE(import(w.ax_ImportTermine, [&](Tam_Import_ICS* d) {
        chooseFile(d, file);
        save(d);
    }));
    ASSERT_EQ(w.lvt->Model()->Count(), 2);
    for (const TListItem& item : w.lvt->Model()->Items())
        EXPECT_EQ(item.at(2), "clBtnFace");
}

TEST_F(IcsImportTest, ACommonTitleCollapsesPeriodsOfTheSameDays) {
    writeData("");
    const std::string file = ics("zwei.ics", Calendar(Event("20241021", "20241103", "Herbstferien Sachsen") +
                                                      Event("20241021", "20241103", "Herbstferien Dresden") +
                                                      Event("20240624", "20240803", "Sommerferien")));
    Tam_Main& w = shown();
    ASSERT_TRUE(import(w.ax_ImportZeitraum, [&](Tam_Import_ICS* d) {
        chooseFile(d, file);
        typeTitle(d, "Schulferien; Sachsen");
        save(d);
    }));
    EXPECT_EQ(Rows(w.lvz), (std::vector<std::string>{
                               "21.10.2024;02.11.2024;Schulferien, Sachsen;clBtnFace;3;",
                               "24.06.2024;02.08.2024;Schulferien, Sachsen;clBtnFace;3;",
                           }));
    EXPECT_EQ(w.HintText(), "2 Zeiträume importiert, 1 schon vorhanden");

    // Without the title the summaries tell them apart.
    ASSERT_TRUE(import(w.ax_ImportZeitraum, [&](Tam_Import_ICS* d) {
        typeTitle(d, "");
        save(d);
    }));
    EXPECT_EQ(w.lvz->Model()->Count(), 5);
    EXPECT_EQ(w.HintText(), "3 Zeiträume importiert");
}

TEST_F(IcsImportTest, EventsAlreadyInTheListAreLeftOut) {
    // Rows that differ from the events only in case or in blanks around them count as the same.
    writeData(
        "[Termine]\n0000=24.12.2024;HEILIGABEND;clYellow;\n0001= 20.11.2024;buß- und bettag;clLime;\n"
        "[Zeitraum]\n0000=24.06.2024;02.08.2024;SOMMERferien;clGreen;2;\n");
    const std::string file = ics("ferien.ics", Holidays() + Calendar(Event("20241224", "", "Heiligabend")));
    Tam_Main& w = shown();
    const auto importTermine = [&] {
        return import(w.ax_ImportTermine, [&](Tam_Import_ICS* d) {
            chooseFile(d, file);
            save(d);
        });
    };
    ASSERT_TRUE(importTermine());
    // Buß- und Bettag and the Tag der Einheit are holidays of Saxony.
    EXPECT_EQ(w.lvt->Model()->Count(), 3);
    EXPECT_EQ(w.HintText(),
              "1 Termin importiert, 2 schon vorhanden, 2 Feiertage schon vorhanden, 2 mehrtägige nicht "
              "übernommen (Import auf „Zeitraum“)");
    const std::vector<std::string> once = Rows(w.lvt);
    // A second import of the same file adds nothing.
    ASSERT_TRUE(importTermine());
    EXPECT_EQ(Rows(w.lvt), once);
    EXPECT_EQ(w.HintText(),
              "0 Termine importiert, 3 schon vorhanden, 2 Feiertage schon vorhanden, 2 mehrtägige nicht "
              "übernommen (Import auf „Zeitraum“)");

    ASSERT_TRUE(import(w.ax_ImportZeitraum, [&](Tam_Import_ICS* d) { save(d); }));
    EXPECT_EQ(Rows(w.lvz), (std::vector<std::string>{
                               "23.12.2024;03.01.2025;Weihnachtsferien;clBtnFace;3;",
                               "24.06.2024;02.08.2024;SOMMERferien;clGreen;2;",
                           }));
    EXPECT_EQ(
        w.HintText(),
        "1 Zeitraum importiert, 1 schon vorhanden, 5 eintägige nicht übernommen (Import auf „Termine“)");
}

// ---------------------------------------------------------------------------------------------
// Remembered fields

TEST_F(IcsImportTest, TheDialogRemembersItsFieldsAcrossARestart) {
    writeData("");
    const std::string file = ics("ferien.ics", Holidays());
    {
        Tam_Main& w = shown();
        ASSERT_TRUE(import(w.ax_ImportZeitraum, [&](Tam_Import_ICS* d) {
            EXPECT_EQ(d->ed_Importdatei->Text(), "");
            EXPECT_EQ(d->ed_Bez->text(), "");
            chooseFile(d, file);
            typeTitle(d, "Schulferien");
            pickColor(d, QColor(0, 0, 255));
            chooseMode(d, 2);
            save(d);
        }));
        EXPECT_EQ(proposed_, "");
    }
    // The editor ends: the dialog goes with it and saves its fields.
    delete am_Import_ICS();
    window_.reset();
    const std::string settings = ProgramSettingsFileName();
    SetProgramSettingsFileName("");
    {
        IniFile ini(settings);
        std::vector<std::string> keys = ini.readSection("Tam_Import_ICS");
        std::sort(keys.begin(), keys.end());
        EXPECT_EQ(keys, (std::vector<std::string>{"bb_Color", "ed_Bez", "ed_Importdatei",
                                                  "ed_WiederholungenBis", "rg_Ausser"}));
        EXPECT_EQ(ini.readString("Tam_Import_ICS", "ed_Importdatei", ""), file);
        EXPECT_EQ(ini.readString("Tam_Import_ICS", "ed_Bez", ""), "Schulferien");
        EXPECT_EQ(ini.readString("Tam_Import_ICS", "bb_Color", ""), std::to_string(clBlue));
        EXPECT_EQ(ini.readString("Tam_Import_ICS", "rg_Ausser", ""), "2");
    }

    // The next start shows them again, and the first import of periods uses them.
    Tam_Main& w = shown();
    ASSERT_TRUE(import(w.ax_ImportZeitraum, [&](Tam_Import_ICS* d) {
        EXPECT_EQ(d->ed_Importdatei->Text().toStdString(), file);
        EXPECT_EQ(d->ed_Bez->text(), "Schulferien");
        EXPECT_EQ(d->bb_Color->Color(), clBlue);
        EXPECT_EQ(d->rg_Ausser->ItemIndex(), 2);
        save(d);
    }));
    EXPECT_EQ(Rows(w.lvz).front(), "23.12.2024;03.01.2025;Schulferien;clBlue;2;");

    // A file name stored in quotes is shown without them.
    delete am_Import_ICS();
    ProgramSettingsFile().writeString("Tam_Import_ICS", "ed_Importdatei", "\"" + file + "\"");
    EXPECT_EQ(am_Import_ICS()->ed_Importdatei->Text().toStdString(), file);
}

// ---------------------------------------------------------------------------------------------
// Recurring events

// A choir rehearsal every Wednesday since October 2023 (one left out, one moved), a birthday
// since 1980 and a yearly camp of three days.
std::string Series() {
    return Calendar(
        "BEGIN:VEVENT\r\nUID:chor\r\nDTSTART;TZID=Europe/Berlin:20231004T190000\r\n"
        "DTEND;TZID=Europe/Berlin:20231004T210000\r\nRRULE:FREQ=WEEKLY;BYDAY=WE\r\n"
        "EXDATE;TZID=Europe/Berlin:20240103T190000\r\nSUMMARY:Chorprobe\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:chor\r\nRECURRENCE-ID;TZID=Europe/Berlin:20240110T190000\r\n"
        "DTSTART;TZID=Europe/Berlin:20240111T190000\r\nDTEND;TZID=Europe/Berlin:20240111T210000\r\n"
        "SUMMARY:Chorprobe am Donnerstag\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:19800202\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:Geburtstag Anna\r\n"
        "END:VEVENT\r\n"
        "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20230801\r\nDTEND;VALUE=DATE:20230804\r\nRRULE:FREQ=YEARLY\r\n"
        "SUMMARY:Zeltlager\r\nEND:VEVENT\r\n");
}

// Types the date into "Wiederholungen bis" as a user does: the digits from the start.
void typeRecurrenceEnd(Tam_Import_ICS* d, const QString& digits) {
    d->ed_WiederholungenBis->setFocus();
    QTest::keyClick(d->ed_WiederholungenBis, Qt::Key_Home);
    QTest::keyClicks(d->ed_WiederholungenBis, digits);
}

TEST_F(IcsImportTest, RecurringEventsBringTheirOccurrencesFromNewYearToTheChosenDay) {
    commandLine_.set({"/INIFILE=" + dataFile(), "/Systemdatum=15.06.2024"});
    writeData("");
    const std::string file = ics("serien.ics", Series());
    Tam_Main& w = shown();
    ASSERT_TRUE(import(w.ax_ImportTermine, [&](Tam_Import_ICS* d) {
        EXPECT_TRUE(d->gb_Wiederholungen->isVisible());
        EXPECT_EQ(d->gb_Wiederholungen->title(), "Wiederholungen bis");
        // 31 December of the next year, until the user chooses another day.
        EXPECT_EQ(d->ed_WiederholungenBis->text(), "31.12.2025");
        chooseFile(d, file);
        typeRecurrenceEnd(d, "31012024");
        save(d);
    }));
    // January 2024: the Wednesdays but the 3rd, the 10th moved to the 11th.
    EXPECT_EQ(Rows(w.lvt), (std::vector<std::string>{
                               "31.01.2024;Chorprobe;clBtnFace;",
                               "24.01.2024;Chorprobe;clBtnFace;",
                               "17.01.2024;Chorprobe;clBtnFace;",
                               "11.01.2024;Chorprobe am Donnerstag;clBtnFace;",
                           }));
    EXPECT_EQ(w.HintText(), "4 Termine importiert");

    // Periods up to the end of next year: the camp of 2024 and 2025. The 104 rehearsals and
    // two birthdays are named, as they belong to the other import.
    ASSERT_TRUE(import(w.ax_ImportZeitraum, [&](Tam_Import_ICS* d) {
        EXPECT_EQ(d->ed_WiederholungenBis->text(), "31.01.2024");
        typeRecurrenceEnd(d, "31122025");
        save(d);
    }));
    EXPECT_EQ(Rows(w.lvz), (std::vector<std::string>{
                               "01.08.2025;03.08.2025;Zeltlager;clBtnFace;3;",
                               "01.08.2024;03.08.2024;Zeltlager;clBtnFace;3;",
                           }));
    EXPECT_EQ(w.HintText(), "2 Zeiträume importiert, 106 eintägige nicht übernommen (Import auf „Termine“)");

    // The appointments of the whole window; those of January are there already.
    ASSERT_TRUE(import(w.ax_ImportTermine, [&](Tam_Import_ICS* d) { save(d); }));
    EXPECT_EQ(w.lvt->Model()->Count(), 106);
    EXPECT_EQ(w.HintText(),
              "102 Termine importiert, 4 schon vorhanden, 2 mehrtägige nicht übernommen "
              "(Import auf „Zeitraum“)");
    const std::vector<std::string> rows = Rows(w.lvt);
    EXPECT_NE(std::find(rows.begin(), rows.end(), "02.02.2025;Geburtstag Anna;clBtnFace;"), rows.end());
    EXPECT_EQ(rows.front(), "31.12.2025;Chorprobe;clBtnFace;");
    EXPECT_EQ(rows.back(), "11.01.2024;Chorprobe am Donnerstag;clBtnFace;");
}

// ---------------------------------------------------------------------------------------------
// Public holidays

TEST(IcsHolidayNames, AWholeTitleNamesTheHoliday) {
    const struct {
        const char* title;
        const char* holiday;
        bool names;
    } cases[] = {
        {"Tag der Einheit", "Tag der Einheit", true},
        {"Tag der Deutschen Einheit", "Tag der Einheit", true},
        {"TAG DER DEUTSCHEN EINHEIT", "Tag der Einheit", true},
        {"1. Weihnachtsfeiertag", "Weihnachten", true},
        {"Zweiter Weihnachtstag", "Weihnachten", true},
        {"Buß- und Bettag", "Buß-und Bettag", true},
        {"Christi Himmelfahrt", "Himmelfahrt", true},
        {"Tag der Arbeit", "Maifeiertag", true},
        {"Mariä Himmelfahrt", "Mariä Aufnahme", true},
        {"Fronleichnam (regional)", "Fronleichnam", true},
        {"Grillen", "Tag der Einheit", false},
        {"Weihnachten bei Oma", "Weihnachten", false},
        {"Neujahrsempfang", "Neujahr", false},
        {"Tag der Arbeit", "Himmelfahrt", false},  // 1 May 2008: the calendar shows Himmelfahrt
        {"Christi Himmelfahrt", "Mariä Aufnahme", false},
        {"Neujahr", "", false},
        {"", "Neujahr", false},
        {"(Neujahr)", "Neujahr", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NamesHoliday(c.title, c.holiday), c.names) << c.title << " / " << c.holiday;
}

TEST_F(IcsImportTest, HolidaysTheCalendarShowsAreNotImportedTwice) {
    writeData("", "Bundesland=SN\n");
    const std::string file =
        ics("feiertage.ics", Calendar(Event("20241003", "20241004", "Tag der Deutschen Einheit") +
                                      Event("20241003", "", "Grillen") +
                                      Event("20241225", "20241226", "1. Weihnachtsfeiertag") +
                                      Event("20241120", "20241121", "Buß- und Bettag") +
                                      Event("20240815", "20240816", "Mariä Himmelfahrt")));
    Tam_Main& w = shown();
    ASSERT_TRUE(import(w.ax_ImportTermine, [&](Tam_Import_ICS* d) {
        chooseFile(d, file);
        save(d);
    }));
    // Mariä Himmelfahrt is no holiday in Saxony.
    EXPECT_EQ(Rows(w.lvt), (std::vector<std::string>{
                               "03.10.2024;Grillen;clBtnFace;",
                               "15.08.2024;Mariä Himmelfahrt;clBtnFace;",
                           }));
    EXPECT_EQ(w.HintText(), "2 Termine importiert, 3 Feiertage schon vorhanden");
}

// The published holiday calendars of Saxony and Bavaria, when they are at hand (they are not
// part of the project): imported with the state they are for, every event is a holiday the
// calendar shows already; with the other state only those of the file's own state come in.
TEST_F(IcsImportTest, PublishedHolidayCalendars) {
    const char* samples = std::getenv("ZIM_ICS_SAMPLES");
    const std::filesystem::path folder =
        samples ? std::filesystem::path(samples)
                : std::filesystem::path(ZIM_SOURCE_DIR) / ".." / "shared" / "ics";
    if (!std::filesystem::exists(folder / "feiertage-sachsen.ics") ||
        !std::filesystem::exists(folder / "feiertage-bayern.ics")) {
        GTEST_SKIP() << "no holiday calendars in " << folder;
    }
    const struct {
        const char* file;
        const char* state;
        const char* status;
    } cases[] = {
        {"feiertage-sachsen.ics", "SN", "0 Termine importiert, 132 Feiertage schon vorhanden"},
        // Buß- und Bettag every year, Reformationstag but in 2017.
        {"feiertage-sachsen.ics", "BY", "23 Termine importiert, 109 Feiertage schon vorhanden"},
        {"feiertage-bayern.ics", "BY", "0 Termine importiert, 157 Feiertage schon vorhanden"},
        // Heilige Drei Könige, Fronleichnam, Mariä Himmelfahrt and Allerheiligen, 12 years each.
        {"feiertage-bayern.ics", "SN", "48 Termine importiert, 109 Feiertage schon vorhanden"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.state);
        writeData("", std::string("Bundesland=") + c.state + "\n");
        Tam_Main& w = shown();
        const std::string file = (folder / c.file).string();
        ASSERT_TRUE(import(w.ax_ImportTermine, [&](Tam_Import_ICS* d) {
            chooseFile(d, file);
            save(d);
        }));
        EXPECT_EQ(w.HintText(), c.status);
        for (const TListItem& item : w.lvt->Model()->Items()) {
            TDateTime date = 0;
            ASSERT_TRUE(TryTextToDate(item.at(0), date));
            EXPECT_EQ(HolidayNameOfDate(StateFromCode(c.state), date), "") << EntryRowLine(item);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Texts Windows-1252 cannot hold

TEST_F(IcsImportTest, ADataFileInWindows1252BecomesUtf8ForATextItCannotHold) {
    writeData("[Termine]\n0000=01.03.2024;M\xE4rz;clYellow;\n");
    const std::string file =
        ics("polen.ics", Calendar(Event("20241111", "20241112", "Święto Niepodległości 🎉")));
    const auto importFile = [&](Tam_Main& w) {
        return import(w.ax_ImportTermine, [&](Tam_Import_ICS* d) {
            chooseFile(d, file);
            save(d);
        });
    };
    {
        Tam_Main& w = shown();
        ASSERT_TRUE(importFile(w));
        EXPECT_EQ(w.HintText(), "1 Termin importiert");
        w.SaveData();
    }
    const std::string bytes = readFile(dataFile());
    EXPECT_TRUE(IsValidUtf8(bytes));
    EXPECT_EQ(stored("Termine", "0000"), "11.11.2024;Święto Niepodległości 🎉;clBtnFace;");
    EXPECT_EQ(stored("Termine", "0001"), "01.03.2024;März;clYellow;");

    // The next import finds it.
    Tam_Main& w = shown();
    ASSERT_TRUE(importFile(w));
    EXPECT_EQ(w.HintText(), "0 Termine importiert, 1 schon vorhanden");
    EXPECT_EQ(w.lvt->Model()->Count(), 2);
}

// ---------------------------------------------------------------------------------------------
// The status line and the file field

TEST_F(IcsImportTest, TheResultStaysUntilTheNextClick) {
    writeData("");
    const std::string file = ics("heiligabend.ics", Calendar(Event("20241224", "", "Heiligabend")));
    Tam_Main& w = shown();
    ASSERT_TRUE(import(w.ax_ImportTermine, [&](Tam_Import_ICS* d) {
        chooseFile(d, file);
        save(d);
    }));
    EXPECT_EQ(w.HintText(), "1 Termin importiert");
    // The pointer rests on the Import button, then on another one: their buttons report the
    // status tips of their actions.
    w.ax_ImportTermine->showStatusText();
    w.ax_TNeu->showStatusText();
    EXPECT_EQ(w.HintText(), "1 Termin importiert");
    // A click on the current tab is the next thing the user does; the hints come back.
    QTabBar* tabs = w.pc->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tabs->currentIndex()).center());
    w.ax_ImportTermine->showStatusText();
    EXPECT_EQ(w.HintText(), "Termine aus einer *.ics Datei importieren");
}

TEST_F(IcsImportTest, AnEmptyFileFieldAsksForTheFile) {
    writeData("");
    const std::string file = ics("heiligabend.ics", Calendar(Event("20241224", "", "Heiligabend")));
    Tam_Main& w = shown();
    int asked = 0;
    ASSERT_TRUE(import(w.ax_ImportTermine, [&](Tam_Import_ICS* d) {
        d->ed_Importdatei->SetText("  ");
        d->ed_Importdatei->SetChooser([&](QWidget*, const QString&) {
            ++asked;
            return QString();
        });
        save(d);
        // Cancelled: the dialog stays, with the focus in the file field.
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), d->ed_Importdatei->LineEdit());
        d->ed_Importdatei->SetChooser([&](QWidget*, const QString&) {
            ++asked;
            return QString::fromStdString(file);
        });
        save(d);
    }));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(w.HintText(), "1 Termin importiert");
    EXPECT_EQ(w.lvt->Model()->Count(), 1);
}

// ---------------------------------------------------------------------------------------------
// Status line and bad input

TEST_F(IcsImportTest, StatusLineAndBadFilesKeepTheLists) {
    const std::string keep =
        "[Termine]\n0000=01.05.2024;Maifeier;clYellow;\n"
        "[Zeitraum]\n0000=01.07.2024;02.07.2024;Urlaub;clGreen;3;\n";
    std::string junk(1 << 16, '\0');
    for (size_t i = 0; i < junk.size(); ++i)
        junk[i] = static_cast<char>((i * 7919 + i / 13) % 256);
    struct Case {
        const char* name;
        std::string bytes;  // empty: no file at all
        std::string termine;
        std::string zeitraeume;
    };
    const std::string good = Event("20241224", "", "Heiligabend");
    const Case cases[] = {
        {"missing", "", "Die Datei %1 wurde nicht gefunden.", "Die Datei %1 wurde nicht gefunden."},
        {"no calendar", "Sommerferien vom 24.06. bis 02.08.\n", "Keine Kalenderdaten in %1 gefunden.",
         "Keine Kalenderdaten in %1 gefunden."},
        {"binary junk", junk, "Keine Kalenderdaten in %1 gefunden.", "Keine Kalenderdaten in %1 gefunden."},
        {"unreadable dates",
         Calendar(good + Event("20241301", "", "Monat 13") + Event("2024", "", "kurz") +
                  Event("20240624", "2024080X", "Ende")),
         "1 Termin importiert, 3 nicht lesbar",
         "0 Zeiträume importiert, 1 eintägige nicht übernommen (Import auf „Termine“), 3 nicht lesbar"},
        {"event without END", Calendar(good + "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20240101\r\n"),
         "1 Termin importiert",
         "0 Zeiträume importiert, 1 eintägige nicht übernommen (Import auf „Termine“)"},
        {"END:VCALENDAR without BEGIN, nested events",
         "END:VCALENDAR\r\n" + Calendar("BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20240301\r\n" + good +
                                        "SUMMARY:aussen\r\nEND:VEVENT\r\n"),
         "1 Termin importiert",
         "0 Zeiträume importiert, 1 eintägige nicht übernommen (Import auf „Termine“)"},
        {"a line of 1 MB", Calendar(good + "X-LANG:" + std::string(1 << 20, 'x') + "\r\n"),
         "1 Termin importiert",
         "0 Zeiträume importiert, 1 eintägige nicht übernommen (Import auf „Termine“)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeData(keep);
        const std::string file = root() + "ics/datei.ics";
        std::filesystem::remove(file);
        if (!c.bytes.empty())
            ics("datei.ics", c.bytes);
        Tam_Main& w = shown();
        const std::vector<std::string> termine = Rows(w.lvt);
        const std::vector<std::string> zeitraeume = Rows(w.lvz);
        for (const bool periods : {false, true}) {
            ASSERT_TRUE(import(periods ? w.ax_ImportZeitraum : w.ax_ImportTermine, [&](Tam_Import_ICS* d) {
                chooseFile(d, file);
                save(d);
            }));
            QString expected = QString::fromStdString(periods ? c.zeitraeume : c.termine);
            expected.replace(QStringLiteral("%1"), QString::fromStdString(file));
            EXPECT_EQ(w.HintText(), expected);
        }
        // Nothing that was there is lost.
        const std::vector<std::string> after = Rows(w.lvt);
        for (const std::string& row : termine)
            EXPECT_NE(std::find(after.begin(), after.end(), row), after.end()) << row;
        EXPECT_EQ(Rows(w.lvz), zeitraeume);
        EXPECT_EQ(w.Modified(), !c.bytes.empty());
        EXPECT_TRUE(shownTexts().empty());
    }
}

TEST_F(IcsImportTest, TheListsWorkOnAfterAnImport) {
    writeData("");
    const std::string file = ics("ferien.ics", Holidays());
    Tam_Main& w = shown();
    ASSERT_TRUE(import(w.ax_ImportTermine, [&](Tam_Import_ICS* d) {
        chooseFile(d, file);
        save(d);
    }));
    EXPECT_EQ(w.HintText(),
              "2 Termine importiert, 2 Feiertage schon vorhanden, 2 mehrtägige nicht übernommen "
              "(Import auf „Zeitraum“)");
    EXPECT_EQ(w.EntryCountText(), "2");
    // The lists work on as before: delete what was imported.
    w.lvt->selectAll();
    messages_.queueAnswer(true);
    w.ax_TDel->trigger();
    EXPECT_EQ(w.lvt->Model()->Count(), 0);
    EXPECT_EQ(shownTexts(), (std::vector<QString>{"Sollen die Termine gelöscht werden?"}));
}

}  // namespace
}  // namespace zim
