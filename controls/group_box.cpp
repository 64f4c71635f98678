#include "controls/group_box.h"

#include <QEvent>

namespace zim {

Tzim_Groupbox::Tzim_Groupbox(QWidget* parent) : Tzim_Groupbox(QString(), parent) {}

Tzim_Groupbox::Tzim_Groupbox(const QString& caption, QWidget* parent) : QGroupBox(caption, parent) {
    setCheckable(true);
    setChecked(true);
    // QGroupBox enables or disables the contents itself when the check changes.
    connect(this, &QGroupBox::toggled, this, [this](bool on) { allEnabled_ = on; });
    connect(this, &QGroupBox::clicked, this, [this] { emit OnAfterClick(); });
}

void Tzim_Groupbox::SetAllEnabled(bool on) {
    allEnabled_ = on;
    setChecked(on);
}

void Tzim_Groupbox::changeEvent(QEvent* event) {
    // Only the group's own Enabled counts, not a disabled parent window.
    if (event->type() == QEvent::EnabledChange && testAttribute(Qt::WA_ForceDisabled) && isChecked()) {
        setChecked(false);
    }
    QGroupBox::changeEvent(event);
}

}  // namespace zim
