#include "navigator/navigator_window.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QPointer>
#include <QTime>
#include <QVBoxLayout>

#include <algorithm>

#include "core/command_line.h"
#include "core/data_folder.h"
#include "core/day_model.h"
#include "core/gfx/producer.h"
#include "platform/ini_file.h"

namespace zim {

namespace {

constexpr int kWindowWidth = 358;
constexpr int kWindowHeight = 55;
constexpr double kSmallestPointSize = 7.5;
constexpr double kMillisecondsPerDay = 24.0 * 60 * 60 * 1000;

Tam_Navigator* g_navigator = nullptr;

// Restores the cursor when the rendering ends, also when it fails.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

QDate ToQDate(TDateTime date) {
    int y = 0, m = 0, d = 0;
    DecodeDate(date, y, m, d);
    return QDate(y, m, d);
}

bool InDateRange(const QDate& date) {
    return date.isValid() && date.year() >= 1 && date.year() <= 9999;
}

TDateTime FromQDate(const QDate& date) {
    return EncodeDate(date.year(), date.month(), date.day());
}

}  // namespace

Tam_Navigator::Tam_Navigator(QWidget* parent)
    : Tak_Form(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                           Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("am_Navigator"));
    setWindowTitle(QStringLiteral("zimKalendernavigator"));
    // The calendar pop-up names months and weekdays in German and starts the week on
    // Monday, whatever the user's locale.
    setLocale(QLocale(QLocale::German, QLocale::Germany));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 1, 1, 1);
    outer->setSpacing(0);
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel"));
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    outer->addWidget(panel);

    bb_jz = addButton("bb_jz", "<<<", "ein Jahr zurück");
    bb_mz = addButton("bb_mz", "<<", "einen Monat zurück");
    bb_wz = addButton("bb_wz", "<", "eine Woche zurück");
    bb_Heute = addButton("bb_Heute", "Heute", "Heute anzeigen");
    ed_Datum = new TzimDateEdit(panel);
    ed_Datum->setObjectName(QStringLiteral("ed_Datum"));
    bb_Go = addButton("bb_Go", "Go", "Datum anzeigen");
    bb_wv = addButton("bb_wv", ">", "eine Woche vor");
    bb_mv = addButton("bb_mv", ">>", "einen Monat vor");
    bb_jv = addButton("bb_jv", ">>>", "ein Jahr vor");
    bb_NextWallpaper = addButton("bb_NextWallpaper", "B>", "nächstes Hintergrundbild");
    for (QWidget* w :
         {static_cast<QWidget*>(bb_jz), static_cast<QWidget*>(bb_mz), static_cast<QWidget*>(bb_wz),
          static_cast<QWidget*>(bb_Heute), static_cast<QWidget*>(ed_Datum), static_cast<QWidget*>(bb_Go),
          static_cast<QWidget*>(bb_wv), static_cast<QWidget*>(bb_mv), static_cast<QWidget*>(bb_jv),
          static_cast<QWidget*>(bb_NextWallpaper)}) {
        row->addWidget(w, 0, w == ed_Datum ? Qt::AlignVCenter : Qt::Alignment());
    }

    connect(bb_jz, &QToolButton::clicked, this, [this] { StepMonths(-12); });
    connect(bb_mz, &QToolButton::clicked, this, [this] { StepMonths(-1); });
    connect(bb_wz, &QToolButton::clicked, this, [this] { StepDays(-7); });
    connect(bb_Heute, &QToolButton::clicked, this, [this] { ShowDate(CurrentMoment()); });
    connect(bb_Go, &QToolButton::clicked, this, &Tam_Navigator::ShowTypedDate);
    connect(bb_wv, &QToolButton::clicked, this, [this] { StepDays(7); });
    connect(bb_mv, &QToolButton::clicked, this, [this] { StepMonths(1); });
    connect(bb_jv, &QToolButton::clicked, this, [this] { StepMonths(12); });
    connect(bb_NextWallpaper, &QToolButton::clicked, this, [this] { NextWallpaper(); });

    // A click into the text or onto the drop-down button reaches the field or its button; a
    // day picked in the calendar is a click into the field as well. Enter in the field is
    // taken here, before the form would move the focus on.
    ed_Datum->installEventFilter(this);
    for (QWidget* child : ed_Datum->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow()) {
            child->installEventFilter(this);
        }
    }
    connect(ed_Datum->calendarWidget(), &QCalendarWidget::clicked, this,
            [this](QDate date) { showDayCountFor(date); });

    FitToWidth();
    FormCreate();
}

Tam_Navigator::~Tam_Navigator() {
    producer_.reset();
    entries_.reset();
    if (g_navigator == this) {
        g_navigator = nullptr;
    }
}

QToolButton* Tam_Navigator::addButton(const char* name, const char* caption, const char* hint) {
    auto* button = new QToolButton(this);
    button->setObjectName(QLatin1String(name));
    button->setText(QString::fromUtf8(caption));
    button->setToolTip(QString::fromUtf8(hint));
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setFocusPolicy(Qt::TabFocus);
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    return button;
}

int Tam_Navigator::applyControlWidths() {
    // The ten controls share 358 pixels. With the style's padding around each text the
    // buttons alone would need about 340, so a button may shrink to its text and a few
    // pixels; flat buttons show no frame at rest, so the narrow margin stays readable.
    constexpr int kTextMargin = 6;
    int needed = 2;  // the border
    for (QToolButton* button :
         {bb_jz, bb_mz, bb_wz, bb_Heute, bb_Go, bb_wv, bb_mv, bb_jv, bb_NextWallpaper}) {
        const int width = button->fontMetrics().horizontalAdvance(button->text()) + kTextMargin;
        button->setMinimumWidth(width);
        needed += width;
    }
    const int dateWidth = ed_Datum->sizeHint().width();
    ed_Datum->setFixedWidth(dateWidth);
    return needed + dateWidth;
}

void Tam_Navigator::FitToWidth() {
    int needed = applyControlWidths();
    // A desktop with a large font gets a smaller one here rather than a wider window, down
    // to a size that is still readable; only beyond that the window grows.
    QFont smaller = font();
    while (needed > kWindowWidth && smaller.pointSizeF() > kSmallestPointSize) {
        smaller.setPointSizeF(std::max(kSmallestPointSize, smaller.pointSizeF() - 0.5));
        setFont(smaller);
        needed = applyControlWidths();
    }
    setFixedSize(std::max(kWindowWidth, needed), kWindowHeight);
}

void Tam_Navigator::FormCreate() {
    Tak_Form::FormCreate();
    entries_ = std::make_unique<IniFile>(DataFilePath());
    LoadEntryKeys(*entries_);
    producer_ = std::make_unique<TzimWandblattIni>(DataFilePath());
}

TDateTime Tam_Navigator::CurrentMoment() {
    const int ms = QTime::currentTime().msecsSinceStartOfDay();
    // At midnight sharp the moment would be a whole day and could compare equal.
    return CurrentDate() + std::max(ms, 1) / kMillisecondsPerDay;
}

void Tam_Navigator::ShowDate(TDateTime value) {
    if (value == shownDate_ || Creating()) {
        return;
    }
    shownDate_ = WholeDay(value);
    ed_Datum->SetDate(shownDate_);
    WaitCursor wait;
    // The data file may have changed since the last rendering (the editor saves it).
    entries_->reload();
    producer_->ProduceForDate([this](TKalenderTagRecord& day) { fillDay(day); }, shownDate_);
}

void Tam_Navigator::StepMonths(int months) {
    const QDate target = ToQDate(shownDate_).addMonths(months);
    if (!InDateRange(target)) {
        return;
    }
    ShowDate(FromQDate(target));
}

void Tam_Navigator::StepDays(int days) {
    const QDate target = ToQDate(shownDate_).addDays(days);
    if (!InDateRange(target)) {
        return;
    }
    ShowDate(FromQDate(target));
}

void Tam_Navigator::ShowTypedDate() {
    ed_Datum->Complete();
    const TDateTime typed = ed_Datum->Date();
    if (typed < 1) {
        return;
    }
    ShowDate(typed);
}

void Tam_Navigator::NextWallpaper() {
    WaitCursor wait;
    entries_->reload();
    producer_->ProduceNextPicture([this](TKalenderTagRecord& day) { fillDay(day); }, shownDate_);
}

void Tam_Navigator::fillDay(TKalenderTagRecord& day) {
    FillDayFromRecord(entries_.get(), day, producer_->Bundesland);
}

void Tam_Navigator::ShowDayCount() {
    if (ed_Datum->Date() >= 1) {
        showDayCountFor(QDateOf(ed_Datum->Date()));
    }
}

void Tam_Navigator::showDayCountFor(const QDate& date) {
    if (!InDateRange(date)) {
        return;
    }
    const int days = WholeDay(CurrentDate()) - WholeDay(FromQDate(date));
    setWindowTitle(QString::number(days) + QStringLiteral("Tage bis heute"));
}

void Tam_Navigator::FormActivate() {
    SetCreating(false);
    if (shownDate_ == 0) {
        ShowDate(CurrentMoment());
    }
}

bool Tam_Navigator::event(QEvent* e) {
    const bool handled = Tak_Form::event(e);
    if (e->type() == QEvent::WindowActivate) {
        // Handled once the activation is complete: a failed rendering then unwinds only
        // through the event loop to the application's report, not through Qt's own
        // activation code.
        QMetaObject::invokeMethod(this, &Tam_Navigator::FormActivate, Qt::QueuedConnection);
    }
    return handled;
}

bool Tam_Navigator::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::MouseButtonPress && (watched == ed_Datum || watched->parent() == ed_Datum)) {
        ShowDayCount();
    }
    if (watched == ed_Datum && e->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(e);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            ShowTypedDate();
            return true;
        }
    }
    return Tak_Form::eventFilter(watched, e);
}

Tam_Navigator* NavigatorWindow() {
    if (!g_navigator) {
        g_navigator = new Tam_Navigator();
        // The window belongs to the application: it goes while the application still exists.
        static QPointer<QCoreApplication> registeredWith;
        if (registeredWith != QCoreApplication::instance()) {
            registeredWith = QCoreApplication::instance();
            qAddPostRoutine(FreeNavigatorWindow);
        }
    }
    return g_navigator;
}

void FreeNavigatorWindow() {
    delete g_navigator;
}

}  // namespace zim
