// The calendar print dialog without any printer of the system (CUPS is pointed at a socket
// that does not exist): opening from "Druck", its pages and keys, the message of a print,
// the preview and the PDF file, remembered settings and recovery from a failing print.

#include <gtest/gtest.h>

#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest/QTest>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "core/data_folder.h"
#include "core/dates.h"
#include "editor/calendar_print.h"
#include "editor/editor_test_support.h"
#include "editor/hourglass.h"

// gtest uses this overload to show QString values in failed checks as quoted UTF-8 text instead of
// raw bytes.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace zim::test {
namespace {

namespace fs = std::filesystem;

// Before anything asks CUPS: a server that is not there, so the system's printers (if any)
// stay out of these tests.
const bool kNoCups = [] {
    // The last argument, 1, replaces any CUPS_SERVER already set. This runs while the
    // namespace-scope constant is initialised, so it comes before any test asks for printers.
    setenv("CUPS_SERVER", "/nonexistent/zimWandblatt-test/cups.sock", 1);
    return true;
}();

// Runs `check` with the modal window that `open` shows, once it is shown and active. The
// check is posted again while the window is not there yet: a window may run pending events
// (the hourglass does) before it is shown.
void WithModal(const std::function<void(QWidget*)>& check, const std::function<void()>& open) {
    bool ran = false;
    int tries = 0;
    // poll posts itself again 1 ms later until a visible modal widget is also the active window.
    // After 1000 tries it goes on anyway, so the ASSERT or the check fails instead of waiting
    // forever.
    std::function<void()> poll = [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if ((!modal || !modal->isVisible() || QApplication::activeWindow() != modal) && ++tries < 1000) {
            QTimer::singleShot(1, poll);
            return;
        }
        ran = true;
        // ASSERT_NE inside the lambda only returns from the lambda; ran is already true, so the
        // failure shows up here.
        ASSERT_NE(modal, nullptr);
        check(modal);
    };
    QTimer::singleShot(0, poll);
    // open() blocks in the modal loop, and the posted timers fire inside that loop. check
    // therefore runs while open() is still running, and it must close the modal window, or open()
    // never returns.
    open();
    EXPECT_TRUE(ran);
}

QString RunTool(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    // The tool gets up to 60 s. On a timeout or a nonzero exit code, a marker with its stderr is
    // returned instead of the output, so callers' contains checks fail and print why.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>")
            .arg(program, QString::fromUtf8(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput());
}

class PrintDialogTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        // Reading kNoCups makes sure its initialiser, and with it the CUPS redirection, belongs to
        // this test binary.
        ASSERT_TRUE(kNoCups);
        // The fixed system date 31.12.2008 is what later tests expect as the start date and as the
        // week of 29.12.2008.
        SetCommandLine({"/INIFILE=" + dataFile(), "/Systemdatum=31.12.2008"});
        writeData(
            "[Termine]\na=02.01.2009;Zahnarzt;clFuchsia;\n"
            "b=03.01.2009;Elternabend der Grundschule am Sonnenhof mit Basar;clYellow;\n",
            "Bundesland=SN\n");
        // TMPDIR points at an empty folder, so tests can check that the preview and a failing
        // print leave no temporary files.
        environment_.set("TMPDIR", root() + "tmp");
        fs::create_directories(root() + "tmp");
    }

    Tam_DruckKalender& dialog() {
        // The editor window is opened on first use. After window_.reset() the next call opens a
        // new one, which counts as a restart.
        if (!window_)
            open();
        return *window_->DruckKalender();
    }

    // Shows the dialog without its modal loop and waits until it takes keys.
    Tam_DruckKalender& shown() {
        Tam_DruckKalender& d = dialog();
        // show() is used instead of the dialog's modal loop, so key clicks can be sent from the
        // test without blocking.
        d.show();
        d.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
        return d;
    }

    static QString currentTab(const Tak_DruckTXT& d) { return d.pc->tabText(d.pc->currentIndex()); }

    std::vector<QString> errors() const {
        std::vector<QString> texts;
        for (const auto& m : messages_.shown()) {
            // Only error messages count; other message kinds are ignored.
            if (m.kind == MessageKind::Error)
                texts.push_back(m.text);
        }
        return texts;
    }

    void expectReadyAgain(const Tak_DruckTXT& d) {
        // Every print path must leave all four actions enabled, no hourglass nested and no
        // override cursor. A path that fails to undo its busy state would break this.
        for (QAction* a : {d.ax_Druck, d.ax_Fax, d.ax_Vorschau, d.ax_PDF})
            EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
        EXPECT_EQ(THourglass::Depth(), 0);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
};

TEST_F(PrintDialogTest, DruckOpensTheDialogAndF11F12MoveBetweenThePages) {
    Tam_Main& w = open();
    // No printer names confirms that the CUPS redirection works.
    ASSERT_TRUE(QPrinterInfo::availablePrinterNames().isEmpty());
    Tam_DruckKalender* seen = nullptr;
    std::vector<QString> tabs;
    WithModal(
        [&](QWidget* modal) {
            seen = qobject_cast<Tam_DruckKalender*>(modal);
            ASSERT_NE(seen, nullptr);
            Tam_DruckKalender& d = *seen;
            EXPECT_EQ(d.windowTitle(), "Drucken");
            // The keys start in the first field of the first page.
            EXPECT_EQ(QApplication::focusWidget(), d.ed_Wochen);
            EXPECT_EQ(d.pc->count(), 3);
            EXPECT_EQ(d.pc->tabText(0), "Kalender");
            EXPECT_EQ(d.pc->tabText(1), "Seite einrichten");
            EXPECT_EQ(d.pc->tabText(2), "Drucker");
            EXPECT_EQ(d.ed_Wochen->text(), "31.12.2008");
            EXPECT_TRUE(d.cx_hgColor->isChecked());
            EXPECT_EQ(d.cx_hgColor->text(), "mit Hintergrundfarbe drucken");
            for (QSpinBox* margin : {d.ed_rl, d.ed_rr, d.ed_ro, d.ed_ru})
                EXPECT_EQ(margin->value(), 20);
            EXPECT_EQ(d.ed_DruckerAnz->value(), 1);
            EXPECT_EQ(d.ed_FaxAnz->value(), 1);
            EXPECT_TRUE(d.cx_Einzeljobs->isChecked());
            EXPECT_EQ(d.cb_Drucker->count(), 1);
            EXPECT_EQ(d.cb_Drucker->itemText(0), "[nicht zugeordnet]");
            EXPECT_EQ(d.cb_Fax->itemText(0), "[nicht zugeordnet]");
            EXPECT_TRUE(d.tacho_Kopien->isHidden());
            EXPECT_EQ(d.tacho->value(), 0);

            // The first page is recorded before any key. F12 moves forward and F11 back, both
            // wrapping around: Kalender → Seite einrichten → Drucker → Kalender, then F11 goes
            // back via Drucker and Seite einrichten to Kalender.
            tabs.push_back(currentTab(d));
            for (Qt::Key key :
                 {Qt::Key_F12, Qt::Key_F12, Qt::Key_F12, Qt::Key_F11, Qt::Key_F11, Qt::Key_F11}) {
                QTest::keyClick(&d, key);
                tabs.push_back(currentTab(d));
            }
            // A hidden page is skipped both ways.
            d.pc->setTabVisible(1, false);
            for (Qt::Key key : {Qt::Key_F12, Qt::Key_F12, Qt::Key_F11}) {
                QTest::keyClick(&d, key);
                tabs.push_back(currentTab(d));
            }
            d.pc->setTabVisible(1, true);
            QTest::keyClick(&d, Qt::Key_Escape);
        },
        [&] { w.ax_Druck->trigger(); });
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(tabs, (std::vector<QString>{"Kalender", "Seite einrichten", "Drucker", "Kalender", "Drucker",
                                          "Seite einrichten", "Kalender", "Drucker", "Kalender", "Drucker"}));
    EXPECT_FALSE(seen->isVisible());
    // Escape closes the dialog as rejected.
    EXPECT_EQ(seen->result(), QDialog::Rejected);
    // One instance, kept.
    EXPECT_EQ(w.DruckKalender(), seen);
    EXPECT_TRUE(errors().empty());
}

TEST_F(PrintDialogTest, PrintAndFaxWithoutAnyPrinterSaySo) {
    Tam_DruckKalender& d = shown();
    // Both shortcuts must give the same error and leave the dialog open and ready again.
    for (auto keys : {QKeyCombination(Qt::SHIFT, Qt::Key_F5), QKeyCombination(Qt::SHIFT, Qt::Key_F6)}) {
        messages_.clear();
        QTest::keyClick(&d, keys.key(), keys.keyboardModifiers());
        EXPECT_EQ(errors(), (std::vector<QString>{"Es ist kein Drucker eingerichtet."}));
        expectReadyAgain(d);
        EXPECT_TRUE(d.tacho_Kopien->isHidden());
    }
    EXPECT_TRUE(d.isVisible());
}

TEST_F(PrintDialogTest, PreviewWithoutAnyPrinterShowsTheLandscapePageAndLeavesNoFile) {
    Tam_DruckKalender& d = shown();
    int pages = -1;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    int dark = 0;
    WithModal(
        [&](QWidget* modal) {
            auto* preview = qobject_cast<QPrintPreviewDialog*>(modal);
            ASSERT_NE(preview, nullptr);
            EXPECT_EQ(preview->windowTitle(), "Vorschau");
            auto* widget = preview->findChild<QPrintPreviewWidget*>();
            ASSERT_NE(widget, nullptr);
            pages = widget->pageCount();
            orientation = widget->orientation();
            const QImage shot = widget->grab().toImage();
            // Every second pixel in both directions is sampled, and pixels with a grey value below
            // 60 are counted as drawn.
            for (int y = 0; y < shot.height(); y += 2) {
                for (int x = 0; x < shot.width(); x += 2) {
                    if (qGray(shot.pixel(x, y)) < 60)
                        ++dark;
                }
            }
            preview->reject();
        },
        [&] { QTest::keyClick(&d, Qt::Key_F5); });
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(orientation, QPageLayout::Landscape);
    EXPECT_GT(dark, 0);  // the page is drawn, not blank
    EXPECT_TRUE(errors().empty());
    // The dialog itself is hidden once the preview has been opened from it.
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(FilesIn(root() + "tmp").empty());
    expectReadyAgain(d);
}

TEST_F(PrintDialogTest, PdfWithoutAnyPrinter) {
    Tam_DruckKalender& d = shown();
    ScriptedSaveFileDialog files;
    d.SetSaveFileDialog(&files);

    // Cancelling the file dialog writes nothing and keeps the dialog open.
    files.SetAnswer(std::nullopt);
    QTest::keyClick(&d, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(files.calls, 1);
    // The proposed name uses the documents folder and the Monday of the week of the system date:
    // 31.12.2008 falls in the week of 29.12.2008.
    EXPECT_EQ(files.lastProposed, QString::fromStdString(documents()) + "Kalender-29.12.2008.pdf");
    EXPECT_TRUE(d.isVisible());

    // A name with a line break is refused: nothing is written and the dialog stays open.
    files.SetAnswer(QString::fromStdString(root()) + "Kalender\n[Standard]\nx=1.pdf");
    QTest::keyClick(&d, Qt::Key_S, Qt::ControlModifier);
    // The name must be refused before any file is written, so no file starting with "Kalender" may
    // appear in root().
    EXPECT_EQ(errors(), std::vector<QString>{QString::fromUtf8(kLineBreakInFileName)});
    for (const std::string& name : FilesIn(root()))
        EXPECT_FALSE(name.starts_with("Kalender")) << name;
    EXPECT_TRUE(d.isVisible());
    messages_.clear();

    // A name without extension gets ".pdf".
    files.SetAnswer(QString::fromStdString(root() + "kalender"));
    QTest::keyClick(&d, Qt::Key_S, Qt::ControlModifier);
    const std::string pdf = root() + "kalender.pdf";
    ASSERT_TRUE(fileExists(pdf));
    // A successful PDF closes the dialog, unlike cancelling or a refused name.
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(errors().empty());
    expectReadyAgain(d);

    const QString text = RunTool("pdftotext", {"-layout", QString::fromStdString(pdf), "-"});
    // Four weeks from 29.12.2008 end on 25.01.2009; New Year's Day and the short entry must appear
    // in the text.
    for (const char* expected : {"Montag", "Sonntag", "29.12.2008", "25.01.2009", "Neujahr", "Zahnarzt"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    // The long entry is shortened inside its day: its start and "…" on the paper, not its end.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Elternabend[^\n]*…"))))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Basar"))) << text.toStdString();
    const QString info = RunTool("pdfinfo", {QString::fromStdString(pdf)});
    // A4 landscape in points is about 841.9 × 595.3, which pdfinfo may print as 841 or 842 by 595.
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+1\\b"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+84[12](\\.\\d+)? x 595(\\.\\d+)?")))
        << info.toStdString();
}

TEST_F(PrintDialogTest, TheReportGetsMarginsLandscapeAndJobName) {
    Tam_DruckKalender& d = shown();
    ScriptedSaveFileDialog files;
    d.SetSaveFileDialog(&files);
    files.SetAnswer(QString::fromStdString(root() + "a.pdf"));
    d.ed_rl->setValue(11);
    d.ed_rr->setValue(12);
    d.ed_ro->setValue(13);
    d.ed_ru->setValue(14);
    struct Seen {
        double left, right, top, bottom, width, height;
        QString title;
    } seen{};
    // The handler takes over the drawing and only records what the renderer reports: margins and
    // page size in mm, and the title.
    d.SetPrintHandler([&](TPageRenderer& r) {
        seen = {r.MarginLeft(), r.MarginRight(), r.MarginTop(), r.MarginBottom(),
                r.PageWidth(),  r.PageHeight(),  r.Title()};
    });
    QTest::keyClick(&d, Qt::Key_S, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(seen.left, 11);
    EXPECT_DOUBLE_EQ(seen.right, 12);
    EXPECT_DOUBLE_EQ(seen.top, 13);
    EXPECT_DOUBLE_EQ(seen.bottom, 14);
    // 297 × 210 is A4 in landscape, in mm.
    EXPECT_NEAR(seen.width, 297, 0.5);
    EXPECT_NEAR(seen.height, 210, 0.5);
    EXPECT_EQ(seen.title, "Drucken");
}

TEST_F(PrintDialogTest, AFailingPrintIsReportedAndTheDialogIsReadyAgain) {
    Tam_DruckKalender& d = shown();
    ScriptedSaveFileDialog files;
    d.SetSaveFileDialog(&files);
    files.SetAnswer(QString::fromStdString(root() + "b.pdf"));
    // The exception's message must reach the user as the error text.
    d.SetPrintHandler([](TPageRenderer&) { throw std::runtime_error("Papierstau"); });
    QTest::keyClick(&d, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(errors(), (std::vector<QString>{"Papierstau"}));
    expectReadyAgain(d);
    EXPECT_TRUE(d.isVisible());

    // The preview reports the same failure and is closed again.
    messages_.clear();
    // F5 opens the preview, which runs the same handler and must fail in the same way.
    QTest::keyClick(&d, Qt::Key_F5);
    EXPECT_EQ(errors(), (std::vector<QString>{"Papierstau"}));
    expectReadyAgain(d);
    EXPECT_TRUE(FilesIn(root() + "tmp").empty());
}

TEST_F(PrintDialogTest, SettingsAreRememberedAcrossARestart) {
    {
        Tam_DruckKalender& d = dialog();
        d.ed_rl->setValue(15);
        d.ed_rr->setValue(16);
        d.ed_ro->setValue(17);
        d.ed_ru->setValue(18);
        d.ed_DruckerAnz->setValue(3);
        d.ed_FaxAnz->setValue(2);
        d.cx_Einzeljobs->setChecked(false);
        d.cx_hgColor->setChecked(false);
        d.ed_Wochen->SetDate(DateFromText("15.03.2026", 0));
    }
    // Destroying the editor window makes the dialog write its settings to the program settings
    // file.
    window_.reset();  // the editor ends: the dialog saves its settings

    IniFile settings(ProgramSettingsFileName());
    EXPECT_EQ(settings.readString("Tam_DruckKalender", "ed_rl", ""), "15");
    EXPECT_EQ(settings.readString("Tam_DruckKalender", "ed_Wochen", ""), "15.03.2026");
    EXPECT_EQ(settings.readString("Tam_DruckKalender", "cx_hgColor", ""), "0");
    // The "<fehlt>" default tells a missing key apart from one written as empty; with no printer
    // the key must be there and empty.
    EXPECT_EQ(settings.readString("Tam_DruckKalender", "cb_Drucker", "<fehlt>"), "");

    // window_ is empty now, so dialog() opens a new editor, which must read back every value set
    // above.
    Tam_DruckKalender& d = dialog();  // the next start
    EXPECT_EQ(d.ed_rl->value(), 15);
    EXPECT_EQ(d.ed_rr->value(), 16);
    EXPECT_EQ(d.ed_ro->value(), 17);
    EXPECT_EQ(d.ed_ru->value(), 18);
    EXPECT_EQ(d.ed_DruckerAnz->value(), 3);
    EXPECT_EQ(d.ed_FaxAnz->value(), 2);
    EXPECT_FALSE(d.cx_Einzeljobs->isChecked());
    EXPECT_FALSE(d.cx_hgColor->isChecked());
    EXPECT_EQ(d.ed_Wochen->text(), "15.03.2026");
}

}  // namespace
}  // namespace zim::test
