/*
 * Implements a framed bar of fixed-size tool buttons and places them by hand rather than with a
 * layout. AddButton creates each button and may join it to a numbered group; toggled signals from
 * grouped buttons go to buttonToggled, which keeps each group radio-like. ArrangeButtons
 * recomputes the positions after every add, alignment change, resize and show, because the Right
 * and Center positions depend on the panel's width. TzimSpeicherButtonPanel is this bar with two
 * buttons whose clicks are re-emitted as signals.
 */
#include "controls/button_panel.h"

#include <QIcon>
#include <QPixmap>

#include <algorithm>

namespace zim {

TzimMultiButtonPanel::TzimMultiButtonPanel(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setFixedHeight(kHeight);
    // The height is fixed at 28 so the bar keeps its size, while the width stretches with the
    // dialog.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TzimMultiButtonPanel::SetFlat(bool flat) {
    flat_ = flat;
    for (QToolButton* button : buttons_) {
        button->setAutoRaise(flat);
    }
}

void TzimMultiButtonPanel::SetButtonAlignment(Alignment alignment) {
    alignment_ = alignment;
    ArrangeButtons();
}

QToolButton* TzimMultiButtonPanel::AddButton(const QString& caption, const QString& hint,
                                             std::function<void()> onClick, bool allowAllUp, int groupIndex,
                                             const QString& glyph) {
    auto* button = new QToolButton(this);
    button->setText(caption);
    button->setToolTip(hint);
    button->setAutoRaise(flat_);
    button->setFixedSize(kButtonWidth, kButtonHeight);
    // Reached with Tab (never by a click), so the keyboard gets to every button.
    button->setFocusPolicy(Qt::TabFocus);
    if (!glyph.isEmpty()) {
        // A glyph resource holds two images side by side: normal and disabled.
        QPixmap pixmap(glyph);
        if (!pixmap.isNull()) {
            // For a 64-pixel-wide glyph, half is 32: the left 32 pixels become the normal icon and
            // the right 32 the disabled one; a 1-pixel image gives half 0, so the whole image is
            // used as normal with no disabled image.
            const int half = pixmap.width() / 2;
            QIcon icon;
            icon.addPixmap(pixmap.copy(0, 0, half > 0 ? half : pixmap.width(), pixmap.height()),
                           QIcon::Normal);
            if (half > 0) {
                icon.addPixmap(pixmap.copy(half, 0, half, pixmap.height()), QIcon::Disabled);
            }
            button->setIcon(icon);
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        }
    }
    // Only grouped buttons become checkable and go into groups_; with the default index 0, the
    // button is a plain push button.
    if (groupIndex > 0) {
        button->setCheckable(true);
        groups_.push_back({button, groupIndex, allowAllUp});
        connect(button, &QToolButton::toggled, this,
                [this, button](bool down) { buttonToggled(button, down); });
    }
    if (onClick) {
        connect(button, &QToolButton::clicked, this, [fn = std::move(onClick)] { fn(); });
    }
    buttons_.push_back(button);
    ArrangeButtons();
    return button;
}

void TzimMultiButtonPanel::buttonToggled(QToolButton* button, bool down) {
    // self is always found, because only buttons stored in groups_ are connected to this slot.
    const auto self =
        std::find_if(groups_.begin(), groups_.end(), [&](const GroupInfo& g) { return g.button == button; });
    // Checking one button unchecks the others of its group; each of those unchecks re-enters here
    // with down false, and since this button is already checked, nothing is re-checked.
    if (down) {
        for (const GroupInfo& other : groups_) {
            if (other.button != button && other.groupIndex == self->groupIndex && other.button->isChecked()) {
                other.button->setChecked(false);
            }
        }
    } else if (!self->allowAllUp) {
        // Releasing the down button of a group keeps it down unless all may be up.
        const bool anotherDown = std::any_of(groups_.begin(), groups_.end(), [&](const GroupInfo& g) {
            return g.button != button && g.groupIndex == self->groupIndex && g.button->isChecked();
        });
        if (!anotherDown) {
            // Signals are blocked so the re-check neither re-enters this slot nor emits toggled to
            // other listeners.
            const bool blocked = button->blockSignals(true);
            button->setChecked(true);
            button->blockSignals(blocked);
        }
    }
}

void TzimMultiButtonPanel::ArrangeButtons() {
    std::vector<QToolButton*> visible;
    int widths = 0;
    for (QToolButton* button : buttons_) {
        // Hidden buttons take no space; the sum uses each button's current width.
        if (!button->isHidden()) {
            visible.push_back(button);
            widths += button->width();
        }
    }
    if (visible.empty()) {
        return;
    }
    const int n = static_cast<int>(visible.size());
    // Left alignment starts 5 pixels in, with 5-pixel gaps.
    int left = 5;
    int gap = 5;
    switch (alignment_) {
        case Alignment::Left:
            break;
        case Alignment::Right:
            // Example: a panel 400 wide with two 80-pixel buttons gives left = 400 - 160 - 10 =
            // 230, so the buttons sit at 230 and 315 and end 5 pixels before the right edge.
            left = width() - widths - 5 * n;
            break;
        case Alignment::Center:
            // The free width is shared out evenly: with 400 wide and two buttons, gap = 240 / 3 =
            // 80, so the buttons sit at 80 and 240.
            gap = (width() - widths) / (n + 1);
            left = gap;
            break;
    }
    for (QToolButton* button : visible) {
        button->move(left, kButtonTop);
        left += button->width() + gap;
    }
}

void TzimMultiButtonPanel::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    ArrangeButtons();
}

void TzimMultiButtonPanel::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    ArrangeButtons();
}

TzimSpeicherButtonPanel::TzimSpeicherButtonPanel(QWidget* parent) : TzimMultiButtonPanel(parent) {
    // Both buttons are ungrouped; their clicks only re-emit the panel's signals, and the object
    // names make them findable by name.
    speichern_ = AddButton(QStringLiteral("&Speichern"), QStringLiteral("Speichern (F2)"),
                           [this] { emit OnSpeichernClick(); });
    abbruch_ = AddButton(QStringLiteral("&Abbruch"), QStringLiteral("Abbruch (Esc)"),
                         [this] { emit OnAbbruchClick(); });
    speichern_->setObjectName(QStringLiteral("bbSpeichern"));
    abbruch_->setObjectName(QStringLiteral("bbAbbruch"));
}

}  // namespace zim
