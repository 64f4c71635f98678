/*
 * The multi-date dialog edits one record's text, colour, "Termin gilt" choice and date list. The
 * user selects cells on a year calendar, and "Setzen" or "Löschen" adds or removes their dates in
 * the working string list_. The list is compressed after each such edit, and only ReadRecord
 * writes it back to the record. The labels show how many listed days count under the chosen mode
 * and name the calendar's current day and year. The grid's draw hook paints the listed working
 * days in the chosen colour, and am_Multi hands out one shared dialog, created on first use.
 */
#include "editor/multi_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "core/date_list.h"
#include "core/dates.h"
#include "core/holidays.h"

namespace zim {

namespace {

// With autoDefault off, a focused button does not become the dialog's default button, so Enter
// does not press it by accident.
QPushButton* NewButton(const QString& caption, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

// Which days count under each choice of "Termin gilt": Saturdays, Sundays, holidays.
struct CountedDays {
    bool saturdays;
    bool sundays;
    bool holidays;
};
// Indexed by rg_Ausser's ItemIndex 0 to 3, in the order of the group's items. For example, item 1
// counts Saturdays but neither Sundays nor holidays; SelectedDayCount rejects any other index.
constexpr CountedDays kCountedDays[4] = {
    {true, true, false},    // "ohne Feiertage"
    {true, false, false},   // "ohne Feiertage und Sonntage"
    {false, false, false},  // "ohne Feiertage und Samstage und Sonntage"
    {true, true, true},     // "alle Tage"
};

}  // namespace

// Only a count of exactly 1 takes the singular; 0 gives "0 Tage".
QString SelectedDaysText(int count) {
    const QString days =
        count == 1 ? QStringLiteral("1 Tag") : QString::number(count) + QStringLiteral(" Tage");
    return days + QStringLiteral(" ausgwählt.");
}

// Builds the controls, lays them out, fixes the tab order and wires the signals. The closing
// UpdateLabels fills the labels before the dialog is first shown.
Tam_Multi::Tam_Multi(QWidget* parent) : Tak_FormF2(parent) {
    setWindowTitle(QStringLiteral("Multi Termin"));
    QWidget* client = ClientArea();

    ed_Bez = NewTextField(client);
    bb_Color = new TzimColorButton(QStringLiteral("&Farbe festlegen"), client);
    bb_Color->setObjectName(QStringLiteral("bb_Color"));
    bb_Color->setAutoDefault(false);
    rg_Ausser = NewTerminGiltGroup(client);

    la_Tag = new QLabel(client);
    la_Tag->setObjectName(QStringLiteral("la_Tag"));
    la_Anz = new QLabel(client);
    la_Anz->setObjectName(QStringLiteral("la_Anz"));
    la_Jahr = new QLabel(client);
    la_Jahr->setObjectName(QStringLiteral("la_Jahr"));
    QFont yearFont = la_Jahr->font();
    yearFont.setPixelSize(19);
    la_Jahr->setFont(yearFont);
    QPalette yearPalette = la_Jahr->palette();
    yearPalette.setColor(QPalette::WindowText, QColorOf(clMaroon));
    la_Jahr->setPalette(yearPalette);
    la_Jahr->setAlignment(Qt::AlignCenter);
    // Five digits at the 19-pixel font set the minimum width, so the label keeps its width as the
    // year's digits change.
    la_Jahr->setMinimumWidth(QFontMetrics(yearFont).horizontalAdvance(QStringLiteral("00000")));

    bb_Set = NewButton(QStringLiteral("Setzen"), QStringLiteral("bb_Set"), client);
    bb_Set->setToolTip(QStringLiteral("Auswahl setzen"));
    tb_Reset = NewButton(QStringLiteral("Löschen"), QStringLiteral("tb_Reset"), client);
    tb_Reset->setToolTip(QStringLiteral("Auswahl löschen"));
    Button1 = NewButton(QStringLiteral("<-"), QStringLiteral("Button1"), client);
    Button2 = NewButton(QStringLiteral("->"), QStringLiteral("Button2"), client);
    // Both arrow buttons get the width of "->" plus 24 pixels, so they stay the same size.
    const int arrowWidth = Button1->fontMetrics().horizontalAdvance(QStringLiteral("->")) + 24;
    Button1->setFixedWidth(arrowWidth);
    Button2->setFixedWidth(arrowWidth);

    zimKalenderGrid1 = new TzimKalenderGrid(client);
    zimKalenderGrid1->setObjectName(QStringLiteral("zimKalenderGrid1"));
    zimKalenderGrid1->SetModus(kgmJahr);
    zimKalenderGrid1->SetFarbeSamstag(TzimKalenderGrid::kDefaultWeekendColor);
    zimKalenderGrid1->SetFarbeSonntag(TzimKalenderGrid::kDefaultWeekendColor);
    zimKalenderGrid1->SetFarbeFeiertag(clMaroon);
    zimKalenderGrid1->SetFarbeWerktag(clInfoBk);
    zimKalenderGrid1->SetFarbeFalschesDatum(clSilver);

    auto* textRow = new QHBoxLayout;
    textRow->addWidget(ed_Bez, 1);
    textRow->addWidget(bb_Color);
    auto* yearRow = new QHBoxLayout;
    yearRow->addWidget(Button1);
    yearRow->addWidget(la_Jahr);
    yearRow->addWidget(Button2);
    yearRow->addSpacing(12);
    yearRow->addWidget(la_Tag, 1);
    auto* setRow = new QHBoxLayout;
    setRow->addWidget(bb_Set);
    setRow->addWidget(tb_Reset);
    setRow->addSpacing(12);
    setRow->addWidget(la_Anz, 1);
    for (QHBoxLayout* row : {textRow, yearRow, setRow}) {
        row->setSpacing(6);
    }
    // The three rows spread over the height of the radio group beside them.
    auto* left = new QVBoxLayout;
    left->addLayout(textRow);
    left->addStretch(1);
    left->addLayout(yearRow);
    left->addStretch(1);
    left->addLayout(setRow);

    // Column 0 takes the spare width. The calendar spans both columns in row 1, which takes all
    // spare height.
    auto* grid = new QGridLayout(client);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    grid->addLayout(left, 0, 0);
    grid->addWidget(rg_Ausser, 0, 1);
    grid->addWidget(zimKalenderGrid1, 1, 0, 1, 2);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(0, 1);

    setTabOrder(ed_Bez, bb_Color);
    setTabOrder(bb_Color, Button1);
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, bb_Set);
    setTabOrder(bb_Set, tb_Reset);
    setTabOrder(tb_Reset, rg_Ausser);
    setTabOrder(rg_Ausser, zimKalenderGrid1);
    SetFirstFocus(ed_Bez);

    // A new date only changes the day and year labels. A new mode recounts through UpdateLabels. A
    // new colour repaints the grid, so listed days show it at once.
    connect(zimKalenderGrid1, &TzimKalenderGrid::OnDatumChanged, this, &Tam_Multi::UpdateDayLabels);
    connect(zimKalenderGrid1, &TzimKalenderGrid::OnDatumDraw, this,
            [this](TzimKalenderGrid*, QPainter* canvas, TDateTime date, const QRect& rect, TGridDrawState) {
                DrawListDay(canvas, date, rect);
            });
    connect(rg_Ausser, &TzimRadioGroup::OnClick, this, &Tam_Multi::UpdateLabels);
    connect(bb_Color, &TzimColorButton::OnColorChanged, zimKalenderGrid1->viewport(),
            qOverload<>(&QWidget::update));
    connect(bb_Set, &QPushButton::clicked, this, &Tam_Multi::SetSelection);
    connect(tb_Reset, &QPushButton::clicked, this, &Tam_Multi::ResetSelection);
    connect(Button1, &QPushButton::clicked, zimKalenderGrid1, &TzimKalenderGrid::PriorPage);
    connect(Button2, &QPushButton::clicked, zimKalenderGrid1, &TzimKalenderGrid::NextPage);

    UpdateLabels();
}

// The record is written only when ShowModal reports acceptance; on cancel it keeps what it had.
bool Tam_Multi::EditEntry(TMultiRecord& record, TBundesLand state) {
    LoadRecord(record, state);
    if (!ShowModal()) {
        return false;
    }
    ReadRecord(record);
    return true;
}

bool Tam_Multi::NewEntry(TMultiRecord& record, TBundesLand state) {
    // The record starts from InitMultiRecord's defaults before the mode is cleared.
    InitMultiRecord(record);
    record.mode = -1;  // not set: the dialog keeps the choice of the previous call
    return EditEntry(record, state);
}

void Tam_Multi::LoadRecord(const TMultiRecord& record, TBundesLand state) {
    // The state comes first, so that the labels count and name the holidays of that state.
    zimKalenderGrid1->SetBundesland(state);
    ed_Bez->setText(QString::fromStdString(record.text));
    bb_Color->SetColor(record.color);
    // list_ is the working copy that Setzen and Löschen change; the caller's record stays as it is
    // until ReadRecord.
    list_ = record.dates;
    SelectMode(rg_Ausser, record.mode);
    UpdateLabels();
    zimKalenderGrid1->viewport()->update();
}

void Tam_Multi::ReadRecord(TMultiRecord& record) const {
    record.text = EntryText(ed_Bez);
    record.color = bb_Color->Color();
    record.mode = rg_Ausser->ItemIndex();
    record.dates = list_;
}

// Walks every cell of the rectangular selection and skips cells whose date is not positive. For
// example, a selection of 2 rows by 3 columns applies edit up to six times. The list is compressed
// once, after all edits, and then the count and the grid are refreshed.
template <class Edit>
void Tam_Multi::EditSelectedDays(Edit edit) {
    const TGridRect selection = zimKalenderGrid1->Selection();
    for (int row = selection.Top; row <= selection.Bottom; ++row) {
        for (int col = selection.Left; col <= selection.Right; ++col) {
            const TDateTime date = zimKalenderGrid1->CellDate(col, row);
            if (date > 0) {
                list_ = edit(list_, date);
            }
        }
    }
    list_ = CompressDateList(list_);
    UpdateLabels();
    zimKalenderGrid1->viewport()->update();
}

void Tam_Multi::SetSelection() {
    EditSelectedDays([](const std::string& list, TDateTime date) { return AddDateToList(list, date); });
}

void Tam_Multi::ResetSelection() {
    EditSelectedDays([](const std::string& list, TDateTime date) { return RemoveDateFromList(list, date); });
}

// With no valid choice, such as an index of -1, the count is 0. Otherwise the days are counted
// under the grid's state, so holidays follow the state set by LoadRecord.
int Tam_Multi::SelectedDayCount() const {
    const int item = rg_Ausser->ItemIndex();
    if (item < 0 || item > 3) {
        return 0;
    }
    const CountedDays& counted = kCountedDays[item];
    return CountListDays(list_, zimKalenderGrid1->Bundesland(), counted.saturdays, counted.sundays,
                         counted.holidays);
}

void Tam_Multi::UpdateLabels() {
    la_Anz->setText(SelectedDaysText(SelectedDayCount()));
    UpdateDayLabels();
}

// Reads the day caption and year from the grid's current date; it runs on every date change of the
// grid.
void Tam_Multi::UpdateDayLabels() {
    la_Tag->setText(zimKalenderGrid1->DayCaption());
    la_Jahr->setText(QString::number(YearOf(zimKalenderGrid1->Datum())));
}

// Called for each drawn cell through OnDatumDraw. The fill applies only to days that are in the
// list and for which DayClass returns an empty class.
void Tam_Multi::DrawListDay(QPainter* canvas, TDateTime date, const QRect& rect) {
    // Cells without a date stay grey even under a list item open towards the past.
    if (date < 0) {
        return;
    }
    // Saturdays, Sundays and holidays of the list keep their own colour.
    if (DayClass(date, zimKalenderGrid1->Bundesland(), true).empty() && DateInList(list_, date)) {
        canvas->fillRect(rect, QColorOf(bb_Color->Color()));
    }
}

// The QPointer becomes null when the dialog is destroyed, so the next call builds a new one
// instead of returning a dangling pointer.
Tam_Multi* am_Multi() {
    static QPointer<Tam_Multi> instance;
    if (!instance) {
        instance = new Tam_Multi();
        instance->setObjectName(QStringLiteral("am_Multi"));
        OwnByApplication(instance);
    }
    return instance;
}

}  // namespace zim
