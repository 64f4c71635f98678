#include "controls/date_edit.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

#include "core/command_line.h"

namespace zim {

namespace {

const QDate kDayZero(1899, 12, 30);
const QDate kLastDay(9999, 12, 31);

// The three parts of "dd.mm.yyyy": where each starts and how many digits it has.
constexpr std::array<int, 3> kPartStart = {0, 3, 6};
constexpr std::array<int, 3> kPartLength = {2, 2, 4};
constexpr int kTextLength = 10;
constexpr int kDayPart = 0;
constexpr int kYearPart = 2;

bool IsDot(int pos) {
    return pos == 2 || pos == 5;
}

// The part a cursor position belongs to; the position just before a dot still belongs to
// the part in front of it.
int PartOf(int pos) {
    if (pos <= 2)
        return 0;
    if (pos <= 5)
        return 1;
    return 2;
}

bool IsAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool IsPartSeparator(QChar c) {
    return c == QLatin1Char('.') || c == QLatin1Char(',');
}

// Ten characters, dots at 2 and 5, digits or blanks elsewhere.
bool HasMaskShape(const QString& text) {
    if (text.size() != kTextLength)
        return false;
    for (int i = 0; i < kTextLength; ++i) {
        const QChar c = text[i];
        if (IsDot(i) ? c != QLatin1Char('.') : !(IsAsciiDigit(c) || c == TzimDateEdit::kBlank))
            return false;
    }
    return true;
}

QString DigitsOfPart(const QString& text, int part) {
    QString digits;
    for (int i = kPartStart[part]; i < kPartStart[part] + kPartLength[part]; ++i) {
        if (IsAsciiDigit(text[i]))
            digits += text[i];
    }
    return digits;
}

QString MaskText(const QDate& date) {
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

// The mask text as leaving the field leaves it: a lone digit of the day or the month gets a
// leading zero, a two-digit year its century. Anything else stays as it is.
QString CompletedText(const QString& text, int currentYear) {
    QString done = text;
    for (int part = 0; part < kYearPart; ++part) {
        const QString digits = DigitsOfPart(text, part);
        if (digits.size() == 1)
            done.replace(kPartStart[part], kPartLength[part], QLatin1Char('0') + digits);
    }
    const QString year = DigitsOfPart(text, kYearPart);
    if (year.size() == 2) {
        done.replace(
            kPartStart[kYearPart], kPartLength[kYearPart],
            QStringLiteral("%1").arg(ExpandTwoDigitYear(year.toInt(), currentYear), 4, 10, QLatin1Char('0')));
    }
    return done;
}

// The date of a completed mask text; nothing unless every digit is there and the date exists.
std::optional<QDate> DateOfMask(const QString& text) {
    if (!HasMaskShape(text) || text.contains(TzimDateEdit::kBlank))
        return std::nullopt;
    const QDate date(text.mid(6, 4).toInt(), text.mid(3, 2).toInt(), text.mid(0, 2).toInt());
    if (!date.isValid() || date.year() < 1)
        return std::nullopt;
    return date;
}

// The little arrow of the drop-down button, drawn by the style like a combo box's.
QIcon DropDownIcon(const QWidget* widget) {
    const int size = widget->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, widget);
    const qreal ratio = widget->devicePixelRatioF();
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QStyleOption option;
    option.initFrom(widget);
    option.rect = QRect(size / 4, size / 4, size - size / 2, size - size / 2);
    option.state |= QStyle::State_Enabled;
    widget->style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, &painter, widget);
    return QIcon(pixmap);
}

}  // namespace

QDate QDateOf(TDateTime date) {
    return kDayZero.addDays(WholeDay(date));
}

TDateTime TDateTimeOf(const QDate& date) {
    return date.isValid() ? static_cast<TDateTime>(kDayZero.daysTo(date)) : 0;
}

int ExpandTwoDigitYear(int twoDigitYear, int currentYear) {
    const int first = currentYear - 50;
    int year = first - first % 100 + twoDigitYear;
    if (year < first)
        year += 100;
    return year;
}

std::optional<QDate> ReadDateText(const QString& text, int currentYear) {
    static const QRegularExpression dotted(
        QStringLiteral("^\\s*(\\d{1,2})[.,](\\d{1,2})[.,](\\d{4}|\\d{2})\\s*$"));
    static const QRegularExpression iso(QStringLiteral("^\\s*(\\d{4})-(\\d{1,2})-(\\d{1,2})\\s*$"));
    int year = 0, month = 0, day = 0;
    if (const QRegularExpressionMatch m = dotted.match(text); m.hasMatch()) {
        day = m.captured(1).toInt();
        month = m.captured(2).toInt();
        year = m.captured(3).toInt();
        if (m.captured(3).size() == 2)
            year = ExpandTwoDigitYear(year, currentYear);
    } else if (const QRegularExpressionMatch isoMatch = iso.match(text); isoMatch.hasMatch()) {
        year = isoMatch.captured(1).toInt();
        month = isoMatch.captured(2).toInt();
        day = isoMatch.captured(3).toInt();
    } else {
        return std::nullopt;
    }
    const QDate date(year, month, day);
    if (!date.isValid() || year < 1)
        return std::nullopt;
    return date;
}

// ---------------------------------------------------------------------------------------------

TzimDateEdit::TzimDateEdit(QWidget* parent) : QLineEdit(parent) {
    setMaxLength(kTextLength);
    // Dropped text would bypass the typing rules.
    setAcceptDrops(false);

    auto* dropDown = new QAction(DropDownIcon(this), QString(), this);
    dropDown->setObjectName(QStringLiteral("ax_Kalender"));
    addAction(dropDown, QLineEdit::TrailingPosition);
    connect(dropDown, &QAction::triggered, this, &TzimDateEdit::ShowCalendar);

    popup_ = new QFrame(this, Qt::Popup);
    popup_->setFrameShape(QFrame::Box);
    auto* layout = new QVBoxLayout(popup_);
    layout->setContentsMargins(1, 1, 1, 1);
    calendar_ = new QCalendarWidget(popup_);
    calendar_->setObjectName(QStringLiteral("Kalender"));
    // Month and weekday names are German and the week starts on Monday, whatever the
    // user's locale.
    calendar_->setLocale(QLocale(QLocale::German, QLocale::Germany));
    calendar_->setFirstDayOfWeek(Qt::Monday);
    calendar_->setDateRange(QDate(1, 1, 1), kLastDay);
    layout->addWidget(calendar_);
    connect(calendar_, &QCalendarWidget::clicked, this, &TzimDateEdit::takeCalendarDate);
    connect(calendar_, &QCalendarWidget::activated, this, &TzimDateEdit::takeCalendarDate);

    setText(EmptyText());
    connect(this, &QLineEdit::textChanged, this, [this] {
        conformText();
        updateLook();
    });
}

QString TzimDateEdit::EmptyText() {
    return QStringLiteral("  .  .    ");
}

int TzimDateEdit::currentYear() const {
    return QDateOf(CurrentDate()).year();
}

TDateTime TzimDateEdit::Date() const {
    const std::optional<QDate> date = DateOfMask(CompletedText(text(), currentYear()));
    return date ? TDateTimeOf(*date) : 0;
}

void TzimDateEdit::SetDate(TDateTime date) {
    const QDate qdate = QDateOf(date);
    if (date < 1 || qdate > kLastDay) {
        Clear();
        return;
    }
    typedEnd_ = -1;
    apply(MaskText(qdate), 0);
}

bool TzimDateEdit::IsEmpty() const {
    return text() == EmptyText();
}

void TzimDateEdit::Clear() {
    typedEnd_ = -1;
    apply(EmptyText(), 0);
}

void TzimDateEdit::Complete() {
    if (IsEmpty())
        return;
    const QString done = CompletedText(text(), currentYear());
    if (done != text()) {
        const int pos = cursorPosition();
        apply(done, pos);
    }
}

void TzimDateEdit::apply(const QString& text, int pos, int length) {
    setText(text);
    if (length > 0)
        setSelection(pos, length);
    else
        setCursorPosition(pos);
}

void TzimDateEdit::conformText() {
    if (conforming_ || HasMaskShape(text()))
        return;
    // Only a program gets here (the store of the form settings, for one): the keys never
    // leave the mask.
    conforming_ = true;
    const std::optional<QDate> date = ReadDateText(text(), currentYear());
    setText(date ? MaskText(*date) : EmptyText());
    conforming_ = false;
}

void TzimDateEdit::updateLook() {
    // A text that is no date shows in red once the user has left the field; while typing,
    // half a date is normal.
    const bool editing = hasFocus() || popup_->isVisible();
    const bool unreadable = !IsEmpty() && !editing && !DateOfMask(CompletedText(text(), currentYear()));
    QPalette palette = this->palette();
    const QColor wanted = unreadable ? QColor(Qt::red) : QApplication::palette(this).color(QPalette::Text);
    if (palette.color(QPalette::Text) != wanted) {
        palette.setColor(QPalette::Text, wanted);
        setPalette(palette);
    }
}

// ---- Typing -----------------------------------------------------------------------------------

void TzimDateEdit::keyPressEvent(QKeyEvent* event) {
    // A refused character changes nothing, not even what the next "." means.
    const bool steppedOverDot = steppedOverDot_;
    steppedOverDot_ = false;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();

    if (event->matches(QKeySequence::Paste)) {
        PasteText(QGuiApplication::clipboard()->text());
    } else if (event->matches(QKeySequence::Cut)) {
        cutSelection();
    } else if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo) ||
               event->matches(QKeySequence::DeleteStartOfWord) ||
               event->matches(QKeySequence::DeleteEndOfWord) ||
               event->matches(QKeySequence::DeleteEndOfLine) ||
               event->matches(QKeySequence::DeleteCompleteLine)) {
        // Each would take the text out of its mask.
    } else if ((key == Qt::Key_Down && modifiers == Qt::AltModifier) ||
               (key == Qt::Key_F4 && modifiers == Qt::NoModifier)) {
        ShowCalendar();
    } else if (key == Qt::Key_Backspace && (modifiers & ~Qt::ShiftModifier) == Qt::NoModifier) {
        backspace();
    } else if (key == Qt::Key_Delete && modifiers == Qt::NoModifier) {
        deleteForward();
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // The form moves the focus on (or the navigator shows the date): the date is whole by then.
        Complete();
        QLineEdit::keyPressEvent(event);
        return;
    } else if (const QString typed = event->text(); !typed.isEmpty() && typed[0].isPrint() &&
                                                    !(modifiers & (Qt::ControlModifier | Qt::MetaModifier))) {
        if (IsAsciiDigit(typed[0])) {
            typeDigit(typed[0]);
        } else {
            steppedOverDot_ = steppedOverDot;
            if (IsPartSeparator(typed[0]))
                nextPart();
        }
    } else {
        // Cursor keys, selection, copy, Tab, Esc and the like.
        QLineEdit::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TzimDateEdit::inputMethodEvent(QInputMethodEvent* event) {
    // A composed text counts as typed, character by character; composing shows nothing.
    for (const QChar c : event->commitString()) {
        if (IsAsciiDigit(c))
            typeDigit(c);
        else if (IsPartSeparator(c))
            nextPart();
    }
    event->accept();
}

void TzimDateEdit::typeDigit(QChar digit) {
    QString t = text();
    int pos = cursorPosition();
    bool continuing = pos == typedEnd_;
    if (hasSelectedText()) {
        pos = selectionStart();
        const int end = pos + selectedText().size();
        for (int i = pos; i < end; ++i) {
            if (!IsDot(i))
                t[i] = kBlank;
        }
        continuing = false;
    }
    if (IsDot(pos))
        ++pos;
    if (pos >= kTextLength) {
        apply(t, kTextLength);
        return;
    }
    typedInPart_ = continuing && PartOf(pos) == PartOf(typedEnd_ - 1) ? typedInPart_ + 1 : 1;
    t[pos] = digit;
    int next = pos + 1;
    if (IsDot(next)) {
        ++next;
        steppedOverDot_ = true;
    }
    apply(t, next);
    typedEnd_ = next;
}

void TzimDateEdit::nextPart() {
    const int pos = hasSelectedText() ? selectionStart() : cursorPosition();
    const int part = PartOf(pos);
    if (steppedOverDot_ && pos == typedEnd_) {
        // The cursor has just stepped over this dot by itself: the "." confirms it, and the
        // part behind it is selected so that what is typed next replaces it.
        steppedOverDot_ = false;
        typedEnd_ = -1;
        apply(text(), kPartStart[part], kPartLength[part]);
        return;
    }
    if (part == kYearPart)
        return;
    QString t = text();
    const bool typedOneDigit = pos == typedEnd_ && typedInPart_ == 1 && PartOf(pos - 1) == part;
    const QString digits = DigitsOfPart(t, part);
    if (typedOneDigit)
        t.replace(kPartStart[part], kPartLength[part], QLatin1Char('0') + t[pos - 1]);
    else if (digits.size() == 1)
        t.replace(kPartStart[part], kPartLength[part], QLatin1Char('0') + digits);
    typedEnd_ = -1;
    apply(t, kPartStart[part + 1], kPartLength[part + 1]);
}

void TzimDateEdit::backspace() {
    typedEnd_ = -1;
    if (hasSelectedText()) {
        clearSelection();
        return;
    }
    int pos = cursorPosition() - 1;
    if (IsDot(pos))
        --pos;
    if (pos < 0)
        return;
    QString t = text();
    t[pos] = kBlank;
    apply(t, pos);
}

void TzimDateEdit::deleteForward() {
    typedEnd_ = -1;
    if (hasSelectedText()) {
        clearSelection();
        return;
    }
    int pos = cursorPosition();
    if (IsDot(pos))
        ++pos;
    if (pos >= kTextLength)
        return;
    QString t = text();
    t[pos] = kBlank;
    // On to the next digit, so that holding Delete blanks the rest of the date.
    apply(t, pos + 1);
}

void TzimDateEdit::clearSelection() {
    const int start = selectionStart();
    const int end = start + selectedText().size();
    QString t = text();
    for (int i = start; i < end; ++i) {
        if (!IsDot(i))
            t[i] = kBlank;
    }
    apply(t, start);
}

void TzimDateEdit::cutSelection() {
    if (!hasSelectedText())
        return;
    copy();
    typedEnd_ = -1;
    clearSelection();
}

void TzimDateEdit::PasteText(const QString& pasted) {
    typedEnd_ = -1;
    if (const std::optional<QDate> date = ReadDateText(pasted, currentYear())) {
        apply(MaskText(*date), kTextLength);
        return;
    }
    // Digits alone (a year, a day, "20012027") are typed from the cursor; anything else that
    // is not a whole date is refused, an impossible date included.
    const QString digits = pasted.trimmed();
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), IsAsciiDigit))
        return;
    for (const QChar c : digits)
        typeDigit(c);
}

// ---- Focus, menu, calendar ----------------------------------------------------------------------

void TzimDateEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    updateLook();
}

void TzimDateEdit::focusOutEvent(QFocusEvent* event) {
    typedEnd_ = -1;
    steppedOverDot_ = false;
    if (event->reason() != Qt::PopupFocusReason)
        Complete();
    QLineEdit::focusOutEvent(event);
    updateLook();
}

void TzimDateEdit::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createStandardContextMenu();
    for (QAction* action : menu->actions()) {
        const QString name = action->objectName();
        if (name == QLatin1String("edit-undo") || name == QLatin1String("edit-redo")) {
            action->setVisible(false);
        } else if (name == QLatin1String("edit-cut") || name == QLatin1String("edit-paste") ||
                   name == QLatin1String("edit-delete")) {
            // The line edit's own versions would shift the digits past the dots.
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            if (name == QLatin1String("edit-cut"))
                connect(action, &QAction::triggered, this, &TzimDateEdit::cutSelection);
            else if (name == QLatin1String("edit-paste"))
                connect(action, &QAction::triggered, this,
                        [this] { PasteText(QGuiApplication::clipboard()->text()); });
            else
                connect(action, &QAction::triggered, this, &TzimDateEdit::clearSelection);
        }
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void TzimDateEdit::ShowCalendar() {
    const std::optional<QDate> date = DateOfMask(CompletedText(text(), currentYear()));
    const QDate shown = date ? *date : QDateOf(CurrentDate());
    calendar_->setSelectedDate(shown);
    calendar_->setCurrentPage(shown.year(), shown.month());
    popup_->adjustSize();

    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        if (at.y() + popup_->height() > area.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - popup_->height());
        at.setX(std::max(area.left(), std::min(at.x(), area.right() - popup_->width())));
    }
    popup_->move(at);
    popup_->show();
    calendar_->setFocus(Qt::PopupFocusReason);
}

void TzimDateEdit::takeCalendarDate(const QDate& date) {
    popup_->hide();
    SetDate(TDateTimeOf(date));
    setCursorPosition(kTextLength);
    setFocus(Qt::PopupFocusReason);
}

QSize TzimDateEdit::sizeHint() const {
    ensurePolished();
    const QFontMetrics metrics(font());
    const int icon = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    // The text, the line edit's own margins and the drop-down button with its spacing.
    const int contents = metrics.horizontalAdvance(QStringLiteral("00.00.0000")) + 4 + icon + 10;
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QSize base = QLineEdit::sizeHint();
    const QSize size =
        style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(contents, metrics.height()), this);
    return QSize(size.width(), base.height());
}

QSize TzimDateEdit::minimumSizeHint() const {
    return sizeHint();
}

}  // namespace zim
