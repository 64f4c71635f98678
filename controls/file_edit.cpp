#include "controls/file_edit.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QStyle>

namespace zim {

QString StripQuotes(const QString& text) {
    if (text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"'))) {
        return text.mid(1, text.size() - 2);
    }
    return text;
}

QString QtFileFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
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
    browse_->setFocusPolicy(Qt::TabFocus);
    layout->addWidget(edit_);
    layout->addWidget(browse_);
    setFocusProxy(edit_);
    setSizePolicy(edit_->sizePolicy());
    connect(browse_, &QToolButton::clicked, this, &TzimPathEdit::Browse);
    connect(edit_, &QLineEdit::textEdited, this, &TzimPathEdit::OnChange);
}

void TzimPathEdit::Browse() {
    const QString current = StripQuotes(Text());
    const QString chosen = chooser_ ? chooser_(this, current) : RunDialog(current);
    if (chosen.isEmpty()) {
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
