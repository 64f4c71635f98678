#include "editor/date_edit.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>

namespace zim {

namespace {

const QDate kDayZero(1899, 12, 30);
const QDate kLastDay(9999, 12, 31);

}  // namespace

QDate QDateOf(TDateTime date) {
    return kDayZero.addDays(WholeDay(date));
}

TDateTime TDateTimeOf(const QDate& date) {
    return date.isValid() ? static_cast<TDateTime>(kDayZero.daysTo(date)) : 0;
}

TzimDateEdit::TzimDateEdit(QWidget* parent) : QDateEdit(parent) {
    // Month and weekday names of the pop-up are German whatever the user's locale.
    setLocale(QLocale(QLocale::German, QLocale::Germany));
    setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    setCalendarPopup(true);
    // Day 0 is the lowest date the field holds, and it shows as an empty field.
    setDateRange(kDayZero, kLastDay);
    setSpecialValueText(QStringLiteral(" "));
    setDate(kDayZero);
    calendarWidget()->installEventFilter(this);
}

TDateTime TzimDateEdit::Date() const {
    const QString text = lineEdit()->text().trimmed();
    if (text.isEmpty()) {
        return 0;
    }
    TDateTime date = 0;
    if (!TryTextToDate(text.toStdString(), date) || date < 0) {
        return 0;
    }
    return date;
}

void TzimDateEdit::SetDate(TDateTime date) {
    const QDate qdate = QDateOf(date);
    if (date < 1 || qdate > kLastDay) {
        Clear();
    } else {
        setDate(qdate);
    }
}

bool TzimDateEdit::IsEmpty() const {
    return lineEdit()->text().trimmed().isEmpty();
}

void TzimDateEdit::Clear() {
    setDate(minimumDate());
}

void TzimDateEdit::keyPressEvent(QKeyEvent* event) {
    const QString typed = event->text();
    const bool digit = typed.size() == 1 && typed[0].isDigit();
    const bool allSelected =
        lineEdit()->hasSelectedText() && lineEdit()->selectedText() == lineEdit()->text();

    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) &&
        event->modifiers() == Qt::NoModifier && (allSelected || IsEmpty())) {
        Clear();
        event->accept();
        return;
    }
    if (digit && (IsEmpty() || allSelected)) {
        // A date typed into an empty or wholly selected field starts with the day; the
        // sections then take the digits one after the other.
        // The entry starts in January of the field's year (of this year when empty): every
        // day number from 1 to 31 fits there, so the day is taken before the month is known.
        const int year = IsEmpty() ? QDateOf(SystemDate()).year() : date().year();
        setDate(QDate(year, 1, 1));
        setCurrentSection(QDateTimeEdit::DaySection);
        setSelectedSection(QDateTimeEdit::DaySection);
    }
    if (typed == QStringLiteral(".") && advancedBySection_) {
        advancedBySection_ = false;
        event->accept();
        return;
    }
    const Section before = currentSection();
    QDateEdit::keyPressEvent(event);
    advancedBySection_ = digit && currentSection() != before;
}

bool TzimDateEdit::eventFilter(QObject* watched, QEvent* event) {
    // The pop-up of an empty field opens on the current month instead of December 1899.
    if (watched == calendarWidget() && event->type() == QEvent::Show && IsEmpty()) {
        const QDate today = QDateOf(SystemDate());
        calendarWidget()->setCurrentPage(today.year(), today.month());
    }
    return QDateEdit::eventFilter(watched, event);
}

}  // namespace zim
