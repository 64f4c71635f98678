#pragma once
// A private D-Bus session bus for the tests (a dbus-daemon started on a socket in a temporary
// folder and stopped with the object) and a notification server that records what it is shown.
// Header-only: only the tests that use a bus link QtDBus.

#include <QByteArray>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "support/ci.h"

namespace zim::test {

class SessionBus {
public:
    // Starts the daemon with a socket in `folder` (which must exist). address() is empty when
    // the daemon could not be started; why() says what went wrong.
    explicit SessionBus(const std::string& folder) {
        const std::string config = folder + "/bus.conf";
        std::ofstream(config)
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig>\n"
               "  <type>session</type>\n"
               "  <listen>unix:path="
            << folder
            << "/bus</listen>\n"
               "  <auth>EXTERNAL</auth>\n"
               "  <policy context=\"default\">\n"
               "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
               "    <allow eavesdrop=\"true\"/>\n"
               "    <allow own=\"*\"/>\n"
               "  </policy>\n"
               "</busconfig>\n";
        daemon_.setProgram(QString::fromStdString(SystemTool("dbus-daemon")));
        daemon_.setArguments({QStringLiteral("--nofork"), QStringLiteral("--print-address"),
                              QStringLiteral("--config-file=") + QString::fromStdString(config)});
        daemon_.setProcessChannelMode(QProcess::SeparateChannels);
        daemon_.start();
        if (!daemon_.waitForStarted(10000)) {
            why_ = "dbus-daemon could not be started: " + daemon_.errorString().toStdString();
            return;
        }
        QByteArray line;
        while (!line.contains('\n') && daemon_.waitForReadyRead(10000))
            line += daemon_.readAllStandardOutput();
        address_ = QString::fromUtf8(line).trimmed().toStdString();
        if (address_.empty())
            why_ = "dbus-daemon printed no address: " + daemon_.readAllStandardError().toStdString();
    }
    ~SessionBus() {
        if (daemon_.state() != QProcess::NotRunning) {
            daemon_.terminate();
            if (!daemon_.waitForFinished(5000)) {
                daemon_.kill();
                daemon_.waitForFinished(5000);
            }
        }
    }
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    const std::string& address() const { return address_; }
    const std::string& why() const { return why_; }

private:
    QProcess daemon_;
    std::string address_;
    std::string why_;
};

// The real dconf settings service of Debian's dconf-service on a test bus, started by the object
// and stopped with it; it keeps its database in the XDG_CONFIG_HOME of the test's process.
class DconfService {
public:
    explicit DconfService(const std::string& address) {
        const std::string program = "/usr/libexec/dconf-service";
        if (::access(program.c_str(), X_OK) != 0) {
            why_ = program + " is not installed (dconf-service)";
            return;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromStdString(address));
        service_.setProcessEnvironment(env);
        service_.setProgram(QString::fromStdString(program));
        service_.start();
        if (!service_.waitForStarted(10000)) {
            why_ = "dconf-service could not be started: " + service_.errorString().toStdString();
            return;
        }
        QDBusConnection bus =
            QDBusConnection::connectToBus(QString::fromStdString(address), QStringLiteral("dconf-wait"));
        for (int i = 0; i < 500 && !running_; ++i) {
            running_ =
                bus.interface() && bus.interface()->isServiceRegistered(QStringLiteral("ca.desrt.dconf"));
            if (!running_)
                service_.waitForFinished(20);
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("dconf-wait"));
        if (!running_)
            why_ = "dconf-service did not take its name on the bus";
    }
    ~DconfService() { stop(); }
    DconfService(const DconfService&) = delete;
    DconfService& operator=(const DconfService&) = delete;

    bool running() const { return running_; }
    const std::string& why() const { return why_; }
    qint64 pid() const { return service_.processId(); }

    void stop() {
        if (service_.state() != QProcess::NotRunning) {
            service_.kill();
            service_.waitForFinished(5000);
        }
    }

private:
    QProcess service_;
    bool running_ = false;
    std::string why_;
};

// org.freedesktop.Notifications on a bus connection of its own, answering in the thread that
// runs the event loop of the connection's owner. It records every notification.
class NotificationServer : public QDBusVirtualObject {
public:
    struct Shown {
        QString appName;
        QString summary;
        QString body;
        QVariantMap hints;
    };

    // capabilities: what GetCapabilities answers ("body-markup" makes the body markup).
    NotificationServer(const std::string& address, QStringList capabilities)
        : capabilities_(std::move(capabilities)),
          connection_(
              QDBusConnection::connectToBus(QString::fromStdString(address), QStringLiteral("server"))) {}
    ~NotificationServer() override {
        connection_.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        connection_.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        QDBusConnection::disconnectFromBus(QStringLiteral("server"));
    }

    // False when the connection or the name could not be had.
    bool start() {
        return connection_.isConnected() &&
               connection_.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), this) &&
               connection_.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }

    std::vector<Shown> shown() const {
        QMutexLocker lock(&mutex_);
        return shown_;
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != QLatin1String("org.freedesktop.Notifications"))
            return false;
        if (message.member() == QLatin1String("GetCapabilities")) {
            connection.send(message.createReply(QVariant(capabilities_)));
            return true;
        }
        if (message.member() == QLatin1String("Notify")) {
            const QList<QVariant> args = message.arguments();
            if (args.size() != 8) {
                connection.send(
                    message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("8 arguments")));
                return true;
            }
            uint id = 0;
            {
                QMutexLocker lock(&mutex_);
                shown_.push_back({args[0].toString(), args[3].toString(), args[4].toString(),
                                  qdbus_cast<QVariantMap>(args[6])});
                id = static_cast<uint>(shown_.size());
            }
            connection.send(message.createReply(QVariant(id)));
            return true;
        }
        return false;
    }

private:
    QStringList capabilities_;
    QDBusConnection connection_;
    mutable QMutex mutex_;
    std::vector<Shown> shown_;
};

}  // namespace zim::test
