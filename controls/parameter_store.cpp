/*
 * Saves and restores the values of a form's named controls in an INI file, one section per form
 * class. Speichern and Laden collect the owner widget's named child widgets, filter them by Tag,
 * and call saveValue or loadValue on each one, which dispatch on the control's type, followed by
 * the SaveControl and LoadControl hooks. The file is the program settings file unless DateiName
 * names one, which is then opened for that call only. current_ points at the open file while the
 * controls are handled and is cleared by a scope guard. Signals run before, during and after each
 * operation.
 */
#include "controls/parameter_store.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

#include <memory>

#include "controls/button_panel.h"
#include "controls/color_button.h"
#include "controls/file_edit.h"
#include "controls/font_button.h"
#include "controls/group_box.h"
#include "controls/key_combo_box.h"
#include "controls/radio_group.h"
#include "core/data_folder.h"
#include "core/fonts.h"
#include "platform/scope_guard.h"

namespace zim {

namespace {

// The dynamic property that holds a control's tag; SetTag writes it and Tag reads it.
const char* const kTagProperty = "Tag";

std::string Utf8(const QString& s) {
    return s.toStdString();
}
QString FromUtf8(const std::string& s) {
    return QString::fromStdString(s);
}

// E.g. name Notes and index 2 give the key Notes_2.
std::string IndexedKey(const std::string& name, int index) {
    return name + "_" + std::to_string(index);
}

// Lines as a Windows string list sees a text: a final line break adds no empty line.
QStringList LinesOf(const QString& text) {
    // Empty text gives no lines rather than one empty line.
    if (text.isEmpty()) {
        return {};
    }
    // E.g. "a\nb\n" splits into a, b and an empty string, and the empty last entry is removed; an
    // empty line in the middle stays.
    QStringList lines = text.split(QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n'))) {
        lines.removeLast();
    }
    return lines;
}

QStringList ReadLines(const IniFile& file, const std::string& section, const std::string& name) {
    QStringList lines;
    for (int i = 0;; ++i) {
        // The end marker as default tells a missing key from a stored empty line; reading stops at
        // the first missing index.
        const std::string line = file.readString(section, IndexedKey(name, i), TzimParameter::kEndMarker);
        if (line == TzimParameter::kEndMarker) {
            break;
        }
        lines << FromUtf8(line);
    }
    return lines;
}

void WriteLines(IniFile& file, const std::string& section, const std::string& name,
                const QStringList& lines) {
    // Only existing lines are written; Speichern erases the section first, so no lines from an
    // earlier, longer list remain.
    for (int i = 0; i < lines.size(); ++i) {
        file.writeString(section, IndexedKey(name, i), Utf8(lines[i]));
    }
}

// Controls whose inner widgets are parts of the control, not controls of the form.
bool IsLeafControl(const QWidget* w) {
    // These are not descended into, so their inner editors and buttons are not stored as separate
    // controls.
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const TzimPathEdit*>(w) ||
           qobject_cast<const TzimRadioGroup*>(w) || qobject_cast<const QToolBar*>(w) ||
           qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
           qobject_cast<const QListWidget*>(w) || qobject_cast<const QAbstractButton*>(w) ||
           // The speed buttons of a button bar belong to the bar.
           qobject_cast<const TzimMultiButtonPanel*>(w);
}

void CollectControls(const QObject* parent, std::vector<QObject*>& out) {
    // Walks the whole widget tree below the owner, depth first.
    for (QObject* child : parent->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget) {
            continue;
        }
        const QString name = widget->objectName();
        // The object name is the INI key, so unnamed widgets and Qt's own internal widgets, named
        // with qt_, are skipped; their children are still searched.
        if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_"))) {
            out.push_back(widget);
        }
        if (!IsLeafControl(widget)) {
            CollectControls(widget, out);
        }
    }
}

// The checkable tool buttons and actions of a tool bar, with the name that keys each.
struct ToolItem {
    std::string name;
    QAction* action = nullptr;
    QToolButton* button = nullptr;
    // The button is used when one is set, otherwise the action; ToolItems always sets one of the
    // two.
    bool checked() const { return button ? button->isChecked() : action->isChecked(); }
    void setChecked(bool on) const {
        if (button) {
            button->setChecked(on);
        } else {
            action->setChecked(on);
        }
    }
};

std::vector<ToolItem> ToolItems(QToolBar* bar) {
    std::vector<ToolItem> items;
    for (QAction* action : bar->actions()) {
        auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
        ToolItem item;
        // A button whose default action is not this action is a separate widget hosting its own
        // state.
        if (button && button->defaultAction() != action) {
            // A tool button placed on the bar as a widget.
            if (!button->isCheckable()) {
                continue;
            }
            item.button = button;
            item.name = Utf8(button->objectName());
        } else {
            if (!action->isCheckable()) {
                continue;
            }
            item.action = action;
            // The action's name, or the button's name when the action has none and a button shows
            // it.
            item.name = Utf8(!action->objectName().isEmpty() || !button ? action->objectName()
                                                                        : button->objectName());
        }
        // Items with no name are skipped, since the name is the key.
        if (!item.name.empty()) {
            items.push_back(item);
        }
    }
    return items;
}

}  // namespace

void SetTag(QWidget* control, int tag) {
    control->setProperty(kTagProperty, tag);
}

int Tag(const QObject* control) {
    // A control without the property reads as tag 0.
    return control->property(kTagProperty).toInt();
}

TzimParameter::TzimParameter(QObject* owner) : QObject(owner) {}

bool TzimParameter::Selected(int tag) const {
    // With no filter set, every control is handled.
    if (tagExclusive_ == 0 && tagInclusive_ == 0) {
        return true;
    }
    // E.g. inclusive 3 with exclusive 0 handles only tag 3; exclusive 5 with inclusive 0 handles
    // every tag but 5.
    return (tagInclusive_ != 0 && tag == tagInclusive_) || (tagExclusive_ != 0 && tag != tagExclusive_);
}

std::string TzimParameter::Section() const {
    const QObject* owner = parent();
    // An owner that is not a widget, or no owner at all, uses the Standard section.
    if (!owner || !owner->isWidgetType()) {
        return "Standard";
    }
    // The class name without its namespace, e.g. a::b::Form gives Form, so each form class keeps
    // its own section.
    std::string name = owner->metaObject()->className();
    const auto colons = name.rfind("::");
    if (colons != std::string::npos) {
        name.erase(0, colons + 2);
    }
    return name;
}

std::vector<QObject*> TzimParameter::Controls() const {
    std::vector<QObject*> controls;
    if (parent()) {
        CollectControls(parent(), controls);
    }
    return controls;
}

IniFile& TzimParameter::OpenFile(std::unique_ptr<IniFile>& own) const {
    // A blank name returns the shared settings file and leaves own empty; otherwise own holds the
    // file and must outlive the reference returned.
    const QString fileName = dateiName_.trimmed();
    if (fileName.isEmpty()) {
        return ProgramSettingsFile();
    }
    own = std::make_unique<IniFile>(Utf8(fileName));
    return *own;
}

void TzimParameter::Speichern() {
    if (!parent()) {
        return;
    }
    // Raised before the file is opened.
    emit OnBeforeSpeichern();
    std::unique_ptr<IniFile> own;
    IniFile& file = OpenFile(own);
    const std::string section = Section();
    {
        current_ = &file;
        // Clears current_ however the block is left, exceptions included.
        const ScopeGuard forgetFile([this] { current_ = nullptr; });
        // The section is written anew, so emptied lists and renamed controls leave no old keys
        // behind.
        file.eraseSection(section);
        for (QObject* control : Controls()) {
            if (!Selected(Tag(control))) {
                continue;
            }
            // The value is written first, so a SaveControl override can overwrite it or add keys.
            saveValue(file, control, section);
            SaveControl(file, control, section);
        }
        // Raised before the file is saved, while current_ still points at it, so handlers can add
        // their own keys.
        emit OnSpeichern();
        file.save();
    }
    // Raised after current_ has been cleared.
    emit OnAfterSpeichern();
}

void TzimParameter::Laden() {
    if (!parent()) {
        return;
    }
    const QString fileName = dateiName_.trimmed();
    // A named file that does not exist loads nothing and raises no signals.
    if (!fileName.isEmpty() && !QFileInfo(fileName).isFile()) {
        return;
    }
    emit OnBeforeLaden();
    std::unique_ptr<IniFile> own;
    IniFile& file = OpenFile(own);
    const std::string section = Section();
    {
        current_ = &file;
        const ScopeGuard forgetFile([this] { current_ = nullptr; });
        for (QObject* control : Controls()) {
            if (!Selected(Tag(control))) {
                continue;
            }
            // The value is read first, then LoadControl can adjust the control.
            loadValue(file, control, section);
            LoadControl(file, control, section);
        }
        // Raised while current_ still points at the file.
        emit OnLaden();
    }
    emit OnAfterLaden();
}

void TzimParameter::SaveControl(IniFile&, QObject*, const std::string&) {}

void TzimParameter::LoadControl(IniFile&, QObject*, const std::string&) {}

void TzimParameter::saveValue(IniFile& file, QObject* control, const std::string& section) {
    const std::string name = Utf8(control->objectName());
    // The first type that matches wins, so the key combo box comes before the plain QComboBox it
    // derives from.
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        file.writeString(section, name, Utf8(edit->text()));
    } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(control)) {
        // The shown text, including any prefix and suffix, which loadValue feeds back through the
        // spin box's line edit.
        file.writeString(section, name, Utf8(spin->text()));
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) {
        // Stored as one key per line, Name_0, Name_1 and so on.
        WriteLines(file, section, name, LinesOf(memo->toPlainText()));
    } else if (auto* rich = qobject_cast<QTextEdit*>(control)) {
        WriteLines(file, section, name, LinesOf(rich->toPlainText()));
    } else if (auto* keys = qobject_cast<TzimKeyComboBox*>(control)) {
        // The key is stored, not the shown text or the index.
        file.writeString(section, name, Utf8(keys->Key()));
    } else if (auto* color = qobject_cast<TzimColorButton*>(control)) {
        file.writeInteger(section, name, color->Color());
    } else if (auto* font = qobject_cast<TzimFontButton*>(control)) {
        file.writeString(section, name, FontToText(font->FontSpec()));
    } else if (auto* path = qobject_cast<TzimPathEdit*>(control)) {
        file.writeString(section, name, Utf8(StripQuotes(path->Text())));
    } else if (auto* group = qobject_cast<Tzim_Groupbox*>(control)) {
        file.writeBool(section, name, group->AllEnabled());
    } else if (qobject_cast<QCheckBox*>(control) || qobject_cast<QRadioButton*>(control)) {
        // Both types are QAbstractButtons, so the cast reaches isChecked.
        file.writeBool(section, name, static_cast<QAbstractButton*>(control)->isChecked());
    } else if (auto* tool = qobject_cast<QToolButton*>(control)) {
        // A tool button that cannot be checked stores nothing.
        if (tool->isCheckable()) {
            file.writeBool(section, name, tool->isChecked());
        }
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        // The index, -1 when nothing is selected.
        file.writeInteger(section, name, combo->currentIndex());
    } else if (auto* radios = qobject_cast<TzimRadioGroup*>(control)) {
        file.writeInteger(section, name, radios->ItemIndex());
    } else if (auto* list = qobject_cast<QListWidget*>(control)) {
        // The row goes under the plain name and the items under Name_0, Name_1 and so on, so the
        // keys do not collide.
        file.writeInteger(section, name, list->currentRow());
        QStringList items;
        for (int i = 0; i < list->count(); ++i) {
            items << list->item(i)->text();
        }
        WriteLines(file, section, name, items);
    } else if (auto* bar = qobject_cast<QToolBar*>(control)) {
        // Each checkable item is stored under its own name, not the bar's.
        for (const ToolItem& item : ToolItems(bar)) {
            file.writeBool(section, item.name, item.checked());
        }
    }
}

void TzimParameter::loadValue(IniFile& file, QObject* control, const std::string& section) {
    const std::string name = Utf8(control->objectName());
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        // Every read passes the control's current value as default, so a missing key leaves the
        // control as it is.
        edit->setText(FromUtf8(file.readString(section, name, Utf8(edit->text()))));
    } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(control)) {
        // Through the spin box's own line edit, so prefix, suffix and date format apply; a
        // text it cannot read leaves the current value.
        if (auto* inner = spin->findChild<QLineEdit*>()) {
            inner->setText(FromUtf8(file.readString(section, name, Utf8(spin->text()))));
            // Makes the spin box take the text as its value.
            spin->interpretText();
        }
    } else if (qobject_cast<QPlainTextEdit*>(control) || qobject_cast<QTextEdit*>(control)) {
        // Before the form was ever saved nothing is cleared, so the form keeps what it shows.
        if (!file.sectionExists(section)) {
            return;
        }
        // A section without these lines gives empty text and clears the control.
        const QString text = ReadLines(file, section, name).join(QLatin1Char('\n'));
        if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) {
            memo->setPlainText(text);
        } else {
            static_cast<QTextEdit*>(control)->setPlainText(text);
        }
    } else if (auto* keys = qobject_cast<TzimKeyComboBox*>(control)) {
        keys->SetKey(FromUtf8(file.readString(section, name, Utf8(keys->Key()))));
    } else if (auto* color = qobject_cast<TzimColorButton*>(control)) {
        color->SetColor(file.readInteger(section, name, color->Color()));
    } else if (auto* font = qobject_cast<TzimFontButton*>(control)) {
        TFontSpec spec = font->FontSpec();
        // The button's current spec goes in and is written back with whatever TextToFont leaves in
        // it.
        TextToFont(file.readString(section, name, ""), spec);
        font->SetFontSpec(spec);
    } else if (auto* path = qobject_cast<TzimPathEdit*>(control)) {
        path->SetText(StripQuotes(FromUtf8(file.readString(section, name, Utf8(path->Text())))));
    } else if (auto* group = qobject_cast<Tzim_Groupbox*>(control)) {
        // SetAllEnabled also ticks or clears the title check box.
        group->SetAllEnabled(file.readBool(section, name, group->AllEnabled()));
    } else if (qobject_cast<QCheckBox*>(control) || qobject_cast<QRadioButton*>(control)) {
        auto* button = static_cast<QAbstractButton*>(control);
        button->setChecked(file.readBool(section, name, button->isChecked()));
    } else if (auto* tool = qobject_cast<QToolButton*>(control)) {
        if (tool->isCheckable()) {
            tool->setChecked(file.readBool(section, name, tool->isChecked()));
        }
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        // The stored index is applied as it is.
        combo->setCurrentIndex(file.readInteger(section, name, combo->currentIndex()));
    } else if (auto* radios = qobject_cast<TzimRadioGroup*>(control)) {
        radios->SetItemIndex(file.readInteger(section, name, radios->ItemIndex()));
    } else if (auto* list = qobject_cast<QListWidget*>(control)) {
        // A list box that was never stored keeps its items.
        if (!file.valueExists(section, name)) {
            return;
        }
        // Cleared first so the stored items are not added after the old ones.
        list->clear();
        list->addItems(ReadLines(file, section, name));
        // The row is set after the items exist.
        list->setCurrentRow(file.readInteger(section, name, list->currentRow()));
    } else if (auto* bar = qobject_cast<QToolBar*>(control)) {
        for (const ToolItem& item : ToolItems(bar)) {
            // Each item uses its own name as the key, with its current state as default.
            item.setChecked(file.readBool(section, item.name, item.checked()));
        }
    }
}

}  // namespace zim
