// The ICS import of the editor: both imports driven through their dialog, the rows they add,
// the duplicate test, the common title, the remembered dialog fields, the status line, and
// files that are not what they should be.

#include <QApplication>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "controls/color_button.h"
#include "core/data_folder.h"
#include "editor/editor_test_support.h"
#include "editor/ics_import.h"
#include "editor/import_dialog.h"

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
    writeData("[Termine]\n0000=01.05.2024;Maifeier;clYellow;\n");
    const std::string file = ics("ferien.ics", Holidays());
    Tam_Main& w = shown();
    ASSERT_TRUE(import(w.ax_ImportTermine, [&](Tam_Import_ICS* d) {
        chooseFile(d, file);
        EXPECT_EQ(d->ed_Importdatei->Text().toStdString(), file);
        pickColor(d, QColor(255, 0, 0));
        save(d);
    }));
    // One-day events only, latest first; the periods stay out.
    EXPECT_EQ(Rows(w.lvt), (std::vector<std::string>{
                               "24.12.2024;Heiligabend;clRed;",
                               "20.11.2024;Buß- und Bettag;clRed;",
                               "03.10.2024;Tag der Deutschen Einheit;clRed;",
                               "10.09.2024;Elternabend;clRed;",
                               "01.05.2024;Maifeier;clYellow;",
                           }));
    EXPECT_EQ(w.lvz->Model()->Count(), 0);
    EXPECT_TRUE(w.Modified());
    EXPECT_EQ(w.HintText(), "4 Termine importiert");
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
    EXPECT_EQ(w.HintText(), "2 Zeiträume importiert");
}

TEST_F(IcsImportTest, TheInitialColourIsStoredAsItsName) {
    writeData("");
    const std::string file = ics("ferien.ics", Holidays());
    Tam_Main& w = shown();
    ASSERT_TRUE(import(w.ax_ImportTermine, [&](Tam_Import_ICS* d) {
        chooseFile(d, file);
        save(d);
    }));
    ASSERT_EQ(w.lvt->Model()->Count(), 4);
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
    EXPECT_EQ(w.lvt->Model()->Count(), 4);
    EXPECT_EQ(w.HintText(), "2 Termine importiert, 3 schon vorhanden");
    const std::vector<std::string> once = Rows(w.lvt);
    // A second import of the same file adds nothing.
    ASSERT_TRUE(importTermine());
    EXPECT_EQ(Rows(w.lvt), once);
    EXPECT_EQ(w.HintText(), "0 Termine importiert, 5 schon vorhanden");

    ASSERT_TRUE(import(w.ax_ImportZeitraum, [&](Tam_Import_ICS* d) { save(d); }));
    EXPECT_EQ(Rows(w.lvz), (std::vector<std::string>{
                               "23.12.2024;03.01.2025;Weihnachtsferien;clBtnFace;3;",
                               "24.06.2024;02.08.2024;SOMMERferien;clGreen;2;",
                           }));
    EXPECT_EQ(w.HintText(), "1 Zeitraum importiert, 1 schon vorhanden");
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
        EXPECT_EQ(keys, (std::vector<std::string>{"bb_Color", "ed_Bez", "ed_Importdatei", "rg_Ausser"}));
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
         "1 Termin importiert, 3 nicht lesbar", "0 Zeiträume importiert, 3 nicht lesbar"},
        {"event without END", Calendar(good + "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20240101\r\n"),
         "1 Termin importiert", "0 Zeiträume importiert"},
        {"END:VCALENDAR without BEGIN, nested events",
         "END:VCALENDAR\r\n" + Calendar("BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20240301\r\n" + good +
                                        "SUMMARY:aussen\r\nEND:VEVENT\r\n"),
         "1 Termin importiert", "0 Zeiträume importiert"},
        {"a line of 1 MB", Calendar(good + "X-LANG:" + std::string(1 << 20, 'x') + "\r\n"),
         "1 Termin importiert", "0 Zeiträume importiert"},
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
    EXPECT_EQ(w.HintText(), "4 Termine importiert");
    EXPECT_EQ(w.EntryCountText(), "4");
    // The lists work on as before: delete what was imported.
    w.lvt->selectAll();
    messages_.queueAnswer(true);
    w.ax_TDel->trigger();
    EXPECT_EQ(w.lvt->Model()->Count(), 0);
    EXPECT_EQ(shownTexts(), (std::vector<QString>{"Sollen die Termine gelöscht werden?"}));
}

}  // namespace
}  // namespace zim
