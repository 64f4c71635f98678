/*
 * Decides which focused controls turn Enter into a focus move for TakFormBase::keyPressEvent, and
 * defines the dialog and main-window forms, whose constructors only pass parent and window flags
 * to the shared template.
 */
#include "controls/form.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <QTreeView>

namespace zim {

// A null focus widget never moves the focus.
bool EnterActsAsTab(const QWidget* focused) {
    if (!focused) {
        return false;
    }
    // qobject_cast also matches subclasses, so date edits count through QAbstractSpinBox.
    if (qobject_cast<const QLineEdit*>(focused) || qobject_cast<const QAbstractSpinBox*>(focused) ||
        qobject_cast<const QCheckBox*>(focused) || qobject_cast<const QComboBox*>(focused) ||
        qobject_cast<const QTreeView*>(focused) || qobject_cast<const QTableView*>(focused)) {
        return true;
    }
    return false;
}

Tak_Form::Tak_Form(QWidget* parent, Qt::WindowFlags flags) : TakFormBase<QDialog>(parent, flags) {}

Tak_MainForm::Tak_MainForm(QWidget* parent, Qt::WindowFlags flags)
    : TakFormBase<QMainWindow>(parent, flags) {}

}  // namespace zim
