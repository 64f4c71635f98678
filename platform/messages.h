#pragma once
// Messages of the core go through one presenter that each program binds: a message box in
// the GUI programs, standard error without a display, a recorder in tests.

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace zim {

enum class MessageKind { Error, Information, Question };

class MessagePresenter {
public:
    virtual ~MessagePresenter() = default;
    // Shows the text; for a question returns true for "Ja". Errors beep first.
    virtual bool present(MessageKind kind, const std::string& text) = 0;
};

// For programs without a window: every message becomes a desktop notification on the user's
// session bus; when no notification server takes it, it goes to standard error as without a
// display. A question is answered "Nein".
class NotificationPresenter : public MessagePresenter {
public:
    // Shows a notification; true when a server took it.
    using Notifier = std::function<bool(const std::string& summary, const std::string& body)>;

    // notifier empty: NotifyDesktop of platform/notifications.h.
    explicit NotificationPresenter(Notifier notifier = {});
    bool present(MessageKind kind, const std::string& text) override;

    // The summary line of a message of this kind.
    static std::string Summary(MessageKind kind);

private:
    Notifier notifier_;
};

// Binds the presenter (not owned); nullptr restores the standard-error presenter.
void SetMessagePresenter(MessagePresenter* presenter);
MessagePresenter* CurrentMessagePresenter();

void ShowError(const std::string& text);
void ShowInformation(const std::string& text);
// Ja/Nein question with Nein preselected; true for Ja. Without a display: false.
bool AskQuestion(const std::string& text);

// The silent abort: ends the current operation; the programs swallow it without a message.
class SilentAbort : public std::exception {
public:
    const char* what() const noexcept override { return "SilentAbort"; }
};

// How work run by RunReportingErrors ended.
enum class WorkOutcome { Completed, Aborted, Failed };

// Runs work the way the programs run an action: a SilentAbort ends it without a word (Aborted),
// any other std::exception is shown as an error with its text (Failed). What follows a failure
// is the caller's business.
template <class Work>
WorkOutcome RunReportingErrors(Work&& work) {
    try {
        std::forward<Work>(work)();
        return WorkOutcome::Completed;
    } catch (const SilentAbort&) {
        return WorkOutcome::Aborted;
    } catch (const std::exception& e) {
        ShowError(e.what());
        return WorkOutcome::Failed;
    }
}

// A text that should have been a number: the conversion error of the platform.
class ConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Shows "Interner Fehler im Modul [<module>]" with the detail and then throws SilentAbort.
[[noreturn]] void RaiseInternalError(std::string_view module, std::string_view detail);

}  // namespace zim
