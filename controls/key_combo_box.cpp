/*
 * An editable combo box that maps each item position to a key in the parallel keys_ list and turns
 * typed characters into a search over the item texts. SetKey, AddKey and Clear move the selection
 * through showIndex with signals blocked, so only user actions raise OnChange: picking or editing
 * text goes through textPicked, typing a character through searchTyped. Key presses reach
 * handleKey either on the box itself or, through the event filter, on its line edit.
 * StateIndexOfCode is a separate lookup in the federal state table.
 */
#include "controls/key_combo_box.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include "core/federal_states.h"

namespace zim {

TzimKeyComboBox::TzimKeyComboBox(QWidget* parent) : QComboBox(parent) {
    // Editable, so the typed prefix can be shown selected; every printable key is taken by
    // the search, so the user cannot type free text.
    setEditable(true);
    // No insertion, so edited text never adds an item that would have no key.
    setInsertPolicy(QComboBox::NoInsert);
    // Without a completer, typing is left to the prefix search.
    setCompleter(nullptr);
    setMaxVisibleItems(8);
    // An editable box sends key presses to its line edit, so the filter is needed to see them.
    lineEdit()->installEventFilter(this);
    // A picked item and edited text both resolve the key through textPicked.
    connect(this, &QComboBox::textActivated, this, &TzimKeyComboBox::textPicked);
    connect(lineEdit(), &QLineEdit::textEdited, this, &TzimKeyComboBox::textPicked);
}

void TzimKeyComboBox::SetKey(const QString& value) {
    const QString key = value.trimmed();
    // -1 when the trimmed key is not listed.
    const int index = keys_.indexOf(key);
    // Unchanged, unless the box shows nothing for the key it holds (a key that was not in the
    // list leaves the empty key behind).
    if (key == key_ && index == currentIndex()) {
        return;
    }
    if (index >= 0) {
        key_ = key;
        showIndex(index);
    } else {
        key_.clear();
        showIndex(-1);
    }
}

void TzimKeyComboBox::SetErsterEintrag(const QString& text) {
    ersterEintrag_ = text;
    // Only while nothing is selected, so a selected item's text is not overwritten.
    if (currentIndex() < 0) {
        setEditText(ersterEintrag_);
    }
}

void TzimKeyComboBox::AddKey(const QString& key, const QString& text) {
    // Duplicates are skipped to keep keys_ aligned with the item indices.
    if (keys_.contains(key)) {
        return;
    }
    keys_.append(key);
    addItem(text);
    // A key set before its item existed is shown as soon as that item is added.
    if (key == key_) {
        showIndex(count() - 1);
    } else if (count() == 1) {
        // QComboBox selects the first item added; the box keeps showing ErsterEintrag.
        showIndex(-1);
    }
}

void TzimKeyComboBox::Clear() {
    keys_.clear();
    clear();
    // Resets the wrap-around search so it starts again from the first item.
    lastFound_ = -1;
    showIndex(-1);
}

void TzimKeyComboBox::showIndex(int index) {
    // Blocking keeps programmatic changes from reaching textPicked and OnChange; the previous
    // block state is restored afterwards.
    const bool blocked = blockSignals(true);
    setCurrentIndex(index);
    if (index < 0) {
        // An editable box keeps its old text at index -1, so ErsterEintrag is written in
        // explicitly.
        setEditText(ersterEintrag_);
    }
    blockSignals(blocked);
}

void TzimKeyComboBox::textPicked(const QString& text) {
    int index = -1;
    // Case-insensitive and first match wins, so of two equal texts the first item's key is taken;
    // text that matches no item clears the key but still raises OnChange.
    for (int i = 0; i < count(); ++i) {
        if (itemText(i).compare(text, Qt::CaseInsensitive) == 0) {
            index = i;
            break;
        }
    }
    if (index >= 0 && index < keys_.size()) {
        key_ = keys_[index];
    } else {
        key_.clear();
    }
    emit OnChange();
}

void TzimKeyComboBox::focusInEvent(QFocusEvent* event) {
    prefix_.clear();
    QComboBox::focusInEvent(event);
}

void TzimKeyComboBox::keyPressEvent(QKeyEvent* event) {
    if (!handleKey(event)) {
        QComboBox::keyPressEvent(event);
    }
}

bool TzimKeyComboBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lineEdit()) {
        if (event->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent*>(event))) {
            return true;
        }
        if (event->type() == QEvent::FocusIn) {
            prefix_.clear();
        }
    }
    return QComboBox::eventFilter(watched, event);
}

bool TzimKeyComboBox::handleKey(QKeyEvent* event) {
    // Backspace restarts the search instead of deleting text.
    if (event->key() == Qt::Key_Backspace) {
        prefix_.clear();
        lineEdit()->deselect();
        event->accept();
        return true;
    }
    const QString text = event->text();
    // Control characters, DEL and Ctrl or Meta combinations go to normal handling; e.g. Enter
    // carries text below 32, so it reaches the form's Enter-as-Tab rule.
    if (text.isEmpty() || text.at(0).unicode() < 32 || text.at(0).unicode() == 127 ||
        (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
        return false;
    }
    for (const QChar c : text) {
        searchTyped(c);
    }
    event->accept();
    return true;
}

void TzimKeyComboBox::searchTyped(QChar typed) {
    const QString upper = QString(typed).toUpper();
    // Only the last character counts and the search starts after the last hit; e.g. with items
    // Berlin, Bayern, Bremen, typing B four times selects Berlin, Bayern, Bremen, then Berlin
    // again.
    if (wraparound_) {
        prefix_ = upper;
        const int n = count();
        int found = -1;
        // With no items the loop does not run, so the modulo never divides by zero.
        for (int step = 1; step <= n && found < 0; ++step) {
            const int i = (lastFound_ + step) % n;
            if (itemText(i).toUpper().startsWith(prefix_)) {
                found = i;
            }
        }
        if (found < 0) {
            return;
        }
        lastFound_ = found;
        SetKey(found < keys_.size() ? keys_[found] : QString());
        emit OnChange();
        return;
    }

    // The prefix grows with each character, and when no item starts with it the last character is
    // chopped until one does; e.g. with Bayern and Berlin, typing B, E, X finds Bayern, Berlin,
    // and Berlin again with the X dropped.
    prefix_ += upper;
    int found = -1;
    while (!prefix_.isEmpty()) {
        for (int i = 0; i < count(); ++i) {
            if (itemText(i).toUpper().startsWith(prefix_)) {
                found = i;
                break;
            }
        }
        if (found >= 0) {
            break;
        }
        prefix_.chop(1);
    }
    if (found < 0) {
        return;
    }
    SetKey(found < keys_.size() ? keys_[found] : QString());
    // Selects the matched prefix so the rest of the item's text shows unselected after it.
    lineEdit()->setSelection(0, prefix_.size());
    emit OnChange();
}

int StateIndexOfCode(const QString& code) {
    const std::string wanted = code.toStdString();
    for (std::size_t i = 0; i < std::size(FederalStates); ++i) {
        if (FederalStates[i].Code == wanted) {
            return static_cast<int>(i);
        }
    }
    // The fallback for codes not in the table, the empty code included.
    return 9;
}

}  // namespace zim
