// The entry dialogs driven as a user would: keys and clicks inside their modal loops.

#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <climits>

#include "controls/color_button.h"
#include "core/dates.h"
#include "editor/dialog_test_support.h"
#include "editor/entry_dialogs.h"
#include "support/key_script.h"
#include "support/scoped_state.h"

namespace zim {
namespace {

using test::ModalDriver;
using test::Press;
using test::Type;

// Wraps DateToText in a QString so that a field's text can be compared with the rendering of a
// date known only at run time, such as SystemDate().
QString Text(TDateTime date) {
    return QString::fromStdString(DateToText(date));
}

// Fixture shared by every test here; its two members send colour-button clicks to a scripted
// dialog instead of opening a real one.
class EntryDialogs : public ::testing::Test {
protected:
    // Waits for the click that Enter on a focused button sends after its animation.
    bool WaitForColorDialog(int calls) {
        // qWaitFor keeps processing events for up to 2000 ms and returns false on timeout; calls
        // is a running total, so a second press in the same test would wait for 2, not 1.
        return QTest::qWaitFor([&] { return colors_.calls == calls; }, 2000);
    }

    // Scripted colour dialog: setAnswer fixes the colour it hands back, and calls counts how often
    // it was opened.
    ScriptedColorDialog colors_;
    // Declared after colors_, so it is constructed after it and destroyed before it; the address
    // given to TzimColorButton::SetDefaultDialogFacade never outlives the object it points to.
    test::ScopedSetting<ColorDialogFacade*> colorDialog_{&TzimColorButton::SetDefaultDialogFacade, &colors_,
                                                         nullptr};
};

// ---- The Save/Cancel base --------------------------------------------------------------------

TEST_F(EntryDialogs, BarHasSaveAndCancelAtTheBottomWithTheirKeys) {
    // A bare form with a fixed size; the geometry checks need it shown and exposed, because the
    // layout places the widgets only then.
    Tak_FormF2 form;
    form.resize(300, 200);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    // QRect::bottom() is inclusive, so a widget flush with the form's lower edge ends at height()
    // - 1, e.g. 199 for this 200-pixel form.
    EXPECT_EQ(form.bp->geometry().bottom(), form.height() - 1);
    EXPECT_EQ(form.bp->width(), form.width());
    // Access keys, the keys in the hints, and both reached with Tab.
    EXPECT_EQ(form.bp->SpeichernButton()->text(), "&Speichern");
    EXPECT_EQ(form.bp->AbbruchButton()->text(), "&Abbruch");
    EXPECT_EQ(form.bp->SpeichernButton()->toolTip(), "Speichern (F2)");
    EXPECT_EQ(form.bp->AbbruchButton()->toolTip(), "Abbruch (Esc)");
    // Qt::TabFocus lets Tab reach the buttons while a mouse click on them does not take the focus.
    EXPECT_EQ(form.bp->SpeichernButton()->focusPolicy(), Qt::TabFocus);
    EXPECT_EQ(form.bp->AbbruchButton()->focusPolicy(), Qt::TabFocus);
    EXPECT_TRUE(form.bp->bbSpeichernEnabled());
    EXPECT_TRUE(form.bp->bbAbbruchEnabled());
    EXPECT_FALSE(form.bp->Flat());
    EXPECT_EQ(form.bp->ButtonAlignment(), TzimMultiButtonPanel::Alignment::Right);
    // Right-aligned: the cancel button ends near the right edge, after the save button.
    EXPECT_GT(form.bp->AbbruchButton()->x(), form.bp->SpeichernButton()->x());
    // The 20-pixel allowance leaves room for the layout's and the style's margins.
    EXPECT_GT(form.bp->AbbruchButton()->geometry().right(), form.bp->width() - 20);
    // The shortcuts sit on the actions and match the keys named in the tooltips above.
    EXPECT_EQ(form.ax_Speichern->shortcut(), QKeySequence(Qt::Key_F2));
    EXPECT_EQ(form.ax_Abbruch->shortcut(), QKeySequence(Qt::Key_Escape));
}

// One form serves every case in turn, so each way of closing must also leave it ready to be shown
// modally again.
TEST_F(EntryDialogs, EveryWayToCloseGivesItsResult) {
    struct Case {
        const char* how;
        // Performs the closing from inside the running modal loop.
        std::function<void(Tak_FormF2*)> close;
        // What ShowModal must return for this way of closing.
        bool saved;
    };
    // F2 and Speichern save; Esc, Abbruch and close(), the path the title bar's close button
    // takes, all cancel.
    const std::vector<Case> cases = {
        {"F2", [](Tak_FormF2* f) { Press(f, Qt::Key_F2); }, true},
        {"Esc", [](Tak_FormF2* f) { Press(f, Qt::Key_Escape); }, false},
        {"Speichern", [](Tak_FormF2* f) { QTest::mouseClick(f->bp->SpeichernButton(), Qt::LeftButton); },
         true},
        {"Abbruch", [](Tak_FormF2* f) { QTest::mouseClick(f->bp->AbbruchButton(), Qt::LeftButton); }, false},
        {"close button", [](Tak_FormF2* f) { f->close(); }, false},
    };
    Tak_FormF2 form;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // A fresh driver for each case gives every ShowModal call its own script, run with the
        // dialog while its modal loop is active.
        ModalDriver driver(&form, [&](QDialog*) { c.close(&form); });
        // ShowModal returns whether the user saved; after any of the five ways the form is hidden
        // again.
        EXPECT_EQ(form.ShowModal(), c.saved);
        EXPECT_FALSE(form.isVisible());
    }
}

// ---- Appointments --------------------------------------------------------------------------

TEST_F(EntryDialogs, NewAppointmentShowsTodayEmptyTextYellowAndEscAddsNothing) {
    // am_Termin returns the one shared instance, as the instance test near the end checks.
    Tam_Termin* dialog = am_Termin();
    // Values a new entry must ignore: the dialog starts from today, an empty text and yellow
    // whatever the record held.
    TTerminRecord record{EncodeDate(2010, 12, 24), "alt", clRed};
    ModalDriver driver(dialog, [&](QDialog*) {
        EXPECT_EQ(dialog->ed_Datum->text(), Text(SystemDate()));
        EXPECT_EQ(dialog->ed_Bez->text(), "");
        EXPECT_EQ(dialog->bb_Color->Color(), clYellow);
        EXPECT_EQ(dialog->focusWidget(), dialog->ed_Datum);
        Type(dialog, "x");  // whatever is typed, Esc throws it away
        Press(dialog, Qt::Key_Escape);
    });
    // NewEntry returns false on Esc, yet the record is not left as passed in: afterwards it holds
    // the defaults the dialog loaded, today, "" and clYellow, and not the typed "x".
    EXPECT_FALSE(dialog->NewEntry(record));
    EXPECT_EQ(record.date, SystemDate());
    EXPECT_EQ(record.text, "");
    EXPECT_EQ(record.color, clYellow);
}

TEST_F(EntryDialogs, AppointmentIsEditedWithTabAndSavedWithReturn) {
    Tam_Termin* dialog = am_Termin();
    TTerminRecord record{EncodeDate(2010, 12, 24), "Weihnachtsfeier", clFuchsia};
    // The colour the scripted dialog returns when bb_Color is pressed below.
    colors_.setAnswer(QColor(Qt::red));
    ModalDriver driver(dialog, [&](QDialog*) {
        EXPECT_EQ(dialog->ed_Datum->text(), "24.12.2010");
        EXPECT_EQ(dialog->ed_Bez->text(), "Weihnachtsfeier");
        EXPECT_EQ(dialog->bb_Color->Color(), clFuchsia);
        EXPECT_EQ(dialog->focusWidget(), dialog->ed_Datum);

        Press(dialog, Qt::Key_Tab);
        EXPECT_EQ(dialog->focusWidget(), dialog->ed_Bez);
        // Ctrl+A selects the whole text, so the typing replaces "Weihnachtsfeier" instead of being
        // inserted into it.
        Press(dialog, Qt::Key_A, Qt::ControlModifier);
        Type(dialog, "Feier; mit Gästen");
        Press(dialog, Qt::Key_Tab);
        EXPECT_EQ(dialog->focusWidget(), dialog->bb_Color);
        // Return on a focused button clicks it only after its press animation, so the colour
        // dialog opens once events are processed; WaitForColorDialog(1) waits for that first call.
        Press(dialog, Qt::Key_Return);  // a focused button is pressed
        EXPECT_TRUE(WaitForColorDialog(1));
        // Choosing a colour does not close the entry dialog.
        EXPECT_TRUE(dialog->isVisible());
        // Tab goes on to the buttons of the bar, then back to the first field.
        Press(dialog, Qt::Key_Tab);
        EXPECT_EQ(dialog->focusWidget(), dialog->bp->SpeichernButton());
        Press(dialog, Qt::Key_Tab);
        EXPECT_EQ(dialog->focusWidget(), dialog->bp->AbbruchButton());
        Press(dialog, Qt::Key_Tab);
        EXPECT_EQ(dialog->focusWidget(), dialog->ed_Datum);
        // The focus is back in the date field, so this Return also shows that the date field
        // passes Return on to saving.
        Press(dialog, Qt::Key_Return);  // Return in a field saves, as F2 does
    });
    EXPECT_TRUE(dialog->EditEntry(record));
    EXPECT_EQ(record.date, EncodeDate(2010, 12, 24));
    // The field separator cannot be stored in a text.
    EXPECT_EQ(record.text, "Feier, mit Gästen");
    // clRed comes from the scripted answer Qt::red and replaces the loaded clFuchsia.
    EXPECT_EQ(record.color, clRed);
}

TEST_F(EntryDialogs, CancelLeavesTheRecordAsLoaded) {
    // Every field is changed before cancelling: text appended, colour set to blue through the
    // scripted dialog, date cleared.
    Tam_Termin* dialog = am_Termin();
    const TTerminRecord loaded{EncodeDate(1950, 3, 17), "Geburtstag Opa", clFuchsia};
    TTerminRecord record = loaded;
    colors_.setAnswer(QColor(Qt::blue));
    ModalDriver driver(dialog, [&](QDialog*) {
        dialog->ed_Bez->setFocus();
        Type(dialog, " neu");
        dialog->bb_Color->click();
        dialog->ed_Datum->Clear();
        QTest::mouseClick(dialog->bp->AbbruchButton(), Qt::LeftButton);
    });
    // EditEntry returns false and writes nothing back, so all three fields still equal the copy
    // kept in loaded.
    EXPECT_FALSE(dialog->EditEntry(record));
    EXPECT_EQ(record.date, loaded.date);
    EXPECT_EQ(record.text, loaded.text);
    EXPECT_EQ(record.color, loaded.color);
}

// Each dialog is run twice with the focus moved away during the first run, so the check covers
// every show and not only the first.
TEST_F(EntryDialogs, EveryShowStartsInTheFirstDateField) {
    Tam_Termin* termin = am_Termin();
    Tam_VonBis* vonBis = am_VonBis();
    Tam_Zyklisch* zyklisch = am_Zyklisch();
    struct Case {
        Tak_FormF2* dialog;
        QWidget* first;
        std::function<bool()> run;
    };
    // Default-constructed records suffice: only the focus is checked and every run is cancelled.
    TTerminRecord t;
    TVonBisRecord z;
    TZyklischRecord y;
    const std::vector<Case> cases = {
        {termin, termin->ed_Datum, [&] { return termin->EditEntry(t); }},
        {vonBis, vonBis->ed_Von, [&] { return vonBis->EditEntry(z); }},
        {zyklisch, zyklisch->ed_Datum, [&] { return zyklisch->EditEntry(y); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog->windowTitle().toStdString());
        // The second run shows that the focus left on ed_Bez by the first one is not kept.
        for (int call = 0; call < 2; ++call) {
            ModalDriver driver(c.dialog, [&](QDialog* d) {
                EXPECT_EQ(d->focusWidget(), c.first);
                // Leave the focus elsewhere; the next call starts in the date field again.
                d->findChild<QLineEdit*>("ed_Bez")->setFocus();
                EXPECT_NE(d->focusWidget(), c.first);
                Press(d, Qt::Key_Escape);
            });
            // Esc cancels, so EditEntry returns false on both runs.
            EXPECT_FALSE(c.run());
        }
    }
}

// ---- Date fields ---------------------------------------------------------------------------

TEST_F(EntryDialogs, DateFieldShowsAndReadsDates) {
    Tam_Termin* dialog = am_Termin();
    // Each case loads a date straight through LoadRecord and ReadRecord, without a modal loop, and
    // checks the text shown and the value read back.
    struct Case {
        TDateTime loaded;
        QString shown;
    };
    // 31.12.1899 is day 1, the first day the field shows, since day 0 is 30.12.1899.
    const std::vector<Case> cases = {
        {EncodeDate(2010, 12, 24), "24.12.2010"},
        {EncodeDate(1899, 12, 31), "31.12.1899"},
        {EncodeDate(9999, 12, 31), "31.12.9999"},
        {0, ""},                                          // day 0 leaves the field empty
        {-5, ""},                                         // and so does any date before it
        {EncodeDate(2010, 12, 24) + 0.75, "24.12.2010"},  // the time of day is not a date
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE prints the serial number of the failing case.
        SCOPED_TRACE(c.loaded);
        dialog->LoadRecord({c.loaded, "", clYellow});
        // An empty field is compared as a null QString, so the check rests on IsEmpty and not on
        // whatever text the widget keeps while empty.
        EXPECT_EQ(dialog->ed_Datum->IsEmpty() ? QString() : dialog->ed_Datum->text(), c.shown);
        TTerminRecord back;
        dialog->ReadRecord(back);
        // A blank field reads back as 0, so -5 returns as 0; a shown date reads back as WholeDay
        // of the loaded value, so 24.12.2010 + 0.75 returns without its 0.75.
        EXPECT_EQ(back.date, c.shown.isEmpty() ? 0 : WholeDay(c.loaded));
    }
}

// A stand-alone date field: its pop-up opens on the month of its date, and on the current month
// when the field holds day 0.
TEST_F(EntryDialogs, CalendarPopUpIsGermanAndOpensAnEmptyFieldOnThisMonth) {
    struct Case {
        TDateTime loaded;
        QDate page;
    };
    const QDate today = QDateOf(SystemDate());
    // Case 1 has a date, case 2 holds day 0 and expects the page of today.
    for (const Case& c : {Case{EncodeDate(2010, 12, 24), QDate(2010, 12, 1)}, Case{0, today}}) {
        TzimDateEdit field;
        field.SetDate(c.loaded);
        field.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&field));
        // The first tool button among the field's children is taken as the drop-down arrow.
        auto* dropDown = field.findChild<QToolButton*>();
        ASSERT_NE(dropDown, nullptr);
        QTest::mouseClick(dropDown, Qt::LeftButton);
        QCalendarWidget* calendar = field.calendarWidget();
        // The pop-up appears only after the click is processed, so the test waits up to 2 s for
        // it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return calendar->isVisible(); }, 2000));
        EXPECT_EQ(calendar->locale().language(), QLocale::German);
        EXPECT_EQ(calendar->firstDayOfWeek(), Qt::Monday);
        // Only the page shown is checked, year and month, e.g. December 2010 for 24.12.2010.
        EXPECT_EQ(calendar->yearShown(), c.page.year());
        EXPECT_EQ(calendar->monthShown(), c.page.month());
        // The pop-up is hidden without picking a day.
        calendar->window()->hide();
        EXPECT_EQ(field.Date(), WholeDay(c.loaded));  // looking is not choosing
    }
}

// The date field has the focus from the start, so Ctrl+A and Delete empty it; F2 then saves the
// emptied field.
TEST_F(EntryDialogs, EmptiedDateFieldSavesDayZero) {
    Tam_Termin* dialog = am_Termin();
    TTerminRecord record{EncodeDate(2010, 12, 24), "Weihnachtsfeier", clYellow};
    ModalDriver driver(dialog, [&](QDialog*) {
        Press(dialog, Qt::Key_A, Qt::ControlModifier);
        Press(dialog, Qt::Key_Delete);
        EXPECT_TRUE(dialog->ed_Datum->IsEmpty());
        Press(dialog, Qt::Key_F2);
    });
    EXPECT_TRUE(dialog->EditEntry(record));
    EXPECT_EQ(record.date, 0);  // stored as 30.12.1899
    EXPECT_EQ(record.text, "Weihnachtsfeier");
}

// Ctrl+A comes first, so a loaded date is replaced; an empty field (day 0) takes the text
// directly.
TEST_F(EntryDialogs, DateIsTypedIntoEmptyOrSelectedField) {
    Tam_Termin* dialog = am_Termin();
    struct Case {
        TDateTime loaded;
        const char* typed;
        TDateTime expected;
    };
    // Day and month with or without leading zeros; "24122010" without dots is read as day, month
    // and year in that order.
    const std::vector<Case> cases = {
        {0, "05.03.2011", EncodeDate(2011, 3, 5)},
        {0, "5.3.2011", EncodeDate(2011, 3, 5)},
        {0, "24122010", EncodeDate(2010, 12, 24)},
        {EncodeDate(2020, 2, 29), "07.04.2012", EncodeDate(2012, 4, 7)},
        {EncodeDate(2020, 2, 29), "31.12.1999", EncodeDate(1999, 12, 31)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TTerminRecord record{c.loaded, "t", clYellow};
        ModalDriver driver(dialog, [&](QDialog*) {
            Press(dialog, Qt::Key_A, Qt::ControlModifier);
            Type(dialog, QString::fromLatin1(c.typed));
            Press(dialog, Qt::Key_F2);
        });
        EXPECT_TRUE(dialog->EditEntry(record));
        // Compared as text so that a failure prints readable dates instead of serial numbers.
        EXPECT_EQ(DateToText(record.date), DateToText(c.expected));
    }
}

// The issue of every date field: typed dates, refused letters, Tab and Enter that leave the
// field in one step so that the next text lands in the next field.
TEST_F(EntryDialogs, DatesAreTypedIntoEveryDialogAndTabLeavesInOneStep) {
    // One shape for the three record kinds, so a single table can check them all.
    struct Result {
        TDateTime first = 0;
        TDateTime second = 0;  // the last day of a period, the interval of a cyclic entry
        std::string text;
    };
    struct Case {
        const char* what;
        Tak_FormF2* dialog;
        const char* keys;
        std::function<bool(Result&)> run;  // loads 24.12.2010, "alt", runs the dialog
        Result expected;
    };
    // Each run lambda loads its record, runs the dialog through EditEntry and copies the fields
    // the table checks into Result.
    auto termin = [](Result& r) {
        TTerminRecord t{EncodeDate(2010, 12, 24), "alt", clYellow};
        const bool saved = am_Termin()->EditEntry(t);
        r = {t.date, 0, t.text};
        return saved;
    };
    auto vonBis = [](Result& r) {
        TVonBisRecord z{EncodeDate(2010, 12, 24), EncodeDate(2010, 12, 24), "alt", clGreen, 3};
        const bool saved = am_VonBis()->EditEntry(z);
        r = {z.first, z.last, z.text};
        return saved;
    };
    auto zyklisch = [](Result& r) {
        TZyklischRecord y{EncodeDate(2010, 12, 24), "alt", clYellow, 14, 3};
        const bool saved = am_Zyklisch()->EditEntry(y);
        // The interval is kept in second as a number, not as a date.
        r = {y.date, static_cast<TDateTime>(y.interval), y.text};
        return saved;
    };
    // Each script starts in the date field holding 24.12.2010. Worked cases: {HOME}31 overwrites
    // the day and gives 31.12.2010; "Hallo" changes nothing since letters are refused; the
    // two-digit years "90" and "10" read as 1990 and 2010; the pasted 2027-01-20 gives 20.01.2027;
    // in the period "{TAB}" moves from the first date to the second, in the cyclic entry to the
    // interval.
    const std::vector<Case> cases = {
        {"Termin: typed, Tab, text",
         am_Termin(),
         "20.01.2027{TAB}{SELALL}Neujahr",
         termin,
         {EncodeDate(2027, 1, 20), 0, "Neujahr"}},
        {"Termin: day overwritten",
         am_Termin(),
         "{HOME}31{TAB}{SELALL}Silvester",
         termin,
         {EncodeDate(2010, 12, 31), 0, "Silvester"}},
        {"Termin: letters refused",
         am_Termin(),
         "{SELALL}Hallo{TAB}{SELALL}x",
         termin,
         {EncodeDate(2010, 12, 24), 0, "x"}},
        {"Termin: Enter saves the typed date",
         am_Termin(),
         "3.10.90{ENTER}",
         termin,
         {EncodeDate(1990, 10, 3), 0, "alt"}},
        {"Termin: pasted",
         am_Termin(),
         "{PASTE:2027-01-20}{TAB}{SELALL}ISO",
         termin,
         {EncodeDate(2027, 1, 20), 0, "ISO"}},
        {"Zeitraum: both dates",
         am_VonBis(),
         "1.7.10{TAB}13.8.10{TAB}{SELALL}Ferien",
         vonBis,
         {EncodeDate(2010, 7, 1), EncodeDate(2010, 8, 13), "Ferien"}},
        {"Zeitraum: Enter saves both",
         am_VonBis(),
         "1.7.2010{TAB}13.8.2010{TAB}{SELALL}Urlaub{ENTER}",
         vonBis,
         {EncodeDate(2010, 7, 1), EncodeDate(2010, 8, 13), "Urlaub"}},
        {"Zyklisch: date, interval, text",
         am_Zyklisch(),
         "7.1.10{TAB}21{TAB}{SELALL}Tonne",
         zyklisch,
         {EncodeDate(2010, 1, 7), 21, "Tonne"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModalDriver driver(c.dialog, [&](QDialog* d) {
            // The focus must start in the dialog's date field, as every script assumes.
            ASSERT_EQ(d->focusWidget(), d->findChild<TzimDateEdit*>());
            test::TypeKeys(QString::fromUtf8(c.keys));
            // A script ending in {ENTER} has already closed the dialog; the others are saved here
            // with F2.
            if (d->isVisible())
                Press(d, Qt::Key_F2);
        });
        Result result;
        EXPECT_TRUE(c.run(result));
        EXPECT_EQ(DateToText(result.first), DateToText(c.expected.first));
        // Intervals here are 0 or 21 while dates count days from 30.12.1899 and are far above
        // 1000, so the threshold decides whether second is compared as a date or as a number.
        if (c.expected.second >= 1000) {
            EXPECT_EQ(DateToText(result.second), DateToText(c.expected.second));
        } else {
            EXPECT_EQ(result.second, c.expected.second);
        }
        EXPECT_EQ(result.text, c.expected.text);
    }
}

// ---- Periods -------------------------------------------------------------------------------

TEST_F(EntryDialogs, PeriodIsLoadedAndSavedUncheckedEvenWhenItEndsBeforeItStarts) {
    Tam_VonBis* dialog = am_VonBis();
    // The first day lies after the last; the dialog shows and saves them unchanged, with no check
    // of their order.
    TVonBisRecord record{EncodeDate(2010, 8, 13), EncodeDate(2010, 7, 1), "Sommerferien", clGreen, 2};
    ModalDriver driver(dialog, [&](QDialog*) {
        EXPECT_EQ(dialog->ed_Von->text(), "13.08.2010");
        EXPECT_EQ(dialog->ed_Bis->text(), "01.07.2010");
        EXPECT_EQ(dialog->ed_Bez->text(), "Sommerferien");
        EXPECT_EQ(dialog->bb_Color->Color(), clGreen);
        // The loaded mode 2 selects the button at index 2 of rg_Ausser.
        EXPECT_EQ(dialog->rg_Ausser->ItemIndex(), 2);
        EXPECT_EQ(dialog->focusWidget(), dialog->ed_Von);
        // Tab moves from the first date straight to the second.
        Press(dialog, Qt::Key_Tab);
        EXPECT_EQ(dialog->focusWidget(), dialog->ed_Bis);
        Press(dialog, Qt::Key_F2);
    });
    // EditEntry returns true and every field, mode included, is written back as loaded.
    EXPECT_TRUE(dialog->EditEntry(record));
    EXPECT_EQ(record.first, EncodeDate(2010, 8, 13));
    EXPECT_EQ(record.last, EncodeDate(2010, 7, 1));
    EXPECT_EQ(record.text, "Sommerferien");
    EXPECT_EQ(record.color, clGreen);
    EXPECT_EQ(record.mode, 2);
}

TEST_F(EntryDialogs, NewPeriodIsTodayGreenAndEmpty) {
    Tam_VonBis* dialog = am_VonBis();
    // Every value here must be replaced by the new-entry defaults; the mode is not checked,
    // because the choice carries over between calls as the next test shows.
    TVonBisRecord record{1, 2, "alt", clRed, 1};
    ModalDriver driver(dialog, [&](QDialog*) {
        EXPECT_EQ(dialog->ed_Von->text(), Text(SystemDate()));
        EXPECT_EQ(dialog->ed_Bis->text(), Text(SystemDate()));
        EXPECT_EQ(dialog->ed_Bez->text(), "");
        EXPECT_EQ(dialog->bb_Color->Color(), clGreen);
        Press(dialog, Qt::Key_F2);
    });
    EXPECT_TRUE(dialog->NewEntry(record));
    // Both days of a new period are today.
    EXPECT_EQ(record.first, SystemDate());
    EXPECT_EQ(record.last, SystemDate());
    EXPECT_EQ(record.color, clGreen);
}

// The choice "Zeitraum gilt  " starts with "alle Tage", follows the modes 0 .. 3 of the loaded
// records and otherwise stays as the previous call left it, also for new entries.
TEST_F(EntryDialogs, ZeitraumGiltKeepsThePreviousChoiceUnlessTheRecordHasOne) {
    // Deleting the two shared dialogs makes the next am_VonBis and am_Zyklisch calls build fresh
    // ones, so the choice starts at its initial value whatever earlier tests did.
    delete am_VonBis();
    delete am_Zyklisch();
    struct Dialog {
        const char* name;
        const char* title;  // "Zeitraum gilt" only where the entry is a period
        TzimRadioGroup* group;
        Tak_FormF2* form;
        std::function<bool(int mode, int& saved)> edit;  // EditEntry with the mode
        std::function<bool(int& saved)> create;          // NewEntry
    };
    Tam_VonBis* vonBis = am_VonBis();
    Tam_Zyklisch* zyklisch = am_Zyklisch();
    // Both dialogs run the same steps; they differ only in record type and in the title of the
    // choice.
    const std::vector<Dialog> dialogs = {
        {"Zeitraum", "Zeitraum gilt  ", vonBis->rg_Ausser, vonBis,
         [&](int mode, int& saved) {
             // The dates 1 and 2 do not matter here; only the mode does.
             TVonBisRecord r{1, 2, "", clGreen, mode};
             const bool ok = vonBis->EditEntry(r);
             saved = r.mode;
             return ok;
         },
         [&](int& saved) {
             TVonBisRecord r;
             const bool ok = vonBis->NewEntry(r);
             saved = r.mode;
             return ok;
         }},
        {"Zyklisch", "Termin gilt", zyklisch->rg_Ausser, zyklisch,
         [&](int mode, int& saved) {
             TZyklischRecord r{1, "", clYellow, 7, mode};
             const bool ok = zyklisch->EditEntry(r);
             saved = r.mode;
             return ok;
         },
         [&](int& saved) {
             TZyklischRecord r;
             const bool ok = zyklisch->NewEntry(r);
             saved = r.mode;
             return ok;
         }},
    };
    for (const Dialog& d : dialogs) {
        SCOPED_TRACE(d.name);
        // The period's title ends in two blanks, which the check keeps.
        EXPECT_EQ(d.group->title(), d.title);
        EXPECT_EQ(d.group->Items(), ZeitraumGiltItems());
        // -2 is a value none of the paths writes, so a call that left saved untouched would show.
        int saved = -2;
        {
            // First call: "alle Tage"; the user picks "ohne Feiertage" and saves.
            ModalDriver driver(d.form, [&](QDialog*) {
                // Index 3 is "alle Tage", the start value of a freshly built dialog.
                EXPECT_EQ(d.group->ItemIndex(), 3);
                QRadioButton* ohneFeiertage = d.group->Button(0);
                // Clicked 6 pixels from its left edge and halfway down, so the click falls inside
                // the button whatever the width of its label.
                QTest::mouseClick(ohneFeiertage, Qt::LeftButton, {}, QPoint(6, ohneFeiertage->height() / 2));
                Press(d.form, Qt::Key_F2);
            });
            EXPECT_TRUE(d.create(saved));
            // Index 0 is saved as mode 0.
            EXPECT_EQ(saved, 0);
        }
        struct Step {
            int mode;
            int shown;
        };
        // Trace: 7 lies outside 0..3, so the 0 left by the first call stays; -1 keeps 0 too; 1 is
        // taken; 4 is outside again and keeps 1; 3 is taken.
        for (const Step& step : {Step{7, 0}, Step{-1, 0}, Step{1, 1}, Step{4, 1}, Step{3, 3}}) {
            SCOPED_TRACE(step.mode);
            ModalDriver driver(d.form, [&](QDialog*) {
                EXPECT_EQ(d.group->ItemIndex(), step.shown);
                Press(d.form, Qt::Key_F2);
            });
            EXPECT_TRUE(d.edit(step.mode, saved));
            // What is saved is what was shown, so an out-of-range mode is replaced, e.g. 7 is
            // saved as 0.
            EXPECT_EQ(saved, step.shown);
        }
        ModalDriver driver(d.form, [&](QDialog*) {
            EXPECT_EQ(d.group->ItemIndex(), 3);  // a new entry keeps the last choice
            Press(d.form, Qt::Key_F2);
        });
        EXPECT_TRUE(d.create(saved));
        // The new entry is saved with the kept 3.
        EXPECT_EQ(saved, 3);
    }
}

// ---- Cyclic appointments -------------------------------------------------------------------

// "Wiederholung nach 0 Tagen" repeats nothing: a new cyclic entry starts with two weeks.
TEST_F(EntryDialogs, NewCyclicEntryStartsWithTwoWeeksNotZeroDays) {
    // Deleted first so the checks see a dialog no earlier test has loaded; even before any call
    // its interval field shows 14.
    delete am_Zyklisch();
    Tam_Zyklisch* dialog = am_Zyklisch();
    EXPECT_EQ(dialog->ed_Wiederholung->text(), "14");
    // The interval 5 and mode 2 of this record must not reach the new entry's interval.
    TZyklischRecord record{1, "alt", clRed, 5, 2};
    ModalDriver driver(dialog, [&](QDialog*) {
        EXPECT_EQ(dialog->ed_Datum->text(), Text(SystemDate()));
        EXPECT_EQ(dialog->ed_Wiederholung->text(), "14");
        EXPECT_EQ(dialog->ed_Bez->text(), "");
        EXPECT_EQ(dialog->bb_Color->Color(), clYellow);
        Press(dialog, Qt::Key_F2);
    });
    // NewEntry saves 14 and today; the mode is left to the choice test above.
    EXPECT_TRUE(dialog->NewEntry(record));
    EXPECT_EQ(record.interval, 14);
    EXPECT_EQ(record.date, SystemDate());
}

TEST_F(EntryDialogs, CyclicEntryIsEditedAndSaved) {
    Tam_Zyklisch* dialog = am_Zyklisch();
    TZyklischRecord record{EncodeDate(2010, 1, 7), "Altpapier", clYellow, 14, 3};
    ModalDriver driver(dialog, [&](QDialog*) {
        EXPECT_EQ(dialog->ed_Datum->text(), "07.01.2010");
        EXPECT_EQ(dialog->ed_Wiederholung->text(), "14");
        Press(dialog, Qt::Key_Tab);
        EXPECT_EQ(dialog->focusWidget(), dialog->ed_Wiederholung);
        Press(dialog, Qt::Key_A, Qt::ControlModifier);
        // Only "x" is dropped and the rest is kept, so the field holds "-28".
        Type(dialog, "-2x8");  // letters are refused
        Press(dialog, Qt::Key_Tab);
        EXPECT_EQ(dialog->focusWidget(), dialog->ed_Bez);
        Press(dialog, Qt::Key_End);  // the focus came with the whole text selected
        // The ';' is stored as ',' as in the appointment test.
        Type(dialog, ";blau");
        Press(dialog, Qt::Key_F2);
    });
    EXPECT_TRUE(dialog->EditEntry(record));
    EXPECT_EQ(record.date, EncodeDate(2010, 1, 7));
    EXPECT_EQ(record.interval, -28);  // no validation: a negative interval is kept
    EXPECT_EQ(record.text, "Altpapier,blau");
    // Mode 3 was loaded and not touched.
    EXPECT_EQ(record.mode, 3);
}

TEST_F(EntryDialogs, IntervalFieldReadsAsWholeDays) {
    Tam_Zyklisch* dialog = am_Zyklisch();
    struct Case {
        const char* text;
        int interval;
    };
    // Text without digits reads as 0, a leading sign is kept, leading zeros drop out, and values
    // beyond the int range stop at INT_MAX: "9999999999" gives 2147483647.
    const std::vector<Case> cases = {
        {"", 0},
        {"-", 0},
        {"+", 0},
        {"+7", 7},
        {"-3", -3},
        {"0021", 21},
        {"2147483647", INT_MAX},
        {"9999999999", INT_MAX},
        {"-999999999", -999999999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // setText puts the text in directly, without key presses.
        dialog->ed_Wiederholung->setText(QString::fromLatin1(c.text));
        TZyklischRecord record;
        // A fresh record each time, so the interval seen comes only from this read.
        dialog->ReadRecord(record);
        EXPECT_EQ(record.interval, c.interval);
    }
    // At most ten characters.
    dialog->ed_Wiederholung->clear();
    dialog->ed_Wiederholung->setFocus();
    // Eleven digits after the sign, twelve characters in all; typing stops at ten, leaving the
    // sign and nine digits.
    QTest::keyClicks(dialog->ed_Wiederholung, "-12345678901");
    EXPECT_EQ(dialog->ed_Wiederholung->text(), "-123456789");
}

// ---- Instances -----------------------------------------------------------------------------

TEST_F(EntryDialogs, EachDialogExistsOnceAndIsMadeAgainAfterItWasDestroyed) {
    // Repeated calls return the same pointer.
    Tam_Termin* first = am_Termin();
    EXPECT_EQ(am_Termin(), first);
    EXPECT_EQ(first->objectName(), "am_Termin");
    EXPECT_EQ(first->windowTitle(), "Termin");
    // Birthdays and anniversaries share the dialog under their own caption.
    first->SetBirthday(true);
    EXPECT_EQ(first->windowTitle(), "Geburtstag / Jahrestag");
    first->SetBirthday(false);
    EXPECT_EQ(first->windowTitle(), "Termin");
    EXPECT_EQ(am_VonBis()->windowTitle(), "Zeitraum");
    EXPECT_EQ(am_Zyklisch()->windowTitle(), "Zyklischer Termin");

    // Text set on the instance is still there when it is fetched again, because no new dialog is
    // made.
    first->ed_Bez->setText("bleibt");
    EXPECT_EQ(am_Termin()->ed_Bez->text(), "bleibt");  // controls keep their state

    // am_Termin must notice the deletion and build a new, empty dialog instead of returning the
    // dead pointer.
    delete first;
    Tam_Termin* second = am_Termin();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->ed_Bez->text(), "");
    // A new colour button shows the button face until a record is loaded.
    EXPECT_EQ(second->bb_Color->Color(), clBtnFace);
}

// Controls are looked up with findChild, so each one needs its objectName; the focus test above
// finds ed_Bez this way.
TEST_F(EntryDialogs, ControlsCarryTheirNames) {
    struct Case {
        QWidget* dialog;
        std::vector<const char*> names;
    };
    const std::vector<Case> cases = {
        {am_Termin(), {"ed_Datum", "ed_Bez", "bb_Color", "bp"}},
        {am_VonBis(), {"ed_Von", "ed_Bis", "ed_Bez", "bb_Color", "rg_Ausser", "bp"}},
        {am_Zyklisch(), {"ed_Datum", "ed_Wiederholung", "ed_Bez", "bb_Color", "rg_Ausser", "bp"}},
    };
    for (const Case& c : cases) {
        for (const char* name : c.names) {
            EXPECT_NE(c.dialog->findChild<QWidget*>(QString::fromLatin1(name)), nullptr)
                << c.dialog->objectName().toStdString() << " " << name;
        }
    }
    // "&F" gives the colour button the access key Alt+F.
    EXPECT_EQ(am_Termin()->bb_Color->text(), "&Farbe festlegen");
    auto* dateField = am_Termin()->ed_Datum;
    // The calendar action and the calendar widget are children of the date field itself.
    EXPECT_NE(dateField->findChild<QAction*>("ax_Kalender"), nullptr);
    EXPECT_NE(dateField->calendarWidget(), nullptr);
}

}  // namespace
}  // namespace zim
