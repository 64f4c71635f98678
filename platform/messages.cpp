/*
 * Sends the core's messages to one global presenter, and to a standard-error presenter while none
 * is bound. ShowError, ShowInformation and AskQuestion each look up the presenter through
 * CurrentMessagePresenter at the moment of the call. NotificationPresenter tries a desktop
 * notification first and writes to standard error when that fails. RaiseInternalError reports
 * through the same path and then throws SilentAbort.
 */
#include "platform/messages.h"

#include <iostream>
#include <utility>

#include "platform/notifications.h"

namespace zim {

namespace {

// Without a display the messages go to standard error; a question is answered "Nein".
void WriteToStandardError(MessageKind kind, const std::string& text) {
    // Only errors get a prefix; information and questions are written bare.
    const char* prefix = kind == MessageKind::Error ? "Fehler: " : "";
    std::cerr << prefix << text << std::endl;
}

class StderrPresenter : public MessagePresenter {
public:
    bool present(MessageKind kind, const std::string& text) override {
        WriteToStandardError(kind, text);
        // No one can answer on standard error, so every question counts as declined.
        return false;
    }
};

StderrPresenter gStderrPresenter;
// Not owned; while it is nullptr, CurrentMessagePresenter hands out gStderrPresenter.
MessagePresenter* gPresenter = nullptr;

}  // namespace

NotificationPresenter::NotificationPresenter(Notifier notifier) : notifier_(std::move(notifier)) {
    // An empty std::function would throw when called, so an empty notifier falls back to the
    // desktop one.
    if (!notifier_)
        notifier_ = NotifyDesktop;
}

std::string NotificationPresenter::Summary(MessageKind kind) {
    switch (kind) {
        case MessageKind::Error:
            return "zimWandblatt: Fehler";
        case MessageKind::Question:
            return "zimWandblatt: Frage";
        case MessageKind::Information:
            break;
    }
    return "zimWandblatt";
}

bool NotificationPresenter::present(MessageKind kind, const std::string& text) {
    bool shown = false;
    try {
        shown = notifier_(Summary(kind), text);
    } catch (...) {
        shown = false;
    }
    if (!shown)
        WriteToStandardError(kind, text);
    // A notification cannot be answered, so questions are declined whether or not it was shown.
    return false;
}

void SetMessagePresenter(MessagePresenter* presenter) {
    gPresenter = presenter;
}

MessagePresenter* CurrentMessagePresenter() {
    return gPresenter ? gPresenter : &gStderrPresenter;
}

void ShowError(const std::string& text) {
    CurrentMessagePresenter()->present(MessageKind::Error, text);
}

void ShowInformation(const std::string& text) {
    CurrentMessagePresenter()->present(MessageKind::Information, text);
}

bool AskQuestion(const std::string& text) {
    return CurrentMessagePresenter()->present(MessageKind::Question, text);
}

void RaiseInternalError(std::string_view module, std::string_view detail) {
    ShowError("Interner Fehler im Modul [" + std::string(module) + "]\n\n" + std::string(detail) +
              "\nBenachrichtigen Sie bitte Ihren Systemadministrator.");
    // Throwing after the message lets RunReportingErrors end the work as Aborted without showing a
    // second error.
    throw SilentAbort();
}

}  // namespace zim
