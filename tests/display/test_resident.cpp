// The resident mode of the display program (--bleiben), run as the built program: drawings at
// start, after midnight, after the clock is set and after saves of the watched files; one
// drawing for one save and for a file written in pieces; failures reported once; a crashing
// drawing reported once and retried; the end on signals and with the session's display; one
// resident instance per data file; no wake-ups while it waits. The clock is the test clock of
// ZIM_TEST_CLOCK_FILE: seconds added to the system clock, a change of the file standing for a
// change of the system clock.

#include "display/resident.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/date_time.h"
#include "support/scoped_environment.h"
#include "support/test_support.h"
#include "support/wallpaper_run.h"

namespace zim {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// ---------------------------------------------------------------------------------------
// Pieces of the resident mode tested in the process

TEST(NextLocalMidnight, IsTheStartOfTheNextLocalDayOnEveryDayOfAYearWithDaylightSavingTime) {
    for (const char* zone : {"Europe/Berlin", "UTC", "America/Sao_Paulo", "Australia/Lord_Howe"}) {
        SCOPED_TRACE(zone);
        test::ScopedEnvironment environment;
        environment.set("TZ", zone);
        tzset();
        std::tm start{};
        start.tm_year = 2026 - 1900;
        start.tm_mon = 0;
        start.tm_mday = 1;
        start.tm_hour = 12;
        start.tm_isdst = -1;
        const std::time_t first = std::mktime(&start);
        // Every day at noon and a second before midnight.
        for (int day = 0; day < 366; ++day) {
            for (const std::time_t now : {first + day * 86400, first + day * 86400 + 12 * 3600 - 3601}) {
                std::tm today{};
                localtime_r(&now, &today);
                const std::time_t next = NextLocalMidnight(now);
                std::tm at{};
                localtime_r(&next, &at);
                ASSERT_GT(next, now);
                ASSERT_EQ(at.tm_hour * 3600 + at.tm_min * 60 + at.tm_sec, 0) << "day " << day;
                // The next calendar day, as std::chrono counts days.
                const auto expected = std::chrono::sys_days(std::chrono::year_month_day(
                                          std::chrono::year(today.tm_year + 1900),
                                          std::chrono::month(static_cast<unsigned>(today.tm_mon + 1)),
                                          std::chrono::day(static_cast<unsigned>(today.tm_mday)))) +
                                      std::chrono::days(1);
                const std::chrono::year_month_day got(expected);
                ASSERT_EQ(at.tm_year + 1900, static_cast<int>(got.year()));
                ASSERT_EQ(at.tm_mon + 1, static_cast<int>(static_cast<unsigned>(got.month())));
                ASSERT_EQ(at.tm_mday, static_cast<int>(static_cast<unsigned>(got.day())));
                // Nothing of the next day is skipped: a second earlier is still today.
                std::tm before{};
                const std::time_t earlier = next - 1;
                localtime_r(&earlier, &before);
                ASSERT_EQ(before.tm_mday, today.tm_mday);
            }
        }
    }
    tzset();
}

struct RecordingTarget : MessagePresenter {
    bool present(MessageKind, const std::string& text) override {
        texts.push_back(text);
        return true;
    }
    std::vector<std::string> texts;
};

TEST(OncePerCausePresenter, CausesInAFileAreSharedByEveryDrawing) {
    const std::string file = ::testing::TempDir() + "gemeldet-" + std::to_string(getpid());
    std::remove(file.c_str());
    RecordingTarget target;
    const std::string twoLines = "Das Verzeichnis\n/x\\y/\nwurde nicht gefunden.";
    {
        OncePerCausePresenter first(&target, file);
        first.present(MessageKind::Error, twoLines);
    }
    OncePerCausePresenter second(&target, file);
    second.present(MessageKind::Error, twoLines);
    second.present(MessageKind::Error, "Bild fehlt");
    EXPECT_EQ(target.texts, (std::vector<std::string>{twoLines, "Bild fehlt"}));
    second.forgetCauses();
    OncePerCausePresenter third(&target, file);
    third.present(MessageKind::Error, twoLines);
    EXPECT_EQ(target.texts.size(), 3u);
    std::remove(file.c_str());
}

TEST(OncePerCausePresenter, PassesEachCauseOnOnceUntilADrawingSucceeds) {
    RecordingTarget target;
    OncePerCausePresenter presenter(&target);
    presenter.present(MessageKind::Error, "Das Verzeichnis\n/x/\nwurde nicht gefunden.");
    presenter.present(MessageKind::Error, "Das Verzeichnis\n/x/\nwurde nicht gefunden.");
    presenter.present(MessageKind::Error, "Bild fehlt");
    presenter.present(MessageKind::Error, "Das Verzeichnis\n/x/\nwurde nicht gefunden.");
    EXPECT_FALSE(presenter.present(MessageKind::Question, "Speichern?"));
    EXPECT_EQ(target.texts,
              (std::vector<std::string>{"Das Verzeichnis\n/x/\nwurde nicht gefunden.", "Bild fehlt"}));
    presenter.forgetCauses();
    presenter.present(MessageKind::Error, "Bild fehlt");
    EXPECT_EQ(target.texts.size(), 3u);
    EXPECT_EQ(target.texts.back(), "Bild fehlt");
}

TEST(ResidentLockFile, IsOnePerDataFileInTheRuntimeFolder) {
    const std::string a =
        ResidentLockFile("/run/user/1000", "/home/u/Dokumente/zimWandblatt/zimWandblatt.ini");
    EXPECT_TRUE(a.starts_with("/run/user/1000/zimWandblatt_Anzeigen-")) << a;
    EXPECT_TRUE(a.ends_with(".lock")) << a;
    EXPECT_EQ(a, ResidentLockFile("/run/user/1000/",
                                  "/home/u/Dokumente/zimWandblatt/../zimWandblatt/zimWandblatt.ini"));
    EXPECT_NE(a, ResidentLockFile("/run/user/1000", "/home/u/Dokumente/zimWandblatt/anders.ini"));
}

// ---------------------------------------------------------------------------------------
// The built program

#ifdef ZIM_DISPLAY_EXE

// The line the program writes for each drawing, successful or not.
struct Drawing {
    bool drawn = false;
    std::string date;
    std::string reason;
};

class ResidentProgram : public test::WallpaperRunHome {
protected:
    void SetUp() override {
        WallpaperRunHome::SetUp();
        clearDesktop();
        // Every drawing runs this tool once: the log counts the drawings the desktop saw.
        fakeTool("setwall");
        clockFile_ = root() + "clock";
        setClockOffset(0);
        writeData();
    }

    void TearDown() override {
        for (auto& process : processes_) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
        WallpaperRunHome::TearDown();
    }

    void writeData(const std::string& note = "erste Fassung") {
        WriteIni(dataFile_,
                 {{"Breite", "240"},
                  {"Hoehe", "160"},
                  {"XOffset", "4"},
                  {"YOffset", "4"},
                  {"TagBreite", "30"},
                  {"TagHoehe", "30"},
                  {"TagRand", "1"},
                  {"Ausgabeverzeichnis", out_},
                  {"AusgabeAls", "0"},
                  {"WallpaperBefehl", "setwall %f"}},
                 "[Notiz]\n1=" + note + "\n");
    }

    // The test clock: written as an editor writes, so that one change is one event.
    void setClockOffset(long long seconds) {
        const std::string temporary = clockFile_ + ".neu";
        std::ofstream(temporary) << seconds << '\n';
        fs::rename(temporary, clockFile_);
    }

    QProcess* start(QStringList arguments = {}, const QProcessEnvironment& extra = {}) {
        arguments.prepend(QStringLiteral("--bleiben"));
        return run(QStringLiteral(ZIM_DISPLAY_EXE), arguments, extra);
    }

    // The waiter alone, drawing with `program`.
    QProcess* startWaiter(const std::string& program) {
        return run(QStringLiteral(ZIM_WAITER_EXE), {QString::fromStdString(program)}, {});
    }

    QProcess* run(const QString& executable, const QStringList& arguments, const QProcessEnvironment& extra) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert(QString::fromLatin1(kTestClockFileVariable), QString::fromStdString(clockFile_));
        for (const QString& key : extra.keys())
            env.insert(key, extra.value(key));
        process->setProcessEnvironment(env);
        process->start(executable, arguments);
        EXPECT_TRUE(process->waitForStarted(10000));
        processes_.push_back(std::move(process));
        return processes_.back().get();
    }

    // Waits for the next drawing line of `process`; a failed wait gives an empty date.
    static Drawing nextDrawing(QProcess* process, std::chrono::milliseconds limit = 30s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!process->canReadLine()) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left <= 0ms || process->state() == QProcess::NotRunning)
                break;
            process->waitForReadyRead(static_cast<int>(left.count()));
        }
        if (!process->canReadLine())
            return {};
        const std::string line = process->readLine().trimmed().toStdString();
        // "zimWandblatt_Anzeigen: Kalender für dd.mm.yyyy gezeichnet (reason)" or
        // "zimWandblatt_Anzeigen: nicht gezeichnet (reason)"
        const std::string marker = "Kalender für ";
        const size_t at = line.find(marker);
        const size_t open = line.find('(');
        if (open == std::string::npos || !line.ends_with(")"))
            return {false, "?", line};
        const std::string reason = line.substr(open + 1, line.size() - open - 2);
        if (at == std::string::npos)
            return {false, "", reason};
        return {true, line.substr(at + marker.size(), 10), reason};
    }

    // No further drawing comes within a few quiet periods of the watcher.
    static void expectNoDrawing(QProcess* process) {
        process->waitForReadyRead(3000);
        EXPECT_FALSE(process->canReadLine()) << process->readLine().toStdString();
    }

    size_t desktopCalls() const { return toolCalls().size(); }

    static std::string DayText(long long offsetSeconds) {
        const std::time_t now = std::time(nullptr) + static_cast<std::time_t>(offsetSeconds);
        std::tm local{};
        localtime_r(&now, &local);
        return DateToText(EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday));
    }

    // Seconds to add to the clock so that it shows `secondsBefore` seconds before midnight.
    static long long OffsetToMidnight(int secondsBefore) {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        local.tm_mday += 1;
        local.tm_hour = local.tm_min = local.tm_sec = 0;
        local.tm_isdst = -1;
        return static_cast<long long>(std::mktime(&local) - now) - secondsBefore;
    }

    std::string clockFile_;
    std::vector<std::unique_ptr<QProcess>> processes_;
};

TEST_F(ResidentProgram, DrawsAtStartAndAgainJustAfterMidnight) {
    const long long offset = OffsetToMidnight(3);
    setClockOffset(offset);
    QProcess* resident = start();
    const Drawing first = nextDrawing(resident);
    EXPECT_EQ(first.reason, "Start");
    EXPECT_EQ(first.date, DayText(offset));
    const Drawing midnight = nextDrawing(resident);
    EXPECT_EQ(midnight.reason, "Mitternacht");
    EXPECT_EQ(midnight.date, DayText(offset + 5));
    EXPECT_NE(midnight.date, first.date);
    EXPECT_EQ(desktopCalls(), 2u);
    EXPECT_EQ(registry("Wallpaper"), out_ + "zimWandblatt.bmp");
}

TEST_F(ResidentProgram, ASetClockDrawsTheDayOfTheNewTime) {
    QProcess* resident = start();
    EXPECT_EQ(nextDrawing(resident).date, DayText(0));
    struct Jump {
        const char* name;
        long long offset;
    };
    for (const Jump& jump :
         {Jump{"a day back", -86400}, Jump{"two days ahead", 2 * 86400}, Jump{"back to now", 0}}) {
        SCOPED_TRACE(jump.name);
        setClockOffset(jump.offset);
        const Drawing drawing = nextDrawing(resident);
        EXPECT_EQ(drawing.reason, "Uhr gestellt");
        EXPECT_EQ(drawing.date, DayText(jump.offset));
    }
    // The midnight timer follows the new clock: the clock a few seconds before midnight draws
    // the next day.
    const long long offset = OffsetToMidnight(3);
    setClockOffset(offset);
    EXPECT_EQ(nextDrawing(resident).reason, "Uhr gestellt");
    const Drawing midnight = nextDrawing(resident);
    EXPECT_EQ(midnight.reason, "Mitternacht");
    EXPECT_EQ(midnight.date, DayText(offset + 5));
}

TEST_F(ResidentProgram, EverySaveOfAWatchedFileGivesOneDrawing) {
    const std::string termin = root() + "termine.ini";
    writeFile(termin, "[Termine]\n");
    QProcess* resident = start({QString::fromStdString("/Termin=" + termin)});
    EXPECT_EQ(nextDrawing(resident).reason, "Start");

    struct Save {
        const char* name;
        std::function<void()> save;
    };
    const std::vector<Save> saves = {
        {"data file replaced as the editor saves",
         [this] {
             writeFile(dataFile_ + ".tmp", readFile(dataFile_) + "2=zweite Zeile\n");
             fs::rename(dataFile_ + ".tmp", dataFile_);
         }},
        {"data file rewritten in place", [this] { writeData("dritte Fassung"); }},
        {"entries file of /Termin=", [&termin] { writeFile(termin, "[Termine]\n01.01.2030=Neujahr\n"); }},
        {"data file deleted", [this] { fs::remove(dataFile_); }},
        {"data file made again", [this] { writeData("wieder da"); }},
    };
    for (const Save& s : saves) {
        SCOPED_TRACE(s.name);
        s.save();
        const Drawing drawing = nextDrawing(resident);
        EXPECT_EQ(drawing.reason, "Datei geändert");
        // Without a data file there is no output folder: reported, and drawn again once the
        // file is back.
        EXPECT_EQ(drawing.drawn, fileExists(dataFile_));
        expectNoDrawing(resident);
    }
    EXPECT_EQ(resident->state(), QProcess::Running);
    // A file beside them that is not watched draws nothing.
    writeFile(documents() + "zimWandblatt/anderes.txt", "x");
    expectNoDrawing(resident);
}

TEST_F(ResidentProgram, AFileWrittenInManySmallPiecesGivesOneDrawing) {
    QProcess* resident = start();
    EXPECT_EQ(nextDrawing(resident).reason, "Start");
    const size_t callsBefore = desktopCalls();
    const std::string text = readFile(dataFile_) + "[Termine]\n";
    fs::remove(dataFile_);
    for (size_t at = 0; at < text.size(); at += 4) {
        std::ofstream(dataFile_, std::ios::app | std::ios::binary) << text.substr(at, 4);
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(nextDrawing(resident).reason, "Datei geändert");
    expectNoDrawing(resident);
    EXPECT_EQ(desktopCalls(), callsBefore + 1);
}

TEST_F(ResidentProgram, AFailureIsReportedOnceAndTheLoopGoesOn) {
    const std::string missing = root() + "weg/";
    const auto writeDataWithColour = [&](int colour) {
        WriteIni(dataFile_,
                 {{"Breite", "240"},
                  {"Hoehe", "160"},
                  {"Ausgabeverzeichnis", missing},
                  {"WallpaperBefehl", "setwall %f"},
                  {"FarbeHG", "$000000" + std::to_string(10 + colour)}},
                 "");
    };
    writeDataWithColour(0);
    QProcess* resident = start();
    const Drawing atStart = nextDrawing(resident);
    EXPECT_FALSE(atStart.drawn);
    EXPECT_EQ(atStart.reason, "Start");
    // Each save draws again and fails again for the same cause.
    for (int save = 1; save <= 3; ++save) {
        writeDataWithColour(save);
        const Drawing again = nextDrawing(resident);
        EXPECT_FALSE(again.drawn);
        EXPECT_EQ(again.reason, "Datei geändert");
    }
    EXPECT_EQ(resident->state(), QProcess::Running);
    const std::string errors = resident->readAllStandardError().toStdString();
    const std::string message = "Das Verzeichnis\n" + missing + "\nwurde nicht gefunden.";
    ASSERT_NE(errors.find(message), std::string::npos) << errors;
    EXPECT_EQ(errors.find(message), errors.rfind(message)) << errors;
    EXPECT_FALSE(fileExists(toolLog()));

    // The cause gone, the next save draws.
    fs::create_directories(missing);
    writeData("wieder gut");
    const Drawing drawing = nextDrawing(resident);
    EXPECT_TRUE(drawing.drawn);
    EXPECT_EQ(drawing.reason, "Datei geändert");
    EXPECT_EQ(desktopCalls(), 1u);
}

TEST_F(ResidentProgram, EndsCleanlyOnSignalsAndWithTheSessionsDisplay) {
    struct Ending {
        const char* name;
        int signal;  // 0: the display's socket goes away
    };
    for (const Ending& ending : {Ending{"SIGTERM", SIGTERM}, Ending{"SIGHUP", SIGHUP},
                                 Ending{"SIGINT", SIGINT}, Ending{"display gone", 0}}) {
        SCOPED_TRACE(ending.name);
        const std::string socket = root() + "runtime/wayland-test";
        writeFile(socket, "");
        QProcessEnvironment env;
        env.insert("WAYLAND_DISPLAY", "wayland-test");
        QProcess* resident = start({}, env);
        EXPECT_EQ(nextDrawing(resident).reason, "Start");
        const std::vector<std::string> locks = FilesIn(root() + "runtime");
        EXPECT_EQ(locks.size(), 2u);  // the socket and the lock
        if (ending.signal != 0)
            kill(static_cast<pid_t>(resident->processId()), ending.signal);
        else
            fs::remove(socket);
        ASSERT_TRUE(resident->waitForFinished(10000));
        EXPECT_EQ(resident->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(resident->exitCode(), 0);
        fs::remove(socket);
        EXPECT_TRUE(FilesIn(root() + "runtime").empty()) << "the lock is left behind";
    }
}

TEST_F(ResidentProgram, DesktopToolsItStartsCanBeEndedBySignals) {
    // A background client such as swaybg lives on after the drawing; it must not inherit
    // blocked or ignored signals, or neither we nor the session could end it.
    const std::string status = root() + "tool-signals";
    fakeTool("setwall", "signal-mask");
    QProcess* resident = start();
    EXPECT_EQ(nextDrawing(resident).reason, "Start");
    std::string lines;
    for (int wait = 0; wait < 100 && lines.find("SigIgn:") == std::string::npos; ++wait) {
        std::this_thread::sleep_for(100ms);
        lines = readFile(status);
    }
    for (const char* field : {"SigBlk:", "SigIgn:"}) {
        const size_t at = lines.find(field);
        ASSERT_NE(at, std::string::npos) << lines;
        const std::string mask = lines.substr(at + std::string(field).size(),
                                              lines.find('\n', at) - at - std::string(field).size());
        const unsigned long long bits = std::stoull(mask, nullptr, 16);
        for (int signal : {SIGTERM, SIGINT, SIGHUP})
            EXPECT_EQ(bits & (1ULL << (signal - 1)), 0u) << field << " signal " << signal;
    }
}

TEST_F(ResidentProgram, ASecondStartForTheSameDataFileDrawsOnceAndEnds) {
    QProcess* first = start();
    EXPECT_EQ(nextDrawing(first).reason, "Start");
    ASSERT_EQ(desktopCalls(), 1u);

    QProcess* second = start();
    ASSERT_TRUE(second->waitForFinished(20000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(desktopCalls(), 2u);
    EXPECT_EQ(first->state(), QProcess::Running);

    // Another data file has a resident instance of its own.
    const std::string other = root() + "anders.ini";
    fs::copy_file(dataFile_, other);
    QProcess* third = start({QString::fromStdString("/INIFILE=" + other)});
    EXPECT_EQ(nextDrawing(third).reason, "Start");
    EXPECT_EQ(third->state(), QProcess::Running);

    // After the first has ended, a new start stays resident.
    first->terminate();
    ASSERT_TRUE(first->waitForFinished(10000));
    QProcess* fourth = start();
    EXPECT_EQ(nextDrawing(fourth).reason, "Start");
    EXPECT_EQ(fourth->state(), QProcess::Running);
}

// A runtime folder that others may write to could hold anybody's lock: the waiter takes its lock
// in a folder of the user's own in the temporary folder instead.
TEST_F(ResidentProgram, ItsLockLiesInAFolderOfTheUsersOwn) {
    const std::string shared = root() + "geteilt";
    const std::string tmp = root() + "tmp";
    fs::create_directories(shared);
    fs::create_directories(tmp);
    fs::permissions(shared, fs::perms::all);
    QProcessEnvironment env;
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(shared));
    env.insert("TMPDIR", QString::fromStdString(tmp));
    QProcess* waiter = start({}, env);
    EXPECT_EQ(nextDrawing(waiter).reason, "Start");
    EXPECT_EQ(waiter->state(), QProcess::Running);

    const std::string own = tmp + "/zimWandblatt-" + std::to_string(geteuid());
    EXPECT_TRUE(fs::exists(ResidentLockFile(own, dataFile_)));
    EXPECT_FALSE(fs::exists(ResidentLockFile(shared, dataFile_)));
    EXPECT_EQ(fs::status(own).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(ResidentProgram, ACrashingDrawingIsReportedOnceAndTriedAgainWhileTheWaiterStays) {
    // A drawing program that crashes until it is told to draw.
    const std::string program = root() + "zeichne";
    const std::string allowed = root() + "darf-zeichnen";
    writeFile(program,
              "#!/bin/sh\n[ -e '" + allowed + "' ] || kill -SEGV $$\necho 'D 01.02.2030' >&3\nexit 0\n");
    fs::permissions(program, fs::perms::owner_all);
    QProcess* waiter = startWaiter(program);
    EXPECT_EQ(nextDrawing(waiter).reason, "Start");
    for (int retry = 0; retry < 2; ++retry) {
        const Drawing again = nextDrawing(waiter, 10s);
        EXPECT_FALSE(again.drawn);
        EXPECT_EQ(again.reason, "neuer Versuch");
    }
    EXPECT_EQ(waiter->state(), QProcess::Running);
    const std::string errors = waiter->readAllStandardError().toStdString();
    const std::string message = "abgestürzt (Signal " + std::to_string(SIGSEGV);
    ASSERT_NE(errors.find(message), std::string::npos) << errors;
    EXPECT_EQ(errors.find(message), errors.rfind(message)) << errors;

    writeFile(allowed, "");
    const Drawing drawn = nextDrawing(waiter, 20s);
    EXPECT_TRUE(drawn.drawn);
    EXPECT_EQ(drawn.date, "01.02.2030");
    EXPECT_EQ(drawn.reason, "neuer Versuch");
}

TEST_F(ResidentProgram, WhileItWaitsItIsNotWokenUp) {
    QProcess* resident = start();
    EXPECT_EQ(nextDrawing(resident).reason, "Start");
    const auto switches = [resident] {
        std::ifstream in("/proc/" + std::to_string(resident->processId()) + "/status");
        long long total = 0;
        for (std::string line; std::getline(in, line);) {
            if (line.find("ctxt_switches:") != std::string::npos)
                total += std::stoll(line.substr(line.find(':') + 1));
        }
        return total;
    };
    // The drawing child has been reaped once the line is out; what follows is waiting.
    std::this_thread::sleep_for(500ms);
    const long long before = switches();
    std::this_thread::sleep_for(3s);
    EXPECT_EQ(switches(), before);
    EXPECT_EQ(resident->state(), QProcess::Running);
}

#endif

}  // namespace
}  // namespace zim
