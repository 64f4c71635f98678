/*
 * Keeps file and folder names free of CR, LF and NUL, and turns "description|pattern" filter
 * strings into QFileDialog's form. TzimPathEdit pairs a line edit with a browse button. Browse
 * strips quotes from the text, asks chooser_ if one is set or else the subclass's RunDialog,
 * checks the result, and then sets the text and raises OnChange. Typed or pasted text is checked
 * by a validator that is installed on the inner edit.
 */
#include "controls/file_edit.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QStyle>
#include <QTimer>
#include <QValidator>

#include "platform/messages.h"

namespace zim {

namespace {

// Refuses text with a line break. The message is shown after the edit: a modal box in the
// middle of it would run events while the line edit is half-way through changing its text.
class LineBreakValidator : public QValidator {
public:
    explicit LineBreakValidator(QLineEdit* edit) : QValidator(edit), edit_(edit) {}

    // Invalid makes the line edit drop the change. messageDue_ lets only one message be queued per
    // burst of refused edits, until the timer has run.
    State validate(QString& input, int&) const override {
        if (!HasLineBreak(input))
            return Acceptable;
        if (!messageDue_) {
            messageDue_ = true;
            // A zero-delay timer shows the box once the line edit has finished its change. edit_
            // is the context object, and it also owns the validator, so the lambda never outlives
            // `this`.
            QTimer::singleShot(0, edit_, [this] {
                messageDue_ = false;
                ShowError(kLineBreakInFileName);
            });
        }
        return Invalid;
    }

private:
    QLineEdit* edit_;
    mutable bool messageDue_ = false;
};

}  // namespace

bool HasLineBreak(const QString& name) {
    for (const QChar c : name) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c.unicode() == 0)
            return true;
    }
    return false;
}

bool AcceptFileName(const QString& name) {
    if (!HasLineBreak(name))
        return true;
    ShowError(kLineBreakInFileName);
    return false;
}

void RefuseLineBreaks(QLineEdit* edit) {
    edit->setValidator(new LineBreakValidator(edit));
}

QString StripQuotes(const QString& text) {
    if (text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"'))) {
        return text.mid(1, text.size() - 2);
    }
    return text;
}

QString QtFileFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // Parts are taken in pairs and an unpaired last part is ignored. For example,
    // "ICS-Dateien|*.ics;*.ical" becomes "ICS-Dateien (*.ics *.ical)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
    }
    return filters.join(QStringLiteral(";;"));
}

TzimPathEdit::TzimPathEdit(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    edit_ = new QLineEdit(this);
    browse_ = new QToolButton(this);
    browse_->setText(QStringLiteral("…"));
    browse_->setToolTip(QStringLiteral("Durchsuchen"));
    // Tab focus only, so a click on the button leaves the keyboard focus in the line edit.
    browse_->setFocusPolicy(Qt::TabFocus);
    layout->addWidget(edit_);
    layout->addWidget(browse_);
    RefuseLineBreaks(edit_);
    setFocusProxy(edit_);
    setSizePolicy(edit_->sizePolicy());
    connect(browse_, &QToolButton::clicked, this, &TzimPathEdit::Browse);
    // textEdited fires only for user edits, not for setText. For that reason, SetText raises no
    // OnChange, and Browse emits it itself.
    connect(edit_, &QLineEdit::textEdited, this, &TzimPathEdit::OnChange);
}

void TzimPathEdit::SetText(const QString& text) {
    if (AcceptFileName(text))
        edit_->setText(text);
}

void TzimPathEdit::Browse() {
    const QString current = StripQuotes(Text());
    const QString chosen = chooser_ ? chooser_(this, current) : RunDialog(current);
    // A cancelled dialog returns an empty string and changes nothing.
    if (chosen.isEmpty() || !AcceptFileName(chosen)) {
        return;
    }
    SetText(chosen);
    emit OnChange();
}

TzimFileEdit::TzimFileEdit(QWidget* parent) : TzimPathEdit(parent) {
    BrowseButton()->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    BrowseButton()->setToolButtonStyle(Qt::ToolButtonIconOnly);
}

QString TzimFileEdit::RunDialog(const QString& current) {
    return QFileDialog::getOpenFileName(this, QString(), current, QtFileFilter(filter_));
}

TzimFolderEdit::TzimFolderEdit(QWidget* parent) : TzimPathEdit(parent) {
    BrowseButton()->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    BrowseButton()->setToolButtonStyle(Qt::ToolButtonIconOnly);
}

QString TzimFolderEdit::RunDialog(const QString& current) {
    return QFileDialog::getExistingDirectory(this, QString(), current);
}

}  // namespace zim
