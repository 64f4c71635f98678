/*
 * Keeps the radio buttons both in a vector, for indexed access, and in an exclusive QButtonGroup
 * whose ids equal those indexes, so checkedId is ItemIndex; user clicks and index changes both end
 * in OnClick.
 */
#include "controls/radio_group.h"

#include <QVBoxLayout>

#include <algorithm>

namespace zim {

TzimRadioGroup::TzimRadioGroup(QWidget* parent) : TzimRadioGroup(QString(), QStringList(), parent) {}

TzimRadioGroup::TzimRadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent) {
    new QVBoxLayout(this);
    group_.setExclusive(true);
    connect(&group_, &QButtonGroup::idClicked, this, [this] { emit OnClick(); });
    SetItems(items);
}

QStringList TzimRadioGroup::Items() const {
    QStringList items;
    for (const QRadioButton* button : buttons_) {
        items << button->text();
    }
    return items;
}

void TzimRadioGroup::SetItems(const QStringList& items) {
    for (QRadioButton* button : buttons_) {
        group_.removeButton(button);
        delete button;
    }
    buttons_.clear();
    for (const QString& text : items) {
        auto* button = new QRadioButton(text, this);
        // The id is the position, e.g. the third item gets id 2, which ItemIndex then reports
        // through checkedId.
        group_.addButton(button, static_cast<int>(buttons_.size()));
        layout()->addWidget(button);
        buttons_.push_back(button);
    }
}

int TzimRadioGroup::ItemIndex() const {
    return group_.checkedId();
}

void TzimRadioGroup::SetItemIndex(int index) {
    // With three items, 7 becomes 2 and -5 becomes -1; an unchanged index returns without OnClick.
    index = std::clamp(index, -1, Count() - 1);
    if (index == ItemIndex()) {
        return;
    }
    if (index < 0) {
        // An exclusive group cannot clear its last check.
        group_.setExclusive(false);
        // Reached only when ItemIndex was not -1 (equal values returned above), so a checked
        // button exists.
        group_.checkedButton()->setChecked(false);
        group_.setExclusive(true);
    } else {
        buttons_[index]->setChecked(true);
    }
    emit OnClick();
}

}  // namespace zim
