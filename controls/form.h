#pragma once
// The base of every window of the three programs: the Enter-as-Tab keyboard rule, the
// creating flag and the ShowFront hooks. Dialogs derive from Tak_Form (a QDialog), main
// windows that want menus and tool bars from Tak_MainForm (a QMainWindow); both share the
// behaviour through TakFormBase.

#include <QAbstractButton>
#include <QDialog>
#include <QKeyEvent>
#include <QMainWindow>
#include <QWidget>

namespace zim {

// True for the kinds of focused control in which Enter moves the focus like Tab: one-line
// edits of any kind (line edits, spin boxes, date edits), tree views, check boxes, grids and
// combo boxes (editable ones too).
bool EnterActsAsTab(const QWidget* focused);

template <class Base>
class TakFormBase : public Base {
public:
    explicit TakFormBase(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags())
        : Base(parent, flags) {}

    // The base creation step; every descendant calls it first in its constructor.
    virtual void FormCreate() {
        started_ = true;
        creating_ = true;
    }

    // Set by FormCreate and kept; nothing reads it beyond this accessor.
    bool Started() const { return started_; }
    // Set by FormCreate; descendants clear it once they are built (or at first activation)
    // and skip work while it is set.
    bool Creating() const { return creating_; }
    void SetCreating(bool creating) { creating_ = creating; }

    virtual void BeforeShowFront() {}
    virtual void ShowFront() {
        BeforeShowFront();
        this->show();
        this->raise();
        this->activateWindow();
    }
    virtual void AfterHook() {}

protected:
    // Key events arrive here only when the focused control did not take them, which is
    // where Windows would send its dialog-key message.
    void keyPressEvent(QKeyEvent* event) override {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            QWidget* focused = this->focusWidget();
            if (focused && this->isAncestorOf(focused)) {
                if (EnterActsAsTab(focused)) {
                    this->focusNextChild();
                    event->accept();
                    return;
                }
                // Outside a dialog Qt does not press a focused push button on Enter;
                // Windows does, so the form does it.
                auto* button = qobject_cast<QAbstractButton*>(focused);
                if (button && button->isEnabled() && !button->isCheckable()) {
                    button->click();
                    event->accept();
                    return;
                }
            }
        }
        Base::keyPressEvent(event);
    }

private:
    bool started_ = false;
    bool creating_ = false;
};

class Tak_Form : public TakFormBase<QDialog> {
    Q_OBJECT
public:
    explicit Tak_Form(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
};

class Tak_MainForm : public TakFormBase<QMainWindow> {
    Q_OBJECT
public:
    explicit Tak_MainForm(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
};

}  // namespace zim
