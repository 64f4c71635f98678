#include "platform/notifications.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QAtomicInteger>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstdlib>
#include <optional>

namespace zim {

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
// A server that does not answer in this time is taken as absent; the caller has its own
// report to make and must not hang on a stuck desktop.
constexpr int kCallTimeoutMs = 3000;

bool IsSocket(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

QString EscapeMarkup(const std::string& text) {
    return QString::fromStdString(text).toHtmlEscaped();
}

// Disconnects the private connection when the call is done.
class PrivateBus {
public:
    explicit PrivateBus(const std::string& address) {
        static QAtomicInteger<int> counter;
        name_ = QStringLiteral("zim-notify-%1").arg(counter.fetchAndAddRelaxed(1));
        connection_.emplace(QDBusConnection::connectToBus(QString::fromStdString(address), name_));
    }
    ~PrivateBus() {
        connection_.reset();
        QDBusConnection::disconnectFromBus(name_);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    QDBusConnection& get() { return *connection_; }

private:
    QString name_;
    std::optional<QDBusConnection> connection_;
};

QDBusMessage Call(const char* method) {
    return QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                          QString::fromLatin1(kInterface), QString::fromLatin1(method));
}

}  // namespace

std::string SessionBusAddress() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return address;
    // A job started by cron or a timer lacks the variable while the user's bus runs all the
    // same; the bus of a logged-in user lives in the runtime folder.
    std::string socket;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        socket = std::string(runtime) + "/bus";
    if (!IsSocket(socket))
        socket = "/run/user/" + std::to_string(::getuid()) + "/bus";
    return IsSocket(socket) ? "unix:path=" + socket : std::string();
}

bool NotifyDesktop(const std::string& summary, const std::string& body) {
    try {
        const std::string address = SessionBusAddress();
        if (address.empty())
            return false;
        PrivateBus bus(address);
        if (!bus.get().isConnected())
            return false;

        const QDBusReply<QStringList> capabilities =
            bus.get().call(Call("GetCapabilities"), QDBus::Block, kCallTimeoutMs);
        if (!capabilities.isValid())
            return false;
        const bool markup = capabilities.value().contains(QStringLiteral("body-markup"));

        QDBusMessage notify = Call("Notify");
        QVariantMap hints;
        hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("zimWandblatt"));
        notify << QStringLiteral("zimWandblatt") << 0u << QString() << QString::fromStdString(summary)
               << (markup ? EscapeMarkup(body) : QString::fromStdString(body)) << QStringList() << hints
               << -1;
        const QDBusReply<uint> id = bus.get().call(notify, QDBus::Block, kCallTimeoutMs);
        return id.isValid();
    } catch (...) {
        return false;
    }
}

}  // namespace zim
