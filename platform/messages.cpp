#include "platform/messages.h"

#include <iostream>

namespace zim {

namespace {

// Without a display the messages go to standard error; a question is answered "Nein".
class StderrPresenter : public MessagePresenter {
public:
    bool present(MessageKind kind, const std::string& text) override {
        const char* prefix = kind == MessageKind::Error ? "Fehler: " : "";
        std::cerr << prefix << text << std::endl;
        return false;
    }
};

StderrPresenter gStderrPresenter;
MessagePresenter* gPresenter = nullptr;

}  // namespace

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
    throw SilentAbort();
}

}  // namespace zim
