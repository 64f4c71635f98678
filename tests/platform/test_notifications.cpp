// Desktop notifications: where the session bus is found, what a notification server is sent
// (on a real dbus-daemon started by the test), and the presenter that falls back to standard
// error.

#include "platform/notifications.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <filesystem>
#include <future>
#include <iostream>
#include <sstream>

#include "platform/messages.h"
#include "support/scoped_environment.h"
#include "support/session_bus.h"
#include "support/temp_home.h"

namespace zim {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Creates the one QCoreApplication of the test process on first use and returns it. It is never
// deleted, so every later test finds it through instance(). argc and argv are static because
// QCoreApplication keeps references to them for its whole lifetime.
QCoreApplication* Application() {
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char arg0[] = "test_notifications";
        static char* argv[] = {arg0, nullptr};
        new QCoreApplication(argc, argv);
    }
    return QCoreApplication::instance();
}

// Runs work on a second thread while this one serves the bus (the server answers here).
template <class Work>
auto RunServingEvents(Work work) {
    // The calling thread polls the future every 5 ms and, between polls, runs queued Qt events for
    // up to 5 ms, so replies made on this thread get through. get() returns the work's result or
    // rethrows what it threw.
    auto future = std::async(std::launch::async, std::move(work));
    while (future.wait_for(5ms) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return future.get();
}

// A listening unix socket at path, as the bus of a runtime folder is.
class ListeningSocket {
public:
    // ok() is true only when socket, bind and listen all succeed; the && chain skips bind once the
    // descriptor is -1. The address is zero-initialised, so copying at most sun_path minus one
    // characters keeps it terminated, and a longer path is cut.
    explicit ListeningSocket(const std::string& path) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof(address.sun_path) - 1);
        ok_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
              ::listen(fd_, 1) == 0;
    }
    ~ListeningSocket() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool ok() const { return ok_; }

private:
    int fd_ = -1;
    bool ok_ = false;
};

class Notifications : public ::testing::Test {
protected:
    // Each test starts with no session bus variable and an empty runtime folder inside the
    // temporary home, so only a bus or socket that the test makes there can be found.
    void SetUp() override {
        Application();
        environment_.unset("DBUS_SESSION_BUS_ADDRESS");
        environment_.set("XDG_RUNTIME_DIR", home_.root() + "runtime");
        fs::create_directories(home_.root() + "runtime");
    }

    // The bus socket of a logged-in user that this machine may have; the tests cannot remove it.
    static std::string SystemRuntimeBus() {
        // The error_code overload makes a missing or unreadable path count as no socket instead of
        // throwing. The first test compares SessionBusAddress with this, since that lookup can
        // still end at this socket.
        const std::string path = "/run/user/" + std::to_string(::getuid()) + "/bus";
        std::error_code ec;
        return fs::is_socket(path, ec) ? "unix:path=" + path : std::string();
    }

    // Starts the bus and the server; false (with the test skipped or, in CI, failed) when
    // dbus-daemon cannot be started.
    bool startBus(QStringList capabilities = {QStringLiteral("body")}) {
        // emplace replaces any bus of an earlier case; an empty address is how the helper reports
        // a daemon that did not start.
        bus_.emplace(home_.root() + "runtime");
        if (bus_->address().empty()) {
            if (test::RunningInCi())
                ADD_FAILURE() << bus_->why();
            else
                [this] { GTEST_SKIP() << bus_->why(); }();
            return false;
        }
        server_.emplace(bus_->address(), std::move(capabilities));
        EXPECT_TRUE(server_->start());
        return true;
    }

    test::TempHomeFolder home_;
    test::ScopedEnvironment environment_;
    std::optional<test::SessionBus> bus_;
    std::optional<test::NotificationServer> server_;
};

TEST_F(Notifications, SessionBusAddressFromTheVariableOrTheRuntimeFolder) {
    EXPECT_EQ(SessionBusAddress(), SystemRuntimeBus()) << "no variable, no socket";

    // A plain file is not a bus.
    std::ofstream(home_.root() + "runtime/bus") << "x";
    EXPECT_EQ(SessionBusAddress(), SystemRuntimeBus()) << "a file named bus";
    // The file is removed because bind fails on a path that already exists.
    fs::remove(home_.root() + "runtime/bus");

    const ListeningSocket socket(home_.root() + "runtime/bus");
    ASSERT_TRUE(socket.ok());
    EXPECT_EQ(SessionBusAddress(), "unix:path=" + home_.root() + "runtime/bus");

    // A set variable is returned as it stands, without a check for a socket; an empty one counts
    // as unset, and the runtime folder is used again.
    environment_.set("DBUS_SESSION_BUS_ADDRESS", "unix:abstract=/tmp/dbus-x");
    EXPECT_EQ(SessionBusAddress(), "unix:abstract=/tmp/dbus-x");
    environment_.set("DBUS_SESSION_BUS_ADDRESS", "");
    EXPECT_EQ(SessionBusAddress(), "unix:path=" + home_.root() + "runtime/bus") << "empty variable";
}

TEST_F(Notifications, ServerOnARealBusIsShownSummaryAndBody) {
    struct Case {
        const char* name;
        QStringList capabilities;
        std::string body;
        QString expectedBody;
    };
    // Both servers get the same body. One announcing only body gets it unchanged; one also
    // announcing body-markup gets <, > and & as entities. So what is sent depends on the
    // capabilities the server reports.
    const std::vector<Case> cases = {
        {"plain text server", {QStringLiteral("body")}, "Das Verzeichnis <a> & b", "Das Verzeichnis <a> & b"},
        {"markup server",
         {QStringLiteral("body"), QStringLiteral("body-markup")},
         "Das Verzeichnis <a> & b",
         "Das Verzeichnis &lt;a&gt; &amp; b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server goes before the bus it is connected to, and each case gets a new daemon with
        // its own capability list.
        server_.reset();
        bus_.reset();
        if (!startBus(c.capabilities))
            return;
        environment_.set("DBUS_SESSION_BUS_ADDRESS", bus_->address());

        EXPECT_TRUE(RunServingEvents([&] { return NotifyDesktop("zimWandblatt: Fehler", c.body); }));

        const auto shown = server_->shown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].appName, QStringLiteral("zimWandblatt"));
        EXPECT_EQ(shown[0].summary, QStringLiteral("zimWandblatt: Fehler"));
        EXPECT_EQ(shown[0].body, c.expectedBody);
        EXPECT_EQ(shown[0].hints.value(QStringLiteral("desktop-entry")).toString(),
                  QStringLiteral("zimWandblatt"));
    }
}

TEST_F(Notifications, BusFoundInTheRuntimeFolderWithoutTheVariable) {
    if (!startBus())
        return;
    // The daemon listens on runtime/bus, where a cron job finds the user's bus.
    EXPECT_TRUE(RunServingEvents([] { return NotifyDesktop("zimWandblatt", "Text"); }));
    EXPECT_EQ(server_->shown().size(), 1u);
}

TEST_F(Notifications, WithoutServerOrBusNothingIsShown) {
    if (!startBus())
        return;
    // With the server gone, the bus still answers but nobody takes notifications, and an address
    // with no socket behind it fails to connect. Both calls run directly, since nothing on this
    // thread has to reply.
    server_.reset();
    environment_.set("DBUS_SESSION_BUS_ADDRESS", bus_->address());
    EXPECT_FALSE(NotifyDesktop("zimWandblatt", "bus without server"));

    environment_.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home_.root() + "no-such-socket");
    EXPECT_FALSE(NotifyDesktop("zimWandblatt", "bus that is not there"));
}

// std::cerr into a string for the lifetime of the object.
class CapturedStderr {
public:
    // Only the std::cerr buffer is swapped, and the destructor restores it; output written to file
    // descriptor 2 by other means is not captured.
    CapturedStderr() : old_(std::cerr.rdbuf(text_.rdbuf())) {}
    ~CapturedStderr() { std::cerr.rdbuf(old_); }
    std::string text() const { return text_.str(); }

private:
    std::ostringstream text_;
    std::streambuf* old_;
};

// Each kind has its own summary, and the body reaches the notifier unchanged, newline included.
// Only when the notifier reports false does the text go to standard error, with a Fehler prefix
// for errors and none for information. present returns false in every case.
TEST(NotificationPresenter, NotifiesOrFallsBackToStandardError) {
    struct Case {
        const char* name;
        MessageKind kind;
        bool serverTakesIt;
        std::string summary;
        std::string stderrText;
    };
    const std::vector<Case> cases = {
        {"error shown", MessageKind::Error, true, "zimWandblatt: Fehler", ""},
        {"information shown", MessageKind::Information, true, "zimWandblatt", ""},
        {"question shown", MessageKind::Question, true, "zimWandblatt: Frage", ""},
        {"error without server", MessageKind::Error, false, "zimWandblatt: Fehler", "Fehler: Text\nzwei\n"},
        {"information without server", MessageKind::Information, false, "zimWandblatt", "Text\nzwei\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<std::string, std::string>> sent;
        NotificationPresenter presenter([&](const std::string& summary, const std::string& body) {
            sent.emplace_back(summary, body);
            return c.serverTakesIt;
        });
        const CapturedStderr err;
        // A question is never answered "Ja": nobody can answer a notification.
        EXPECT_FALSE(presenter.present(c.kind, "Text\nzwei"));
        // Exactly one notifier call per present, also when the text falls back to standard error.
        EXPECT_EQ(sent, (std::vector<std::pair<std::string, std::string>>{{c.summary, "Text\nzwei"}}));
        EXPECT_EQ(err.text(), c.stderrText);
    }
}

TEST(NotificationPresenter, ThrowingNotifierCountsAsNotShown) {
    // An exception from the notifier is caught and handled like a false result, so the error is
    // written to standard error.
    NotificationPresenter presenter(
        [](const std::string&, const std::string&) -> bool { throw std::runtime_error("bus broke"); });
    const CapturedStderr err;
    presenter.present(MessageKind::Error, "Text");
    EXPECT_EQ(err.text(), "Fehler: Text\n");
}

}  // namespace
}  // namespace zim
