// Printing the calendar on a real CUPS queue: the private scheduler of
// scripts/cups-test-queue.sh (started by ctest around these tests, its folder in ZIM_CUPS_DIR)
// has the queue "PDF", whose cups-pdf backend writes every job as a PDF file. The pages are
// read back with pdftotext and pdftoppm.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QTransform>
#include <QtTest/QTest>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/dates.h"
#include "editor/calendar_print.h"
#include "editor/editor_test_support.h"
#include "editor/page_renderer.h"
#include "support/gui_support.h"

namespace zim::test {
namespace {

namespace fs = std::filesystem;

// The scheduler's folder, and CUPS pointed at it before anything asks CUPS.
const std::string kCupsDir = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const char* dir = std::getenv("ZIM_CUPS_DIR");
    if (dir && *dir)
        setenv("CUPS_SERVER", (std::string(dir) + "/cups.sock").c_str(), 1);
    return std::string(dir ? dir : "");
}();

QString RunTool(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>")
            .arg(program, QString::fromUtf8(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput());
}

std::vector<std::string> PdfsIn(const std::string& folder) {
    std::vector<std::string> files;
    if (!fs::is_directory(folder))
        return files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".pdf")
            files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

int CompletedJobs() {
    const QString out = RunTool("lpstat", {"-W", "completed", "-o", "PDF"});
    return static_cast<int>(out.split('\n', Qt::SkipEmptyParts).size());
}

class PrintQueueTest : public EditorTest {
protected:
    void SetUp() override {
        if (kCupsDir.empty())
            GTEST_SKIP()
                << "ZIM_CUPS_DIR is not set: run these tests with ctest, which starts the print queue";
        const std::string unavailable = kCupsDir + "/unavailable";
        if (fs::exists(unavailable)) {
            const std::string reason = TempHome::readFile(unavailable);
            // CI installs CUPS and runs as root: there the queue must be there.
            if (std::getenv("CI"))
                FAIL() << "the print queue could not be started: " << reason;
            GTEST_SKIP() << "the print queue could not be started: " << reason;
        }
        EditorTest::SetUp();
        setUp_ = true;
        SetCommandLine({"/INIFILE=" + dataFile(), "/Systemdatum=31.12.2008"});
        ASSERT_TRUE(QPrinterInfo::availablePrinterNames().contains("PDF"))
            << QPrinterInfo::availablePrinterNames().join(",").toStdString();
        firstPdfs_ = PdfsIn(out());
        firstJobs_ = CompletedJobs();
    }

    void TearDown() override {
        if (setUp_)
            EditorTest::TearDown();
    }

    std::string out() const { return kCupsDir + "/out"; }

    // Waits until the queue has finished `count` more jobs and returns their PDF files.
    std::vector<std::string> waitForJobs(int count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        std::vector<std::string> fresh;
        while (std::chrono::steady_clock::now() < deadline) {
            fresh.clear();
            for (const std::string& pdf : PdfsIn(out())) {
                if (std::find(firstPdfs_.begin(), firstPdfs_.end(), pdf) == firstPdfs_.end())
                    fresh.push_back(pdf);
            }
            const bool idle = RunTool("lpstat", {"-W", "not-completed", "-o", "PDF"}).trimmed().isEmpty();
            if (idle && CompletedJobs() - firstJobs_ >= count && static_cast<int>(fresh.size()) >= count)
                break;
            QThread::msleep(200);
        }
        return fresh;
    }

    Tam_DruckKalender& shownDialog() {
        if (!window_)
            open();
        Tam_DruckKalender& d = *window_->DruckKalender();
        d.show();
        d.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
        return d;
    }

    std::vector<QString> errors() const {
        std::vector<QString> texts;
        for (const auto& m : messages_.shown())
            texts.push_back(m.text);
        return texts;
    }

    bool setUp_ = false;
    std::vector<std::string> firstPdfs_;
    int firstJobs_ = 0;
};

// The geometry the dialog prints with: A4 landscape, its margins, the report font.
TCalendarGeometry PrintedGeometry(const Tak_DruckTXT& d) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    TPainterPageRenderer r(printer);
    r.SetLandscape(true);
    r.SetMargins(d.ed_rl->value(), d.ed_rr->value(), d.ed_ro->value(), d.ed_ru->value());
    return CalendarGeometry(r);
}

TDateTime D(const char* text) {
    return DateFromText(text, 0);
}

struct PageCase {
    const char* from;    // "4 Wochen ab"
    const char* monday;  // the first printed day
    bool withColors;
    const char* firstWeek;
    const char* name;
};

void PrintTo(const PageCase& c, std::ostream* os) {
    *os << c.name;
}

class PrintedPageTest : public PrintQueueTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(PrintedPageTest, PageThroughTheQueue) {
    const PageCase& c = GetParam();
    const TDateTime monday = D(c.monday);
    // Colours that pdftoppm's pixels tell apart; one cell with more entries than lines.
    const std::string standard =
        "FarbeNormal=$00E0E0E0\nFarbeSA=$0000FFFF\nFarbeSO=$00FFC080\nFarbeFT=$008080FF\nFarbeTransparent="
        "clWhite\n"
        "TerminAusrichtung=1\nBundesland=SN\n";
    writeData("", standard);
    Tam_DruckKalender& d = shownDialog();
    const TCalendarGeometry g = PrintedGeometry(d);
    ASSERT_GE(g.N, 2);
    const TDateTime entryDay = monday + 4;     // Friday of the first week
    const TDateTime overfullDay = monday + 8;  // Tuesday of the second week
    std::string entries = "[Termine]\nz=" + DateToText(entryDay) + ";Zahnarzt;clLime;\n";
    for (int i = 1; i <= g.N + 2; ++i)
        entries += "v" + std::to_string(i) + "=" + DateToText(overfullDay) + ";Eintrag " + std::to_string(i) +
                   ";clRed;\n";
    writeData(entries, standard);

    d.ed_Wochen->SetDate(D(c.from));
    d.cx_hgColor->setChecked(c.withColors);
    QTest::keyClick(&d, Qt::Key_F5, Qt::ShiftModifier);
    EXPECT_TRUE(errors().empty()) << errors().front().toStdString();
    EXPECT_FALSE(d.isVisible());

    const std::vector<std::string> pdfs = waitForJobs(1);
    ASSERT_EQ(pdfs.size(), 1u);
    const QString pdf = QString::fromStdString(pdfs[0]);

    // The text: weekday names, 28 dates from the Monday on, week labels, holiday and entries.
    const QString text = RunTool("pdftotext", {"-layout", pdf, "-"});
    for (const char* name : {"Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag", "Sonntag"})
        EXPECT_TRUE(text.contains(name)) << name << "\n" << text.toStdString();
    for (int i = 0; i < 28; ++i) {
        const QString date = QString::fromStdString(DateToText(monday + i));
        EXPECT_TRUE(text.contains(date)) << date.toStdString();
    }
    EXPECT_FALSE(text.contains(QString::fromStdString(DateToText(monday - 1))));
    EXPECT_FALSE(text.contains(QString::fromStdString(DateToText(monday + 28))));
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.firstWeek))) << text.toStdString();
    EXPECT_TRUE(text.contains("Zahnarzt"));
    EXPECT_TRUE(text.contains("Eintrag " + QString::number(g.N)));
    EXPECT_FALSE(text.contains("Eintrag " + QString::number(g.N + 1)));
    const bool newYear = monday <= D("01.01.2009") && D("01.01.2009") < monday + 28;
    EXPECT_EQ(text.contains("Neujahr"), newYear);

    // The pixels, at 72 dots per inch: cell fills and the entry band, sampled where no text is.
    const QString prefix = QString::fromStdString(root() + "page");
    RunTool("pdftoppm", {"-r", "72", "-png", "-singlefile", pdf, prefix});
    QImage page(prefix + ".png");
    ASSERT_FALSE(page.isNull());
    // The queue's paper is A4 upright: the landscape page comes turned a quarter to the left.
    if (page.height() > page.width())
        page = page.transformed(QTransform().rotate(90));
    // The weekday header runs along the top edge.
    ASSERT_GT(page.width(), page.height());
    const double px = page.width() / g.W;
    const auto at = [&](double xmm, double ymm) { return page.pixel(int(xmm * px), int(ymm * px)); };
    const auto cellPoint = [&](int row, int col) {
        return at(g.ML + g.H + col * g.C + 2.5, g.MT + g.H + 1 + row * g.R + g.R - 2);
    };
    const QRgb white = qRgb(255, 255, 255);
    const QRgb normal = qRgb(0xE0, 0xE0, 0xE0);
    const QRgb saturday = qRgb(0xFF, 0xFF, 0x00);
    const QRgb sunday = qRgb(0x80, 0xC0, 0xFF);
    const QRgb holiday = qRgb(0xFF, 0x80, 0x80);
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 7; ++col) {
            const TDateTime day = monday + 7 * row + col;
            QRgb expected = white;
            if (c.withColors) {
                expected = col == 5 ? saturday : col == 6 ? sunday : normal;
                if (day == D("01.01.2009"))
                    expected = holiday;
            }
            EXPECT_TRUE(Near(cellPoint(row, col), expected, 12)) << DateToText(day);
        }
    }
    // The band of "Zahnarzt", on the first line below the date, left of the centred text.
    const double bandBaseline = g.MT + g.H + 1 + 1 + 2 * g.L;
    const QRgb band = at(g.ML + g.H + 4 * g.C + 2, bandBaseline - g.L / 2 + 1);
    EXPECT_TRUE(Near(band, c.withColors ? qRgb(0, 255, 0) : white, 12));
    // The frames are black.
    const QRgb frame = at(g.ML + g.H + 0.5, g.MT + g.H + 1 + g.R / 2);
    EXPECT_LT(qGray(frame), 128);
}

INSTANTIATE_TEST_SUITE_P(
    StartDays, PrintedPageTest,
    ::testing::Values(PageCase{"31.12.2008", "29.12.2008", true, "1. KW", "WednesdayWithColours"},
                      PageCase{"11.01.2009", "05.01.2009", false, "2. KW", "SundayWithoutColours"}),
    [](const ::testing::TestParamInfo<PageCase>& testInfo) { return std::string(testInfo.param.name); });

TEST_F(PrintQueueTest, ThreeCopiesAreThreeJobs) {
    writeData("");
    Tam_DruckKalender& d = shownDialog();
    d.ed_DruckerAnz->setValue(3);
    std::vector<std::pair<bool, int>> copiesBar;  // visible, value: at each page
    d.SetPrintHandler([&](TPageRenderer& r) {
        copiesBar.emplace_back(d.tacho_Kopien->isVisibleTo(&d), d.tacho_Kopien->value());
        d.PrintPage(r);
    });
    QTest::keyClick(&d, Qt::Key_F5, Qt::ShiftModifier);
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(copiesBar, (std::vector<std::pair<bool, int>>{{true, 1}, {true, 2}, {true, 3}}));
    EXPECT_EQ(d.tacho_Kopien->maximum(), 3);
    EXPECT_TRUE(d.tacho_Kopien->isHidden());
    EXPECT_EQ(waitForJobs(3).size(), 3u);
    EXPECT_EQ(CompletedJobs() - firstJobs_, 3);

    // One copy: one job, the copies bar stays hidden.
    firstPdfs_ = PdfsIn(out());
    firstJobs_ = CompletedJobs();
    copiesBar.clear();
    d.ed_DruckerAnz->setValue(1);
    shownDialog();
    QTest::keyClick(&d, Qt::Key_F5, Qt::ShiftModifier);
    EXPECT_EQ(copiesBar, (std::vector<std::pair<bool, int>>{{false, 1}}));
    EXPECT_EQ(waitForJobs(1).size(), 1u);
    EXPECT_EQ(CompletedJobs() - firstJobs_, 1);
}

// Esc during a run of 30 copies stops it after the copy being printed: the dialog keeps taking
// keys while it prints, shows the progress and disabled buttons, and stays open afterwards.
TEST_F(PrintQueueTest, EscStopsARunOfThirtyCopiesBetweenCopies) {
    writeData("");
    Tam_DruckKalender& d = shownDialog();
    d.ed_DruckerAnz->setValue(30);
    bool disabledWhilePrinting = true;
    int copiesWhenPressed = 0;
    QTimer escape;
    QObject::connect(&escape, &QTimer::timeout, &d, [&] {
        if (d.tacho_Kopien->value() < 3)
            return;
        escape.stop();
        copiesWhenPressed = d.tacho_Kopien->value();
        disabledWhilePrinting = !d.ax_Druck->isEnabled() && !d.findChild<QWidget*>("bb_Druck")->isEnabled();
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    escape.start(1);
    QTest::keyClick(&d, Qt::Key_F5, Qt::ShiftModifier);
    escape.stop();
    EXPECT_TRUE(errors().empty());
    EXPECT_GE(copiesWhenPressed, 3);
    EXPECT_TRUE(disabledWhilePrinting);
    EXPECT_TRUE(d.isVisible()) << "a stopped run leaves the dialog open";
    EXPECT_TRUE(d.ax_Druck->isEnabled());
    EXPECT_TRUE(d.tacho_Kopien->isHidden());
    // The copy printed when Esc came is finished; none after it starts.
    const int printed = static_cast<int>(waitForJobs(copiesWhenPressed).size());
    EXPECT_GE(printed, copiesWhenPressed);
    EXPECT_LE(printed, copiesWhenPressed + 1);
    EXPECT_LT(CompletedJobs() - firstJobs_, 30);

    // Esc without a run closes the dialog.
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
}

// A queue that refuses jobs (cupsreject) is told in a message box, and the dialog stays open;
// accepted again, the same print goes through.
TEST_F(PrintQueueTest, AQueueThatRefusesJobsIsReported) {
    writeData("");
    ASSERT_FALSE(RunTool("/usr/sbin/cupsreject", {"-r", "Wartung", "PDF"}).startsWith("<"));
    struct Accept {
        ~Accept() { RunTool("/usr/sbin/cupsaccept", {"PDF"}); }
    } acceptAgain;
    Tam_DruckKalender& d = shownDialog();
    const int position = static_cast<int>(QPrinterInfo::availablePrinterNames().indexOf("PDF"));
    d.cb_Drucker->SetKey(QString::number(position));
    QTest::keyClick(&d, Qt::Key_F5, Qt::ShiftModifier);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_TRUE(errors()[0].contains("„PDF“ nimmt zurzeit keine Druckaufträge an"))
        << errors()[0].toStdString();
    EXPECT_EQ(messages_.shown()[0].kind, MessageKind::Error);
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(d.ax_Druck->isEnabled());
    QThread::msleep(500);
    EXPECT_EQ(CompletedJobs(), firstJobs_);

    RunTool("/usr/sbin/cupsaccept", {"PDF"});
    messages_.clear();
    QTest::keyClick(&d, Qt::Key_F5, Qt::ShiftModifier);
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(waitForJobs(1).size(), 1u);
}

TEST_F(PrintQueueTest, PrinterAndMarginsAreRememberedAndAVanishedPrinterIsTheDefault) {
    writeData("");
    {
        Tam_DruckKalender& d = shownDialog();
        const int position = static_cast<int>(QPrinterInfo::availablePrinterNames().indexOf("PDF"));
        d.cb_Drucker->SetKey(QString::number(position));
        EXPECT_EQ(d.cb_Drucker->currentText(), QString::number(position) + " - PDF");
        d.ed_rl->setValue(25);
        d.ed_ru->setValue(10);
        d.hide();
    }
    window_.reset();  // the editor ends
    {
        Tam_DruckKalender& d = shownDialog();
        EXPECT_TRUE(d.cb_Drucker->currentText().endsWith(" - PDF"));
        EXPECT_EQ(d.ed_rl->value(), 25);
        EXPECT_EQ(d.ed_ru->value(), 10);
        d.hide();
    }
    window_.reset();

    // A printer position beyond the printers of the system prints on the default printer.
    {
        IniFile settings(ProgramSettingsFileName());
        settings.writeString("Tam_DruckKalender", "cb_Drucker", "7");
        settings.save();
    }
    SetProgramSettingsFileName("");  // read the file afresh
    Tam_DruckKalender& d = shownDialog();
    // The field tells what the vanished printer now means.
    EXPECT_EQ(d.cb_Drucker->currentText(), "[nicht zugeordnet]");
    EXPECT_EQ(d.cb_Drucker->Key(), "");
    // The dialog opens with the keys in its first field.
    EXPECT_EQ(QApplication::focusWidget(), d.ed_Wochen);
    QTest::keyClick(&d, Qt::Key_F5, Qt::ShiftModifier);
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(waitForJobs(1).size(), 1u);
}

}  // namespace
}  // namespace zim::test
