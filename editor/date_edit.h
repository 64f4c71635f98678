#pragma once
// The date field of the editor's forms: a date edit with a calendar pop-up in the format
// dd.MM.yyyy that can also be empty. Empty stands for day 0 of the date type (30.12.1899),
// which is also what a date of 0 or less loads as and what an unreadable text reads as.

#include <QDate>
#include <QDateEdit>

#include "core/date_time.h"

namespace zim {

QDate QDateOf(TDateTime date);
TDateTime TDateTimeOf(const QDate& date);

class TzimDateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit TzimDateEdit(QWidget* parent = nullptr);

    // The date of the text: 0 when the field is empty or its text is no date.
    TDateTime Date() const;
    // A date of 0 or less (or beyond the year 9999) empties the field.
    void SetDate(TDateTime date);
    bool IsEmpty() const;
    void Clear();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Set when typing a digit filled a section and the edit moved on to the next one, so
    // that the "." typed next does not skip that section too.
    bool advancedBySection_ = false;
};

}  // namespace zim
