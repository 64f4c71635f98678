/*
 * Builds the "Über zimWandblatt" dialog in its constructor: the version, a purpose line, an
 * optional homepage link, the licence and the data file's path, laid out top to bottom with a
 * close button. The labels that tests or callers may need are kept as public members and carry
 * object names.
 */
#include "editor/about_dialog.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QVBoxLayout>

#include "zim_version.h"

namespace zim {

namespace {

// Every label wraps its words, so long paths and the licence text break across lines instead of
// widening the dialog.
QLabel* NewLabel(const QString& name, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

}  // namespace

TAboutDialog::TAboutDialog(const std::string& dataFile, const std::string& homePage, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("am_Info"));
    setWindowTitle(QStringLiteral("Über zimWandblatt"));
    auto* layout = new QVBoxLayout(this);

    la_Version = NewLabel(QStringLiteral("la_Version"),
                          QStringLiteral("<b>zimWandblatt %1</b>").arg(QStringLiteral(ZIM_VERSION)), this);
    la_Version->setTextFormat(Qt::RichText);
    layout->addWidget(la_Version);
    layout->addWidget(NewLabel(QStringLiteral("la_Zweck"),
                               QStringLiteral("Ein Vier-Wochen-Kalender als Hintergrundbild des Desktops."),
                               this));
    if (!homePage.empty()) {
        // The label is created empty and filled with a link only when a homepage was given, so an
        // empty homePage adds no row.
        auto* link = NewLabel(QStringLiteral("la_Homepage"), QString(), this);
        const QString address = QString::fromStdString(homePage);
        // The address is HTML-escaped in both the href and the visible text, so characters such as
        // quotes or "<" cannot break the rich-text markup.
        link->setText(
            QStringLiteral("<a href=\"%1\">%2</a>").arg(address.toHtmlEscaped(), address.toHtmlEscaped()));
        link->setTextFormat(Qt::RichText);
        // Clicking the link opens it in the desktop's browser rather than emitting a signal the
        // dialog would have to handle.
        link->setOpenExternalLinks(true);
        link->setTextInteractionFlags(Qt::TextBrowserInteraction);
        layout->addWidget(link);
    }

    la_Lizenz = NewLabel(
        QStringLiteral("la_Lizenz"),
        QStringLiteral("Lizenz: GNU General Public License, Version 3 oder (nach Ihrer Wahl) jede spätere "
                       "Version (GPL-3.0-or-later). Das Programm wird ohne jede Gewährleistung "
                       "bereitgestellt."),
        this);
    layout->addWidget(la_Lizenz);

    const QString path = QString::fromStdString(dataFile);
    layout->addWidget(NewLabel(QStringLiteral("la_DateiTitel"), QStringLiteral("Datendatei:"), this));
    la_Datei = NewLabel(QStringLiteral("la_Datei"), path, this);
    // Selectable, so that the path can be copied; Tab reaches it.
    la_Datei->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // When no file exists at the path yet, the tooltip adds that it is not yet saved, so the shown
    // path is not mistaken for an existing file.
    la_Datei->setToolTip(QFileInfo::exists(path) ? path : path + QStringLiteral(" (noch nicht gespeichert)"));
    layout->addWidget(la_Datei);

    auto* buttons = new QDialogButtonBox(this);
    bb_Schliessen = buttons->addButton(QStringLiteral("&Schließen"), QDialogButtonBox::AcceptRole);
    bb_Schliessen->setObjectName(QStringLiteral("bb_Schliessen"));
    bb_Schliessen->setToolTip(QStringLiteral("Schließen (Esc)"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    // As the default button with focus, Enter closes the dialog.
    bb_Schliessen->setDefault(true);
    bb_Schliessen->setFocus();
    setMinimumWidth(420);
}

}  // namespace zim
