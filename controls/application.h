#pragma once
// The GUI side of the messages: the application object whose notify() is the one place
// where an exception escaping an event handler becomes an error box, and the presenter
// that shows the messages of platform/messages.h as message boxes.

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include <deque>
#include <vector>

#include "platform/messages.h"

namespace zim {

// Opens the message boxes. Tests use ScriptedMessageFacade instead, so no modal box opens.
class MessageFacade {
public:
    virtual ~MessageFacade() = default;
    // Shows the box centred on parent (or the screen) and returns true for "Ja".
    virtual bool show(MessageKind kind, const QString& title, const QString& text, QWidget* parent);
};

// Takes the answers in advance and records every message instead of showing it.
// A question without a queued answer is answered "Nein", as the preselected button would.
class ScriptedMessageFacade : public MessageFacade {
public:
    struct Shown {
        MessageKind kind;
        QString title;
        QString text;
    };

    void queueAnswer(bool yes) { answers_.push_back(yes); }
    const std::vector<Shown>& shown() const { return shown_; }
    void clear() {
        shown_.clear();
        answers_.clear();
    }

    bool show(MessageKind kind, const QString& title, const QString& text, QWidget* parent) override;

private:
    std::deque<bool> answers_;
    std::vector<Shown> shown_;
};

// Shows the messages as message boxes: error (beep, OK), information (OK), question
// ("Ja"/"Nein", "Nein" preselected); centred on the active window, titled with the
// application's name.
class GuiMessagePresenter : public MessagePresenter {
public:
    // facade nullptr: real message boxes.
    explicit GuiMessagePresenter(MessageFacade* facade = nullptr);
    void setFacade(MessageFacade* facade);

    bool present(MessageKind kind, const std::string& text) override;

private:
    MessageFacade defaultFacade_;
    MessageFacade* facade_;
};

// True when the application shows windows on a real display (not "offscreen" or "minimal").
bool HasDisplay();

// The application object of the GUI programs. It loads Qt's German texts; with a display it
// binds the message-box presenter for the lifetime of the object, without one the
// standard-error presenter stays.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    ~Application() override;

    // Every event passes here: an exception escaping an event handler is shown with the
    // error box (its text), a SilentAbort ends the handler without a word.
    bool notify(QObject* receiver, QEvent* event) override;

    GuiMessagePresenter& messagePresenter() { return presenter_; }
    // True when the constructor bound the message-box presenter (there is a display).
    bool showsMessageBoxes() const { return presenterBound_; }

private:
    GuiMessagePresenter presenter_;
    bool presenterBound_ = false;
};

}  // namespace zim
