/*
 * Turns the MessageKind messages into Qt dialogs and keeps the GUI application from losing
 * exceptions. MessageFacade::show builds one modal QMessageBox per call, while
 * ScriptedMessageFacade records each call and answers questions from its queue instead.
 * GuiMessagePresenter picks a parent window and a title, then hands the text to whichever facade
 * it holds. Application installs that presenter only when HasDisplay is true, removes it again in
 * its destructor, and routes every event through notify.
 */
#include "controls/application.h"

#include "controls/qt_texts.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QWidget>

#include <exception>

namespace zim {

bool MessageFacade::show(MessageKind kind, const QString& title, const QString& text, QWidget* parent) {
    QMessageBox box(parent);
    box.setWindowTitle(title);
    box.setText(text);
    switch (kind) {
        case MessageKind::Error:
            box.setIcon(QMessageBox::Critical);
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case MessageKind::Information:
            box.setIcon(QMessageBox::Information);
            box.setStandardButtons(QMessageBox::Ok);
            break;
        // A question returns here, after its own exec: the answer is true only for a click on
        // "Ja", so Escape or closing the box counts as "Nein".
        case MessageKind::Question: {
            box.setIcon(QMessageBox::Question);
            QPushButton* yes = box.addButton(QStringLiteral("&Ja"), QMessageBox::YesRole);
            QPushButton* no = box.addButton(QStringLiteral("&Nein"), QMessageBox::NoRole);
            box.setDefaultButton(no);
            box.setEscapeButton(no);
            box.exec();
            return box.clickedButton() == yes;
        }
    }
    // Only error and information boxes reach this point, and they always return false.
    box.exec();
    return false;
}

bool ScriptedMessageFacade::show(MessageKind kind, const QString& title, const QString& text, QWidget*) {
    shown_.push_back({kind, title, text});
    // Every call is recorded first, even when it returns false; only questions take an answer from
    // the queue, in the order the answers were queued.
    if (kind != MessageKind::Question || answers_.empty()) {
        return false;
    }
    const bool answer = answers_.front();
    answers_.pop_front();
    return answer;
}

// A null facade falls back to the member default, so facade_ is never null.
GuiMessagePresenter::GuiMessagePresenter(MessageFacade* facade)
    : facade_(facade ? facade : &defaultFacade_) {}

void GuiMessagePresenter::setFacade(MessageFacade* facade) {
    facade_ = facade ? facade : &defaultFacade_;
}

bool GuiMessagePresenter::present(MessageKind kind, const std::string& text) {
    if (kind == MessageKind::Error) {
        QApplication::beep();
    }
    // The modal dialog on top wins over the active main window; with neither, parent stays null.
    QWidget* parent = QApplication::activeModalWidget();
    if (!parent) {
        parent = QApplication::activeWindow();
    }
    QString title = QGuiApplication::applicationDisplayName();
    if (title.isEmpty()) {
        title = QCoreApplication::applicationName();
    }
    return facade_->show(kind, title, QString::fromStdString(text), parent);
}

bool HasDisplay() {
    // Without a QApplication instance (for example, a plain QGuiApplication) no widget can be
    // shown, whatever the platform is.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        return false;
    }
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal") &&
           platform != QLatin1String("minimalegl");
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    InstallGermanQtTexts(*this);
    if (HasDisplay()) {
        SetMessagePresenter(&presenter_);
        presenterBound_ = true;
    }
}

Application::~Application() {
    // The presenter is removed only while it is still the current one, so a presenter set later by
    // others stays in place.
    if (presenterBound_ && CurrentMessagePresenter() == &presenter_) {
        SetMessagePresenter(nullptr);
    }
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        bool handled = false;
        RunReportingErrors([&] { handled = QApplication::notify(receiver, event); });
        return handled;
    } catch (...) {
        // Nothing may leave the event loop: Qt's own frames cannot pass exceptions on.
        ShowError("Unbekannter Fehler");
    }
    // Reached only after the catch above, so the event counts as unhandled.
    return false;
}

}  // namespace zim
