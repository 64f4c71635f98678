#pragma once
// SIGTERM and SIGHUP, which end a session without a session manager (a logout or shutdown in
// most Wayland sessions, a closed terminal), brought into the event loop: the handler only
// writes the signal's number into a pipe, and a socket notifier reads it on the main thread,
// where the editor may save as it does when its window closes.

#include <QObject>

class QSocketNotifier;

namespace zim {

class TEndSignals : public QObject {
    Q_OBJECT
public:
    // Catches the signals from now on; one object per process.
    explicit TEndSignals(QObject* parent = nullptr);
    // Gives the signals their default action again.
    ~TEndSignals() override;

signals:
    void Received(int signalNumber);

private:
    void readPipe();

    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace zim
