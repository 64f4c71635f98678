/*
 * Tests of the calendar navigator window, driven through its real Qt widgets. Each test gets the
 * single window from NavigatorWindow() and shows it, clicks its tool buttons or types into its
 * date field. It then checks the shown date, the producer's dates and picture, the window caption
 * and how many wallpapers were installed. The fixture counts installations from the logged
 * gsettings calls, writes a small INI data file before each test and pins the system date to
 * 15.05.2024 through the command line. Creating the window renders nothing, so tests that expect a
 * rendering first call open() or exec().
 */
#include "navigator/navigator_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "controls/application.h"
#include "core/command_line.h"
#include "core/gfx/pictures.h"
#include "core/gfx/producer.h"
#include "platform/ini_file.h"
#include "support/gui_support.h"
#include "support/key_script.h"
#include "support/scoped_state.h"
#include "support/test_support.h"

namespace zim {
namespace {

namespace fs = std::filesystem;

// One application object for the whole test program, as in the real programs.
[[maybe_unused]] ::testing::Environment* const kApplication = ::testing::AddGlobalTestEnvironment(
    new test::ApplicationEnvironment<Application>(/*deleteAfterLastTest=*/true));

// The system date of every test (/Systemdatum=).
constexpr int kYear = 2024, kMonth = 5, kDay = 15;

// Built from the same constants as /Systemdatum= in SetUp, so this date and the program's "today"
// always agree.
QDate Today() {
    return QDate(kYear, kMonth, kDay);
}

// Parses German text such as "24.12.2024" with TryTextToDate. A parse failure is reported as a
// test failure naming the text, and 0 is returned, so a mistyped expectation shows up as a plain
// mismatch.
TDateTime Date(const char* text) {
    TDateTime d = 0;
    EXPECT_TRUE(TryTextToDate(text, d)) << text;
    return d;
}

// A GNOME desktop whose gsettings only logs its arguments, a small data file given with
// /INIFILE= and an output folder in the temporary home; messages are recorded.
class NavigatorTest : public test::FakeDesktopHome {
protected:
    // The order matters: the base class provides the temporary home, and the fake desktop must be
    // in place before anything calls gsettings. The output folder exists before the data file
    // names it. The command line and the presenter are bound before any window is created, so the
    // window reads this test's data file and date and reports into messages_.
    void SetUp() override {
        FakeDesktopHome::SetUp();
        fakeGnomeDesktop();

        // output_ ends in a slash, so wallpaperFile() and the Ausgabeverzeichnis entry can append
        // a file name directly.
        output_ = root() + "out/";
        fs::create_directories(output_);
        dataFile_ = documents() + "zimWandblatt/zimWandblatt.ini";
        // The default wallpaper. Tests that need other entries call writeData again before opening
        // the window, or between renderings, because each rendering reads the file afresh.
        writeData("");
        commandLine_.set({"/INIFILE=" + dataFile_, "/Systemdatum=15.05.2024"});
        presenter_ = std::make_unique<GuiMessagePresenter>(&messages_);
        boundPresenter_.set(presenter_.get());
    }

    void TearDown() override {
        // The window is freed before the base class removes the temporary home, so the next test's
        // NavigatorWindow() builds a new window bound to that test's data file.
        FreeNavigatorWindow();
        FakeDesktopHome::TearDown();
    }

    // A small wallpaper; `extra` adds lines to section "Standard" or further sections.
    void writeData(const std::string& extra, const std::string& output = "") {
        // Fixed geometry: a 320x240 picture with 30x20 day cells at offset (60, 40). `extra`
        // follows the TagHoehe line, so bare key lines land in section Standard and a line
        // starting with "[" opens a new section. An empty `output` keeps the fixture's output
        // folder, while a path such as "/proc/nope/" makes writing fail.
        writeFile(dataFile_, "[Standard]\nModus=1\nBundesland=SN\nAusgabeAls=0\nAusgabeverzeichnis=" +
                                 (output.empty() ? output_ : output) +
                                 "\nBreite=320\nHoehe=240\nXOffset=60\nYOffset=40\nTagBreite=30\n"
                                 "TagHoehe=20\n" +
                                 extra);
    }

    std::string wallpaperFile() const { return output_ + "zimWandblatt.bmp"; }

    // Every installation sets picture-uri once.
    int renders() const {
        int count = 0;
        for (const std::string& line : toolCalls()) {
            // rfind(prefix, 0) == 0 is a starts-with test. Only set calls for picture-uri are
            // counted, so any other gsettings call made during a rendering does not change the
            // count.
            if (line.rfind("gsettings|set|org.gnome.desktop.background|picture-uri|", 0) == 0) {
                ++count;
            }
        }
        return count;
    }

    // Waits for activation and then runs the queued activation work, so when open() returns the
    // opening rendering of today has happened and renders() is 1.
    Tam_Navigator* open() {
        Tam_Navigator* w = NavigatorWindow();
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        // The activation's own work follows in the event loop.
        QCoreApplication::processEvents();
        return w;
    }

    static QToolButton* button(Tam_Navigator* w, const char* name) {
        auto* b = w->findChild<QToolButton*>(QLatin1String(name));
        // EXPECT rather than ASSERT because the helper returns a value, and the missing name
        // appears in the failure message.
        EXPECT_NE(b, nullptr) << name;
        return b;
    }
    static TzimDateEdit* dateField(Tam_Navigator* w) {
        // Returns nullptr without a check; tests that go on using the field assert on it
        // themselves.
        return w->findChild<TzimDateEdit*>(QStringLiteral("ed_Datum"));
    }

    static void click(Tam_Navigator* w, const char* name) {
        // Sends a real mouse press and release through the event system, unlike the direct click()
        // used while the window is still being created.
        QTest::mouseClick(button(w, name), Qt::LeftButton);
    }

    // Puts the date into the date field and presses "Go".
    static void go(Tam_Navigator* w, const QDate& date) {
        // Only sets the field's date; the window renders nothing until Go is pressed, and not even
        // then if the date is already shown.
        dateField(w)->SetDate(TDateTimeOf(date));
        click(w, "bb_Go");
    }

    std::string dataFile_;
    std::string output_;
    // Records every message shown during the test; tests read it through shown().
    ScriptedMessageFacade messages_;

private:
    std::unique_ptr<GuiMessagePresenter> presenter_;
    // The data file, today's date and the presenter of the test, put back after it.
    test::ScopedCommandLine commandLine_;
    // Declared after presenter_, so it is destroyed first and the binding goes away before the
    // presenter it points at is deleted.
    test::ScopedMessagePresenter boundPresenter_;
};

TEST_F(NavigatorTest, WindowLooksAsDescribed) {
    Tam_Navigator* w = NavigatorWindow();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("zimKalendernavigator"));
    // The window must stay above other windows.
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(w->objectName(), QStringLiteral("am_Navigator"));

    struct Control {
        const char* name;
        const char* caption;
        const char* hint;
    };
    // Listed in on-screen order from left to right. ed_Datum has no caption, so only its position
    // is checked.
    const std::vector<Control> controls = {
        {"bb_jz", "<<<", "ein Jahr zurück"}, {"bb_mz", "<<", "einen Monat zurück"},
        {"bb_wz", "<", "eine Woche zurück"}, {"bb_Heute", "Heute", "Heute anzeigen"},
        {"ed_Datum", nullptr, nullptr},      {"bb_Go", "Go", "Datum anzeigen"},
        {"bb_wv", ">", "eine Woche vor"},    {"bb_mv", ">>", "einen Monat vor"},
        {"bb_jv", ">>>", "ein Jahr vor"},    {"bb_NextWallpaper", "B>", "nächstes Hintergrundbild"},
    };
    // Sizes and positions are only final once the window is exposed, hence show and wait before
    // any geometry check.
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    EXPECT_EQ(w->size(), QSize(358, 55));

    // Left to right, inside the window, none overlapping the next, each wide enough for its
    // whole text.
    int right = 0;
    // `right` is the first free x after the previous control. QRect::right() is the last pixel
    // inside, hence +1. For example, a button at x 0 with width 30 has right() 29, so the next
    // control must start at 30 or later.
    for (const Control& c : controls) {
        auto* widget = w->findChild<QWidget*>(QLatin1String(c.name));
        ASSERT_NE(widget, nullptr) << c.name;
        const QRect r(widget->mapTo(w, QPoint(0, 0)), widget->size());
        EXPECT_GE(r.left(), right) << c.name;
        EXPECT_TRUE(w->rect().contains(r)) << c.name;
        right = r.right() + 1;
        if (c.caption) {
            auto* b = qobject_cast<QToolButton*>(widget);
            ASSERT_NE(b, nullptr) << c.name;
            EXPECT_EQ(b->text(), QString::fromUtf8(c.caption)) << c.name;
            EXPECT_EQ(b->toolTip(), QString::fromUtf8(c.hint)) << c.name;
            EXPECT_TRUE(b->autoRaise()) << c.name;
            // The button's width must hold the rendered width of its whole caption in the button's
            // own font.
            EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text())) << c.name;
        }
    }
    TzimDateEdit* field = dateField(w);
    ASSERT_NE(field, nullptr);
    // The calendar action is a child of the date field itself.
    EXPECT_NE(field->findChild<QAction*>(QStringLiteral("ax_Kalender")), nullptr);
    EXPECT_GE(field->width(), field->sizeHint().width());
    // The drop-down calendar shows German names and starts its weeks on Monday.
    EXPECT_EQ(field->calendarWidget()->locale().language(), QLocale::German);
    EXPECT_EQ(field->calendarWidget()->firstDayOfWeek(), Qt::Monday);
}

TEST_F(NavigatorTest, OpeningRendersTodayOnceAndHeuteRendersEveryTime) {
    Tam_Navigator* w = NavigatorWindow();
    // While being created the window renders nothing, not even for a pressed button.
    button(w, "bb_wv")->click();
    // Clicking bb_wv during creation must not render or move the date; ShownDate stays 0 and no
    // file is written.
    EXPECT_EQ(renders(), 0);
    EXPECT_EQ(w->ShownDate(), 0);
    EXPECT_FALSE(fileExists(wallpaperFile()));

    // The first activation renders today once. The field shows it in dd.MM.yyyy form, and the
    // producer receives the same date.
    open();
    EXPECT_EQ(renders(), 1);
    EXPECT_TRUE(fileExists(wallpaperFile()));
    EXPECT_EQ(w->ShownDate(), EncodeDate(kYear, kMonth, kDay));
    EXPECT_EQ(dateField(w)->text(), QStringLiteral("15.05.2024"));
    EXPECT_EQ(w->Producer().ShownDate, EncodeDate(kYear, kMonth, kDay));

    // Unlike Go, Heute renders on every press, even though the date does not change: 1, then 2,
    // then 3.
    click(w, "bb_Heute");
    EXPECT_EQ(renders(), 2);
    click(w, "bb_Heute");
    EXPECT_EQ(renders(), 3);
    EXPECT_EQ(w->ShownDate(), EncodeDate(kYear, kMonth, kDay));

    // Shown again later (the editor keeps the window between uses): nothing new is rendered.
    w->hide();
    // Showing the hidden window again must not repeat the opening rendering, so the count stays at
    // 3.
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QCoreApplication::processEvents();
    EXPECT_EQ(renders(), 3);
    EXPECT_TRUE(messages_.shown().empty());
}

TEST_F(NavigatorTest, GoRendersTheDateOfTheFieldUnlessItIsShown) {
    Tam_Navigator* w = open();
    // Today is already shown after open(), so Go renders nothing and the count stays 1.
    go(w, Today());
    EXPECT_EQ(renders(), 1);

    // A new date renders once and reaches both the window and the producer; pressing Go again with
    // the same date renders nothing.
    go(w, QDate(2024, 12, 24));
    EXPECT_EQ(renders(), 2);
    EXPECT_EQ(w->ShownDate(), Date("24.12.2024"));
    EXPECT_EQ(w->Producer().ShownDate, Date("24.12.2024"));
    go(w, QDate(2024, 12, 24));
    EXPECT_EQ(renders(), 2);
}

TEST_F(NavigatorTest, GoAndEnterShowExactlyTheTypedDate) {
    // How the cursor gets into the field, which shows 15.05.2024 at the start of each case.
    enum class Into { SelectAll, DayStart, YearStart };
    // Both ways of confirming the field must behave alike, apart from where the focus ends up.
    enum class Confirm { Go, Enter };
    struct Case {
        const char* what;
        Into into;
        const char* keys;
        Confirm confirm;
        const char* shown;  // the date rendered afterwards; nullptr: nothing rendered
    };
    // Two-digit years appear as 90 giving 1990 and as 27 or 29 giving 2027 or 2029. Input that is
    // not a valid date, such as letters, an empty field or 31.02.2027, renders nothing and leaves
    // the shown date alone.
    const std::vector<Case> cases = {
        {"whole date over the selection", Into::SelectAll, "20.01.2027", Confirm::Go, "20.01.2027"},
        {"digits only", Into::SelectAll, "20012027", Confirm::Enter, "20.01.2027"},
        {"short parts and a two-digit year", Into::SelectAll, "3.10.90", Confirm::Enter, "03.10.1990"},
        {"day overwritten", Into::DayStart, "31", Confirm::Go, "31.05.2024"},
        {"day overwritten, Enter", Into::DayStart, "17", Confirm::Enter, "17.05.2024"},
        {"one-digit day", Into::DayStart, "3.", Confirm::Enter, "03.05.2024"},
        {"year overwritten", Into::YearStart, "2031", Confirm::Go, "15.05.2031"},
        {"typed over with a two-digit year", Into::DayStart, "15.05.29", Confirm::Enter, "15.05.2029"},
        {"pasted", Into::DayStart, "{PASTE:2027-01-20}", Confirm::Go, "20.01.2027"},
        {"pasted short", Into::DayStart, "{PASTE:20.1.27}", Confirm::Enter, "20.01.2027"},
        {"letters refused", Into::SelectAll, "Hallo", Confirm::Go, nullptr},
        {"emptied", Into::SelectAll, "{DEL}", Confirm::Go, nullptr},
        {"impossible date", Into::SelectAll, "31.02.2027", Confirm::Enter, nullptr},
    };
    Tam_Navigator* w = open();
    TzimDateEdit* field = dateField(w);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Resets field and window to 15.05.2024 so each case starts alike, whatever the previous
        // case left behind. The count is taken after this reset, so only the case's own rendering
        // is counted.
        go(w, Today());
        const int before = renders();
        // Key scripts go to the focused widget, so the field needs the focus first.
        field->setFocus();
        switch (c.into) {
            case Into::SelectAll:
                test::TypeKeys("{SELALL}");
                break;
            case Into::DayStart:
                field->setCursorPosition(0);
                break;
            case Into::YearStart:
                // In "15.05.2024" the day is characters 0 and 1, the month 3 and 4, and the year
                // starts at 6.
                field->setCursorPosition(6);
                break;
        }
        test::TypeKeys(QString::fromUtf8(c.keys));
        if (c.confirm == Confirm::Go) {
            click(w, "bb_Go");
        } else {
            test::TypeKeys("{ENTER}");
            // Enter shows the date and leaves the focus where it is.
            EXPECT_EQ(QApplication::focusWidget(), field);
        }
        if (c.shown) {
            EXPECT_EQ(renders(), before + 1);
            EXPECT_EQ(DateToText(w->ShownDate()), c.shown);
            EXPECT_EQ(DateToText(w->Producer().ShownDate), c.shown);
            // After a successful confirmation the field shows the normalised text; for example,
            // typing "3.10.90" leaves "03.10.1990" in the field.
            EXPECT_EQ(field->text().toStdString(), c.shown);
        } else {
            EXPECT_EQ(renders(), before);
            // A refused entry keeps the previously shown date; no message is expected for it
            // either.
            EXPECT_EQ(DateToText(w->ShownDate()), "15.05.2024");
        }
    }
    EXPECT_TRUE(messages_.shown().empty());
}

TEST_F(NavigatorTest, ForwardThenBackRendersTwiceAndReturns) {
    Tam_Navigator* w = open();
    // StartDate is the first day the producer lays out; it moves together with the shown date.
    const TDateTime start = w->ShownDate();
    const TDateTime startOfWindow = w->Producer().StartDate;
    click(w, "bb_wv");
    EXPECT_EQ(w->ShownDate(), start + 7);
    EXPECT_EQ(w->Producer().StartDate, startOfWindow + 7);
    click(w, "bb_wz");
    // Opening plus one rendering per step gives 3.
    EXPECT_EQ(renders(), 3);
    EXPECT_EQ(w->ShownDate(), start);
    EXPECT_EQ(w->Producer().StartDate, startOfWindow);
}

TEST_F(NavigatorTest, StepsMoveTheShownDate) {
    struct Step {
        QDate from;
        const char* button;
        const char* expected;
    };
    // Month steps keep the day where the target month has it and otherwise take its last day:
    // 31.01.2024 goes forward to 29.02.2024 in a leap year and 31.01.2023 to 28.02.2023. Year
    // steps from 29.02.2012 give 28.02 of 2011 and 2013. A week step from 28.12.2024 crosses into
    // 04.01.2025.
    const std::vector<Step> steps = {
        {QDate(2024, 5, 15), "bb_wv", "22.05.2024"},  {QDate(2024, 5, 15), "bb_wz", "08.05.2024"},
        {QDate(2024, 12, 28), "bb_wv", "04.01.2025"}, {QDate(2024, 1, 31), "bb_mv", "29.02.2024"},
        {QDate(2023, 1, 31), "bb_mv", "28.02.2023"},  {QDate(2024, 3, 31), "bb_mz", "29.02.2024"},
        {QDate(2024, 1, 31), "bb_mz", "31.12.2023"},  {QDate(2024, 10, 31), "bb_mv", "30.11.2024"},
        {QDate(2012, 2, 29), "bb_jz", "28.02.2011"},  {QDate(2012, 2, 29), "bb_jv", "28.02.2013"},
        {QDate(2024, 5, 15), "bb_jv", "15.05.2025"},
    };
    Tam_Navigator* w = open();
    for (const Step& s : steps) {
        // The first step starts from today, which Go does not render again, so the ASSERT only
        // checks that the window really shows `from` before the step.
        go(w, s.from);
        ASSERT_EQ(w->ShownDate(), EncodeDate(s.from.year(), s.from.month(), s.from.day()));
        const int before = renders();
        click(w, s.button);
        // Labels failures with the start date and button, such as "31.01.2024 bb_mv".
        const std::string what = s.from.toString("dd.MM.yyyy").toStdString() + " " + s.button;
        EXPECT_EQ(w->ShownDate(), Date(s.expected)) << what;
        EXPECT_EQ(DateToText(w->ShownDate()), s.expected) << what;
        EXPECT_EQ(dateField(w)->text().toStdString(), s.expected) << what;
        EXPECT_EQ(renders(), before + 1) << what;
    }
}

TEST_F(NavigatorTest, StepBeyondTheLastYearIsIgnored) {
    Tam_Navigator* w = open();
    // 9999 is taken here as the last year a date can have; a year step past it is dropped without
    // rendering or changing the field.
    go(w, QDate(9999, 5, 15));
    const int before = renders();
    click(w, "bb_jv");
    EXPECT_EQ(DateToText(w->ShownDate()), "15.05.9999");
    EXPECT_EQ(dateField(w)->text(), QStringLiteral("15.05.9999"));
    EXPECT_EQ(renders(), before);
}

TEST_F(NavigatorTest, NextPictureGoesRoundTheList) {
    // Three pictures of distinct colours; the list is sorted by name.
    const std::string pictures = root() + "Hintergruende/";
    // Each picture is filled with one colour, so one pixel of the wallpaper tells which picture
    // was used. The file names sort as a, b, c.
    const std::vector<std::pair<std::string, QRgb>> colours = {
        {"a.bmp", qRgb(200, 0, 0)}, {"b.bmp", qRgb(0, 200, 0)}, {"c.bmp", qRgb(0, 0, 200)}};
    fs::create_directories(pictures);
    for (const auto& [name, colour] : colours) {
        QImage image(20, 20, QImage::Format_RGB32);
        image.fill(colour);
        WriteBmp(image, pictures + name);
    }
    // GrafikV names the picture folder; it is added to section Standard.
    writeData("GrafikV=" + pictures + "\n");

    auto cornerOfWallpaper = [this] {
        QImage written;
        LoadBmp(written, wallpaperFile());
        // pixel() returns ARGB, so the alpha byte is masked off before comparing with the fill
        // colour. Point (2, 2) is taken as a pixel that shows the background picture.
        return written.pixel(2, 2) & 0xFFFFFF;
    };
    Tam_Navigator* w = open();
    const TDateTime shown = w->ShownDate();
    // The opening shows the picture of the date.
    const size_t ofDate = static_cast<size_t>(WholeDay(shown) % 3);
    EXPECT_EQ(w->Producer().BackgroundPicture, pictures + colours[ofDate].first);
    EXPECT_EQ(cornerOfWallpaper(), colours[ofDate].second & 0xFFFFFF);

    // Three presses walk the list in name order and wrap round to the first.
    for (size_t expected : {1u, 2u, 0u}) {
        click(w, "bb_NextWallpaper");
        EXPECT_EQ(w->Producer().BackgroundPicture, pictures + colours[expected].first);
        EXPECT_EQ(cornerOfWallpaper(), colours[expected].second & 0xFFFFFF) << colours[expected].first;
    }
    // Opening plus three presses gives 4 renderings; changing the picture never moves the shown
    // date.
    EXPECT_EQ(renders(), 4);
    EXPECT_EQ(w->ShownDate(), shown);
    EXPECT_EQ(w->Producer().ShownDate, shown);
}

TEST_F(NavigatorTest, NextPictureWithoutPicturesDoesNothing) {
    Tam_Navigator* w = open();
    click(w, "bb_NextWallpaper");
    // Without a picture folder the press renders nothing, shows no message and leaves no override
    // cursor behind.
    EXPECT_EQ(renders(), 1);
    EXPECT_TRUE(messages_.shown().empty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(NavigatorTest, ClickIntoTheDateFieldPutsTheDayCountIntoTheCaption) {
    // The caption counts days from the field's date to today. A date 2 days back gives "2Tage bis
    // heute", and 3 days ahead gives "-3Tage bis heute".
    const std::vector<std::pair<int, QString>> cases = {{-2, "2Tage bis heute"},
                                                        {0, "0Tage bis heute"},
                                                        {3, "-3Tage bis heute"},
                                                        {-366, "366Tage bis heute"}};
    Tam_Navigator* w = open();
    TzimDateEdit* text = dateField(w);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("zimKalendernavigator"));
    for (const auto& [offset, caption] : cases) {
        text->SetDate(TDateTimeOf(Today().addDays(offset)));
        // Clicking into the field only changes the caption; it never renders, so the count stays
        // at the opening's 1.
        QTest::mouseClick(text, Qt::LeftButton);
        EXPECT_EQ(w->windowTitle(), caption) << offset;
    }
    EXPECT_EQ(renders(), 1);
}

TEST_F(NavigatorTest, FailedRenderingIsReportedAndRestoresTheCursor) {
    // An output folder under /proc cannot be created, so every rendering fails before installing
    // anything.
    writeData("", "/proc/nope/");
    Tam_Navigator* w = open();
    // The opening already fails: reported, the date counts as shown, the cursor is back.
    ASSERT_EQ(messages_.shown().size(), 1u);
    EXPECT_EQ(messages_.shown()[0].kind, MessageKind::Error);
    EXPECT_FALSE(messages_.shown()[0].text.isEmpty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(w->ShownDate(), EncodeDate(kYear, kMonth, kDay));

    // Each failed step reports its own error, yet the date still moves by 7 days and gsettings is
    // never called.
    click(w, "bb_wv");
    ASSERT_EQ(messages_.shown().size(), 2u);
    EXPECT_EQ(messages_.shown()[1].kind, MessageKind::Error);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(w->ShownDate(), EncodeDate(kYear, kMonth, kDay) + 7);
    EXPECT_EQ(renders(), 0);

    // Once the folder can be written again the next step renders.
    writeData("");
    // After the data file points at the fixture's output folder again, the next step renders
    // without a new message, so the data file was read again.
    click(w, "bb_wv");
    EXPECT_EQ(messages_.shown().size(), 2u);
    EXPECT_EQ(renders(), 1);
}

TEST_F(NavigatorTest, EveryRenderingReadsTheDataFileAfresh) {
    writeData("[Termine]\n0000=16.05.2024;Alt;clLime;\n");
    Tam_Navigator* w = open();
    // EntriesFile() holds the data file as read by the last rendering; rewriting the file and
    // pressing Heute must show the new entry.
    EXPECT_EQ(w->EntriesFile().readString("Termine", "0000", ""), "16.05.2024;Alt;clLime;");
    writeData("[Termine]\n0000=16.05.2024;Neu;clLime;\n");
    click(w, "bb_Heute");
    EXPECT_EQ(w->EntriesFile().readString("Termine", "0000", ""), "16.05.2024;Neu;clLime;");
}

TEST_F(NavigatorTest, ModalRunEndsWhenTheWindowIsClosed) {
    Tam_Navigator* w = NavigatorWindow();
    QTimer closer;
    int waited = 0;
    // The timer closes the window once the opening rendering has set a date. After 250 ticks of 20
    // ms, about 5 seconds, it closes the window anyway, so a missing rendering fails the checks
    // instead of blocking exec() forever.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (w->ShownDate() != 0 || ++waited > 250) {
            w->close();
        }
    });
    closer.start(20);
    // exec() runs the window modally and returns only after close(); the opening rendering still
    // happens exactly once.
    w->exec();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(renders(), 1);
    EXPECT_EQ(w->ShownDate(), EncodeDate(kYear, kMonth, kDay));
}

TEST_F(NavigatorTest, OneWindowPerProgram) {
    // QPointer becomes null when the window is deleted, so deleting through it leaves no dangling
    // reference in the test.
    QPointer<Tam_Navigator> first = NavigatorWindow();
    EXPECT_EQ(NavigatorWindow(), first.data());
    // A new window could get the old one's address, so the property, not the pointer, shows that
    // the second window is a fresh object.
    first->setProperty("marker", 1);
    delete first.data();
    // The reference went with the window: the next use creates a new one.
    Tam_Navigator* second = NavigatorWindow();
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->property("marker").isValid());
    EXPECT_EQ(NavigatorWindow(), second);
}

}  // namespace
}  // namespace zim
