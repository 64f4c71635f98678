// The masked date field driven with real key presses, as a user types into it.

#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <string>
#include <vector>

#include "controls/date_edit.h"
#include "controls/form.h"
#include "core/command_line.h"
#include "support/key_script.h"
#include "support/scoped_state.h"
#include "tests/controls/qt_app.h"

namespace zim {
namespace {

using test::QtWidgetsTest;
using test::ShowActive;

// A form with a field before the date field and one after it, so that the focus moves and
// the text typed after leaving the date field are seen.
class DateForm : public Tak_Form {
public:
    // Widgets are created in focus order, which Qt's default tab chain follows: before, the date
    // field, after; the object names are what the focus checks compare.
    DateForm() {
        FormCreate();
        auto* layout = new QVBoxLayout(this);
        before = new QLineEdit(this);
        before->setObjectName("before");
        date = new TzimDateEdit(this);
        date->setObjectName("ed_Datum");
        after = new QLineEdit(this);
        after->setObjectName("after");
        layout->addWidget(before);
        layout->addWidget(date);
        layout->addWidget(after);
    }
    QLineEdit* before;
    TzimDateEdit* date;
    QLineEdit* after;
};

// Gives the day number of a date, the value that TzimDateEdit reads and writes.
TDateTime Day(int year, int month, int day) {
    return EncodeDate(year, month, day);
}

// Today is 15.05.2024 for every test, so the century window is fixed: 1974 … 2073.
class DateEditTest : public QtWidgetsTest {
protected:
    // Replaces the command line for the test's lifetime; /Systemdatum is what fixes today for the
    // field.
    test::ScopedCommandLine commandLine_{std::vector<std::string>{"/Systemdatum=15.05.2024"}};
};

// Each case loads a date, enters the field, types keys, then checks the text, the date read, the
// focused field and what reached the next field.
TEST_F(DateEditTest, TypingTable) {
    // How the cursor gets into the field: by Tab from the field before it (which selects the
    // whole date), or by a click at a position of the text.
    constexpr int kTab = -1;
    // kTab enters with the whole date selected; a number is a cursor position in "dd.mm.yyyy": 0
    // day, 3 month, 6 year, 10 the end.
    struct Case {
        const char* what;
        TDateTime loaded;  // 0: empty
        int enter;         // kTab or a cursor position
        const char* keys;
        const char* text;       // the field's text afterwards
        TDateTime date;         // what the field gives
        const char* focus;      // the focused field afterwards
        const char* afterText;  // the text of the field after the date field
    };
    // The loaded date of most cases, and also today by the command line.
    const TDateTime may15 = Day(2024, 5, 15);
    // Traces: "across a dot" at 1 types 8 over the day's second digit, skips the dot, 0 and 6
    // replace "05", giving 18.06. "dot selects the month": 7 then '.' pads the day to 07 and
    // selects "05"; 6 replaces the selection, leaving "6 ", read as June. "backspace over a dot"
    // at 6 steps over the dot and blanks the month's second digit: "0 " is no month, so the date
    // is 0. "tab completes a short day": 3 over the first digit, Del blanks the second, Tab pads
    // to 03. "backspace" leaves year "20", read as 2020 through the century window.
    const std::vector<Case> cases = {
        // Whole dates typed into an empty or wholly selected field.
        {"digits only", 0, kTab, "20012027", "20.01.2027", Day(2027, 1, 20), "ed_Datum", ""},
        {"with dots", 0, kTab, "20.01.2027", "20.01.2027", Day(2027, 1, 20), "ed_Datum", ""},
        {"short parts", 0, kTab, "5.3.2011", "05.03.2011", Day(2011, 3, 5), "ed_Datum", ""},
        {"commas", 0, kTab, "20,1,2027", "20.01.2027", Day(2027, 1, 20), "ed_Datum", ""},
        {"over a selected date", may15, kTab, "24122010", "24.12.2010", Day(2010, 12, 24), "ed_Datum", ""},
        {"over a selected date with dots", may15, kTab, "7.4.2012", "07.04.2012", Day(2012, 4, 7), "ed_Datum",
         ""},
        // Digits overwrite from the cursor, in each part, and step over the dots.
        {"day", may15, 0, "31", "31.05.2024", Day(2024, 5, 31), "ed_Datum", ""},
        {"month", may15, 3, "12", "15.12.2024", Day(2024, 12, 15), "ed_Datum", ""},
        {"year", may15, 6, "2031", "15.05.2031", Day(2031, 5, 15), "ed_Datum", ""},
        {"before a dot", may15, 2, "12", "15.12.2024", Day(2024, 12, 15), "ed_Datum", ""},
        {"across a dot", may15, 1, "806", "18.06.2024", Day(2024, 6, 18), "ed_Datum", ""},
        {"on to the end", may15, 0, "0102199912", "01.02.1999", Day(1999, 2, 1), "ed_Datum", ""},
        // "." and "," finish a part: one digit gets its zero, the next part is selected.
        {"one digit and a dot", may15, 0, "7.", "07.05.2024", Day(2024, 5, 7), "ed_Datum", ""},
        {"dot selects the month", may15, 0, "7.6", "07.6 .2024", Day(2024, 6, 7), "ed_Datum", ""},
        {"dot after a full day", may15, 0, "28.2.", "28.02.2024", Day(2024, 2, 28), "ed_Datum", ""},
        {"dot in the year does nothing", may15, 6, "19.", "15.05.1924", Day(1924, 5, 15), "ed_Datum", ""},
        // Backspace and Delete blank digits; the dots stay.
        {"backspace", may15, 10, "{BS}{BS}", "15.05.20  ", Day(2020, 5, 15), "ed_Datum", ""},
        {"backspace over a dot", may15, 6, "{BS}", "15.0 .2024", 0, "ed_Datum", ""},
        {"backspace then digits", may15, 10, "{BS}{BS}31", "15.05.2031", Day(2031, 5, 15), "ed_Datum", ""},
        {"delete", may15, 0, "{DEL}{DEL}", "  .05.2024", 0, "ed_Datum", ""},
        {"delete over a dot", may15, 2, "{DEL}", "15. 5.2024", Day(2024, 5, 15), "ed_Datum", ""},
        {"all deleted", may15, 0, "{SELALL}{DEL}", "  .  .    ", 0, "ed_Datum", ""},
        {"all cut", may15, 0, "{SELALL}{CUT}", "  .  .    ", 0, "ed_Datum", ""},
        // Letters and other characters are refused.
        {"letters", may15, kTab, "Hallo", "15.05.2024", may15, "ed_Datum", ""},
        {"letters in between", 0, kTab, "2a0b.x0-1/.2 0+2#7", "20.01.2027", Day(2027, 1, 20), "ed_Datum", ""},
        {"full field", may15, 10, "5", "15.05.2024", may15, "ed_Datum", ""},
        // Tab and Enter leave the field in one step; what follows lands in the next field.
        {"tab leaves", 0, kTab, "20.01.2027{TAB}Text", "20.01.2027", Day(2027, 1, 20), "after", "Text"},
        {"enter leaves", 0, kTab, "1.2.2027{ENTER}x", "01.02.2027", Day(2027, 2, 1), "after", "x"},
        {"tab completes a short day", may15, 0, "3{DEL}{TAB}", "03.05.2024", Day(2024, 5, 3), "after", ""},
        {"tab keeps a half date", may15, 0, "{DEL}{DEL}{TAB}", "  .05.2024", 0, "after", ""},
        // Pasted dates in the usual forms replace the whole field.
        {"paste dotted", may15, 3, "{PASTE:20.01.2027}", "20.01.2027", Day(2027, 1, 20), "ed_Datum", ""},
        {"paste short", may15, 3, "{PASTE:20.1.27}", "20.01.2027", Day(2027, 1, 20), "ed_Datum", ""},
        {"paste ISO", may15, 3, "{PASTE:2027-01-20}", "20.01.2027", Day(2027, 1, 20), "ed_Datum", ""},
        {"paste with blanks", may15, 3, "{PASTE: 2027-1-20 }", "20.01.2027", Day(2027, 1, 20), "ed_Datum",
         ""},
        {"paste digits types them", may15, 6, "{PASTE:2030}", "15.05.2030", Day(2030, 5, 15), "ed_Datum", ""},
        {"paste text refused", may15, 3, "{PASTE:Hallo}", "15.05.2024", may15, "ed_Datum", ""},
        {"paste impossible date refused", may15, 3, "{PASTE:31.02.2027}", "15.05.2024", may15, "ed_Datum",
         ""},
        // Two-digit years: 50 years back to 49 years ahead of the current year.
        {"year 27", 0, kTab, "20.1.27{TAB}", "20.01.2027", Day(2027, 1, 20), "after", ""},
        {"year 73", 0, kTab, "1.1.73{TAB}", "01.01.2073", Day(2073, 1, 1), "after", ""},
        {"year 74", 0, kTab, "1.1.74{TAB}", "01.01.1974", Day(1974, 1, 1), "after", ""},
        {"year 00", 0, kTab, "29.2.00{TAB}", "29.02.2000", Day(2000, 2, 29), "after", ""},
        {"year 99", 0, kTab, "31.12.99{ENTER}", "31.12.1999", Day(1999, 12, 31), "after", ""},
        {"two-digit year read before leaving", 0, kTab, "20.1.27", "20.01.27  ", Day(2027, 1, 20), "ed_Datum",
         ""},
        {"paste year 74", 0, kTab, "{PASTE:3.10.74}", "03.10.1974", Day(1974, 10, 3), "ed_Datum", ""},
        // Not a date: the text stays as typed and reads as day 0.
        {"impossible date", 0, kTab, "31.02.2027{TAB}", "31.02.2027", 0, "after", ""},
        {"three-digit year", 0, kTab, "1.1.202{TAB}", "01.01.202 ", 0, "after", ""},
    };
    // A new form for every case, so neither focus nor text carries over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DateForm form;
        ASSERT_TRUE(ShowActive(&form));
        form.date->SetDate(c.loaded);
        // Tab from the field before selects the whole date, so the first typed digit replaces it.
        if (c.enter == kTab) {
            form.before->setFocus();
            QTest::keyClick(form.before, Qt::Key_Tab);
            // If Tab did not land in the date field, none of the following checks would mean
            // anything.
            ASSERT_EQ(QApplication::focusWidget(), form.date);
        } else {
            form.date->setFocus();
            // Focus first: setting the cursor position must come after it, so that the click
            // position is kept.
            form.date->setCursorPosition(c.enter);
        }
        // Braced tokens such as {BS}, {TAB} and {PASTE:…} stand for keys and clipboard actions;
        // the other characters are typed one by one into the focused widget.
        test::TypeKeys(QString::fromUtf8(c.keys));
        EXPECT_EQ(form.date->text().toStdString(), c.text);
        EXPECT_EQ(form.date->Date(), c.date);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), c.focus);
        // Only Tab and Enter cases move the focus, so text typed after them lands here.
        EXPECT_EQ(form.after->text().toStdString(), c.afterText);
    }
}

// Shift+Tab goes back to before in one press, and the date typed so far is kept.
TEST_F(DateEditTest, ShiftTabLeavesBackwardsInOneStep) {
    DateForm form;
    ASSERT_TRUE(ShowActive(&form));
    form.before->setFocus();
    test::TypeKeys("{TAB}1.1.2030");
    QTest::keyClick(form.date, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), form.before);
    EXPECT_EQ(form.date->Date(), Day(2030, 1, 1));
}

// Text set by the program is normalised into the mask, "4.7.10" through the same window as typing;
// text that is no date gives the empty mask.
TEST_F(DateEditTest, ProgramTextsAreBroughtIntoTheMask) {
    struct Case {
        const char* set;
        const char* shown;
    };
    const std::vector<Case> cases = {
        {"24.12.2010", "24.12.2010"}, {"4.7.10", "04.07.2010"},     {"2010-07-04", "04.07.2010"},
        {"", "  .  .    "},           {"kein Datum", "  .  .    "},
    };
    // One field for all cases: each setText replaces the whole text.
    TzimDateEdit field;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        field.setText(QString::fromUtf8(c.set));
        EXPECT_EQ(field.text().toStdString(), c.shown);
    }
}

// The fraction 0.75 is dropped. Day 1 is 31.12.1899, so day 0 is the empty value, and negative
// days are shown as empty too.
TEST_F(DateEditTest, SetDateShowsTheDateOrNothing) {
    struct Case {
        TDateTime date;
        const char* shown;
        TDateTime read;
    };
    const std::vector<Case> cases = {
        {Day(2010, 12, 24), "24.12.2010", Day(2010, 12, 24)},
        {Day(2010, 12, 24) + 0.75, "24.12.2010", Day(2010, 12, 24)},
        {1, "31.12.1899", 1},
        {Day(9999, 12, 31), "31.12.9999", Day(9999, 12, 31)},
        {0, "  .  .    ", 0},
        {-3, "  .  .    ", 0},
    };
    TzimDateEdit field;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        field.SetDate(c.date);
        EXPECT_EQ(field.text().toStdString(), c.shown);
        EXPECT_EQ(field.Date(), c.read);
        // Empty exactly when the field reads day 0.
        EXPECT_EQ(field.IsEmpty(), c.read == 0);
    }
}

// A refused key changes nothing and raises no signal; an accepted digit or Backspace raises
// textChanged exactly once.
TEST_F(DateEditTest, ChangesAreSignalledOncePerKey) {
    DateForm form;
    ASSERT_TRUE(ShowActive(&form));
    form.date->SetDate(Day(2024, 5, 15));
    int changes = 0;
    QObject::connect(form.date, &QLineEdit::textChanged, [&] { ++changes; });
    form.date->setFocus();
    form.date->setCursorPosition(0);
    test::TypeKeys("x");
    EXPECT_EQ(changes, 0);
    test::TypeKeys("2");
    EXPECT_EQ(changes, 1);
    test::TypeKeys("{BS}");
    EXPECT_EQ(changes, 2);
}

// Red marks text that is no date only after leaving the field. "1.2." leaves the year blank; a
// field emptied by Del is allowed and stays black.
TEST_F(DateEditTest, TextThatIsNoDateShowsRedOnceLeft) {
    struct Case {
        const char* keys;
        bool redWhileTyping;  // checked before the Tab
        bool redAfterwards;
    };
    const std::vector<Case> cases = {
        {"31.02.2027", false, true},
        {"1.2.2027", false, false},
        {"{DEL}", false, false},  // empty is allowed
        {"1.2.", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        DateForm form;
        ASSERT_TRUE(ShowActive(&form));
        form.date->SetDate(Day(2024, 5, 15));
        form.before->setFocus();
        test::TypeKeys("{TAB}");
        test::TypeKeys(QString::fromUtf8(c.keys));
        const QColor red(Qt::red);
        // Only the palette's text colour is compared; red is exactly Qt::red.
        EXPECT_EQ(form.date->palette().color(QPalette::Text) == red, c.redWhileTyping);
        test::TypeKeys("{TAB}");
        EXPECT_EQ(form.date->palette().color(QPalette::Text) == red, c.redAfterwards);
    }
}

// F4 and Alt+Down both open the calendar; an empty field opens on today, 15.05.2024 through the
// command line.
TEST_F(DateEditTest, CalendarDropsDownInGermanOnTheFieldsMonthAndTakesTheChosenDay) {
    struct Case {
        const char* how;
        TDateTime loaded;
        QDate page;
    };
    const std::vector<Case> cases = {
        {"{F4}", Day(2010, 12, 24), QDate(2010, 12, 24)},
        {"{ALTDOWN}", Day(2027, 1, 20), QDate(2027, 1, 20)},
        {"{F4}", 0, QDate(2024, 5, 15)},  // an empty field opens on today
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        DateForm form;
        ASSERT_TRUE(ShowActive(&form));
        form.date->SetDate(c.loaded);
        form.date->setFocus();
        test::TypeKeys(QString::fromUtf8(c.how));
        QCalendarWidget* calendar = form.date->calendarWidget();
        ASSERT_TRUE(QTest::qWaitFor([&] { return calendar->isVisible(); }, 2000));
        EXPECT_EQ(calendar->locale().language(), QLocale::German);
        EXPECT_EQ(calendar->firstDayOfWeek(), Qt::Monday);
        EXPECT_EQ(calendar->yearShown(), c.page.year());
        EXPECT_EQ(calendar->monthShown(), c.page.month());
        EXPECT_EQ(calendar->selectedDate(), c.page);
        EXPECT_EQ(form.date->Date(), c.loaded);  // looking is not choosing

        // One day on with the arrow key, taken with Enter.
        QWidget* keys = QApplication::focusWidget();
        ASSERT_NE(keys, nullptr);
        QTest::keyClick(keys, Qt::Key_Right);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_FALSE(calendar->isVisible());
        // Right moves one day on, so Enter takes the day after the page's date and closes the
        // popup; focus returns to the field.
        EXPECT_EQ(form.date->Date(), TDateTimeOf(c.page.addDays(1)));
        EXPECT_EQ(QApplication::focusWidget(), form.date);
    }
}

TEST_F(DateEditTest, DropDownButtonOpensTheCalendar) {
    DateForm form;
    ASSERT_TRUE(ShowActive(&form));
    form.date->SetDate(Day(2010, 12, 24));
    // The calendar action is looked up by its object name, and its button must lie wholly inside
    // the field.
    ASSERT_NE(form.date->findChild<QAction*>("ax_Kalender"), nullptr);
    auto* buttonWidget = form.date->findChild<QToolButton*>();
    ASSERT_NE(buttonWidget, nullptr);
    EXPECT_TRUE(buttonWidget->isVisible());
    EXPECT_TRUE(form.date->rect().contains(
        QRect(buttonWidget->mapTo(form.date, QPoint(0, 0)), buttonWidget->size())));
    QTest::mouseClick(buttonWidget, Qt::LeftButton);
    QCalendarWidget* calendar = form.date->calendarWidget();
    ASSERT_TRUE(QTest::qWaitFor([&] { return calendar->isVisible(); }, 2000));
    EXPECT_EQ(calendar->monthShown(), 12);
    // Esc closes it and keeps the date.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !calendar->isVisible(); }, 2000));
    EXPECT_EQ(form.date->Date(), Day(2010, 12, 24));
}

// The size hint leaves, beyond the date's text, at least the field's height for the button.
TEST_F(DateEditTest, FieldIsWideEnoughForADateAndItsButton) {
    DateForm form;
    ASSERT_TRUE(ShowActive(&form));
    form.date->SetDate(Day(2028, 8, 28));
    const int textWidth = form.date->fontMetrics().horizontalAdvance(form.date->text());
    EXPECT_GE(form.date->sizeHint().width(), textWidth + form.date->sizeHint().height());
}

// The window runs from 50 years back to 49 ahead: 0 in 2051 gives a window 2001 to 2100, so 2100;
// 50 in 2000 gives 1950.
TEST(CenturyWindow, FiftyYearsBackFortyNineAhead) {
    struct Case {
        int twoDigits;
        int currentYear;
        int expected;
    };
    const std::vector<Case> cases = {
        {27, 2024, 2027}, {73, 2024, 2073}, {74, 2024, 1974}, {0, 2024, 2000},  {99, 2024, 1999},
        {49, 2000, 2049}, {50, 2000, 1950}, {0, 2050, 2000},  {99, 2050, 2099}, {0, 2051, 2100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExpandTwoDigitYear(c.twoDigits, c.currentYear), c.expected)
            << c.twoDigits << " in " << c.currentYear;
    }
    // Every two-digit year lands inside the window of every current year of the calendar.
    for (int current = 1950; current <= 2150; ++current) {
        for (int yy = 0; yy < 100; ++yy) {
            const int year = ExpandTwoDigitYear(yy, current);
            ASSERT_EQ(year % 100, yy);
            ASSERT_GE(year, current - 50);
            ASSERT_LE(year, current + 49);
        }
    }
}

// Whole-date forms accepted: dotted, with commas, ISO with or without leading zeros, two-digit
// years, surrounding blanks. Impossible dates, three-digit years, missing parts and a time after
// the date are refused.
TEST(ReadDateText, FormsOfAWholeDate) {
    struct Case {
        const char* text;
        QDate expected;  // invalid: not read
    };
    const std::vector<Case> cases = {
        {"20.01.2027", QDate(2027, 1, 20)},
        {"20.1.27", QDate(2027, 1, 20)},
        {"2027-01-20", QDate(2027, 1, 20)},
        {"20,01,2027", QDate(2027, 1, 20)},
        {" 1.2.2030 ", QDate(2030, 2, 1)},
        {"2027-1-2", QDate(2027, 1, 2)},
        {"31.02.2027", QDate()},
        {"20.01.202", QDate()},
        {"20.01", QDate()},
        {"Hallo", QDate()},
        {"", QDate()},
        {"2027-13-01", QDate()},
        {"20.01.2027 12:00", QDate()},
    };
    for (const Case& c : cases) {
        // The second argument is the current year, used for the century window of two-digit years.
        const std::optional<QDate> read = ReadDateText(QString::fromUtf8(c.text), 2024);
        EXPECT_EQ(read.has_value(), c.expected.isValid()) << c.text;
        if (read && c.expected.isValid()) {
            EXPECT_EQ(*read, c.expected) << c.text;
        }
    }
}

}  // namespace
}  // namespace zim
