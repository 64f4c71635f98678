#pragma once
// The date field of every form of the editor and of the navigator: a masked text
// "dd.mm.yyyy" whose dots stay in place. Digits overwrite from the cursor and step over the
// dots, "." or "," moves on to the next part, Backspace and Delete blank digits, every other
// character is refused; a calendar drops down (German, Monday first) from the button at the
// right end or with Alt+Down or F4. The field may be empty, which reads as day 0 of the date
// type (30.12.1899), as does a text that is no date.

#include <QDate>
#include <QLineEdit>
#include <QString>

#include <optional>

#include "core/date_time.h"

class QCalendarWidget;
class QFrame;

namespace zim {

QDate QDateOf(TDateTime date);
TDateTime TDateTimeOf(const QDate& date);

// The century of a two-digit year: the hundred years from 50 years before the current year
// to 49 years after it (in 2024: "74" is 1974, "73" is 2073), so a recent birthday and an
// appointment of the coming decades both come out right.
int ExpandTwoDigitYear(int twoDigitYear, int currentYear);

// A whole date in one of the forms a user pastes or types: "20.01.2027", "20.1.27" (also
// with "," as the separator) or "2027-01-20"; blanks around it are ignored. Nothing for any
// other text and for an impossible date.
std::optional<QDate> ReadDateText(const QString& text, int currentYear);

class TzimDateEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TzimDateEdit(QWidget* parent = nullptr);

    // The date of the text, completed as leaving the field completes it; 0 when the field is
    // empty or its text is no date.
    TDateTime Date() const;
    // A date of 0 or less, or beyond the year 9999, empties the field.
    void SetDate(TDateTime date);
    bool IsEmpty() const;
    void Clear();

    // Pads a one-digit day or month with a zero and expands a two-digit year, as leaving the
    // field does.
    void Complete();
    // Takes a pasted text: a whole date replaces the field, digits alone are typed from the
    // cursor, anything else is refused.
    void PasteText(const QString& text);

    QCalendarWidget* calendarWidget() const { return calendar_; }
    // Drops the calendar down below the field, on the field's date (or today's month).
    void ShowCalendar();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The blank of the mask and the text of an empty field.
    static constexpr QChar kBlank = QLatin1Char(' ');
    static QString EmptyText();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void typeDigit(QChar digit);
    void nextPart();
    void backspace();
    void deleteForward();
    void cutSelection();
    void clearSelection();
    // Writes the text and puts the cursor (or a selection of `length` characters) at `pos`.
    void apply(const QString& text, int pos, int length = 0);
    // Any text a program sets is brought into the mask's shape.
    void conformText();
    void updateLook();
    void takeCalendarDate(const QDate& date);
    int currentYear() const;

    QFrame* popup_ = nullptr;
    QCalendarWidget* calendar_ = nullptr;
    bool conforming_ = false;
    // Where the cursor stood after the last typed digit and how many digits were typed into
    // its part in a row: "7." pads the day to 07 even over an older second digit.
    int typedEnd_ = -1;
    int typedInPart_ = 0;
    // Set when the last typed digit filled a part and the cursor stepped over its dot, so the
    // "." typed next does not skip the part after it as well.
    bool steppedOverDot_ = false;
};

}  // namespace zim
