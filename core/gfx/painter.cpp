#include "core/gfx/painter.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>
#include <filesystem>
#include <iostream>
#include <optional>
#include <vector>

#include "core/command_line.h"
#include "core/dates.h"
#include "core/day_model.h"
#include "core/design.h"
#include "core/fonts.h"
#include "core/gfx/canvas.h"
#include "core/gfx/pictures.h"
#include "core/gfx/qt_color.h"
#include "core/holidays.h"
#include "platform/ini_file.h"

namespace zim {

namespace {

void NoteOnStandardError(const std::string& text) {
    std::cerr << text << '\n';
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// Walks a ";"-terminated list item by item; past its end every item is empty.
class ListCursor {
public:
    explicit ListCursor(std::string_view list) : rest_(list) {}
    bool atEnd() const { return rest_.find(';') == std::string_view::npos; }
    std::string_view next() {
        const size_t end = rest_.find(';');
        if (end == std::string_view::npos)
            return {};
        const std::string_view item = rest_.substr(0, end);
        rest_.remove_prefix(end + 1);
        return item;
    }

private:
    std::string_view rest_;
};

}  // namespace

QSize ScreenSize() {
    if (qGuiApp) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            // A scaled screen tells its size in device-independent pixels; the wallpaper
            // covers the device pixels.
            const double ratio = screen->devicePixelRatio();
            const QSize size(static_cast<int>(std::lround(screen->size().width() * ratio)),
                             static_cast<int>(std::lround(screen->size().height() * ratio)));
            if (size.width() > 1 && size.height() > 1)
                return size;
        }
    }
    return {1920, 1080};
}

TzimWandblattPainter::TzimWandblattPainter(Canvas* canvas) : Canvas_(canvas) {
    const QSize screen = ScreenSize();
    ResetDesign(*this, TDesignEnv{screen.width(), screen.height(), {}});
    SetDate(CurrentDate());
}

TzimWandblattPainter::~TzimWandblattPainter() = default;

void TzimWandblattPainter::SetDate(TDateTime date) {
    ShownDate = date;
    StartDate = DisplayWindowStart(date, Modus);
}

std::string TzimWandblattPainter::DayPictureFile(TDateTime) {
    return {};
}

void TzimWandblattPainter::LoadDesign(const std::string& file) {
    if (!FileExists(file))
        return;
    const IniFile ini(file);
    LoadDesign(ini);
}

void TzimWandblattPainter::LoadDesign(const IniFile& ini) {
    ReadDesign(ini, *this);
}

void TzimWandblattPainter::ClampDesignNumbers() {
    ClampDesign(*this);
}

void TzimWandblattPainter::SetBrush(TColor color) {
    if (color == FarbeTransparent) {
        Canvas_->setBrushClear();
    } else {
        Canvas_->setBrushSolid(color);
    }
}

void TzimWandblattPainter::DrawCellText(int x, TColor color, int alignment, const std::string& text, int h,
                                        int w, int y) {
    Canvas_->setFontColor(color);
    const QRect clip(x + 1, y, w - 2, h - 4);
    // A text wider than the cell is shortened with "…" to what fits between the cell's edges,
    // which the clip would otherwise cut off on both sides (centred) or one (aligned).
    const int room = w - 6;
    std::string shown = text;
    int tw = Canvas_->textWidth(shown);
    if (tw > room) {
        shown = Canvas_->elidedText(text, room);
        tw = Canvas_->textWidth(shown);
    }
    int tx;
    if (alignment == 0) {
        tx = x + 4;
    } else if (alignment == 2) {
        tx = x + w - tw - 2;
    } else {
        tx = x + 2 + (w - tw) / 2;
    }
    Canvas_->textRect(clip, tx, y, shown);
}

namespace {

// The background picture of a design, to be decoded onto `canvas` where it can go straight on.
PictureRequest BackgroundRequest(const CanvasDesign& design, QImage* canvas) {
    PictureRequest request;
    // Only the part of the picture that lands on the wallpaper is decoded, so memory follows
    // the wallpaper and not what the picture's header claims.
    request.region = QRect(-design.pictureAt.x(), -design.pictureAt.y(), design.width, design.height);
    request.allowTruncated = true;
    request.drawOnto = canvas;
    request.drawAt = design.pictureAt;
    return request;
}

}  // namespace

CanvasLoad::CanvasLoad(CanvasDesign design) : design_(std::move(design)) {
    load_.emplace(design_.picture, [this] {
        canvas_ = MakeCanvasImage(design_.width, design_.height, design_.background);
        if (design_.picture.empty())
            return PicturePart{};
        return DecodePicture(design_.picture, BackgroundRequest(design_, &canvas_));
    });
}

QImage CanvasLoad::take(PicturePart& rest) {
    rest = load_->take();
    return std::move(canvas_);
}

CanvasDesign TzimWandblattPainter::DesignOfCanvas() const {
    CanvasDesign design;
    design.width = Breite;
    design.height = Hoehe;
    design.background = FarbeHG != FarbeTransparent ? QColorOf(FarbeHG) : QColor(Qt::white);
    if (FileExists(BackgroundPicture) && BackgroundImage.isNull())
        design.picture = BackgroundPicture;
    design.pictureAt = QPoint(GrafikX, GrafikY);
    return design;
}

std::vector<TKalenderTagRecord> TzimWandblattPainter::FilledDays() const {
    std::vector<TKalenderTagRecord> days(28);
    for (int i = 0; i < 28; ++i) {
        days[i].Date = StartDate + i;
        days[i].ReferenceDate = ShownDate;
        if (DayFill)
            DayFill(days[i]);
    }
    return days;
}

void TzimWandblattPainter::DrawBackgroundPicture(const PicturePart* decoded) {
    if (!decoded) {
        if (!BackgroundImage.isNull() && FileExists(BackgroundPicture))
            Canvas_->draw(GrafikX, GrafikY, BackgroundImage);
        return;
    }
    if (decoded->truncated)
        NoteOnStandardError("Das Bild " + BackgroundPicture +
                            " ist unvollständig; es wird gezeigt, soweit es sich lesen lässt.");
    if (!decoded->image.isNull())
        Canvas_->draw(GrafikX + decoded->origin.x(), GrafikY + decoded->origin.y(), decoded->image);
}

void TzimWandblattPainter::Paint() {
    if (!Canvas_)
        return;
    // The fields are public and may have been set by hand; the arithmetic below relies on
    // the ranges of the design keys.
    ClampDesignNumbers();
    // The background first: a picture decoded straight onto the canvas lies over it.
    SetBrush(FarbeHG);
    if (FarbeHG != FarbeTransparent) {
        Canvas_->setPenColor(FarbeHG);
        Canvas_->rectangle(0, 0, Breite, Hoehe);
    }
    // The background picture decodes on a second thread while the days are filled and the font
    // is measured (which loads the font configuration); only what is drawn after it waits.
    const CanvasDesign design = DesignOfCanvas();
    std::optional<PictureLoad> picture;
    if (!design.picture.empty())
        picture.emplace(design.picture, BackgroundRequest(design, Canvas_->pixels()));
    const std::vector<TKalenderTagRecord> days = FilledDays();
    Canvas_->textHeight("Hg");

    if (picture) {
        const PicturePart part = picture->take();
        DrawBackgroundPicture(&part);
    } else {
        DrawBackgroundPicture(nullptr);
    }
    PaintCalendar(days);
}

void TzimWandblattPainter::PaintCalendar(const std::vector<TKalenderTagRecord>& days) {
    failedDayPictures_.clear();
    PaintNote();
    PaintGrid(days);
}

int TzimWandblattPainter::GridTop() {
    return YOffset + Canvas_->textHeight("Hg") + 4;
}

namespace {

// The start of a note line that can reach the wallpaper when it begins `room` points left of
// its right edge. Every character that is drawn advances at least a point, so a line is cut
// after twice as many characters (room for marks that combine with the one before): a note
// line of megabytes is laid out only as far as it can be seen.
std::string NoteLinePart(const std::string& line, long long room) {
    const std::size_t most = static_cast<std::size_t>(std::max(0LL, room)) * 2 + 1;
    if (line.size() <= most)
        return line;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        // A byte that does not continue a UTF-8 sequence starts a character.
        if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80 && characters++ == most)
            return line.substr(0, i);
    }
    return line;
}

}  // namespace

void TzimWandblattPainter::PaintNote() {
    if (NoteLines.empty())
        return;
    const int g = Canvas_->textHeight("Hg");
    std::vector<std::string> shown;
    shown.reserve(NoteLines.size());
    for (const auto& line : NoteLines)
        shown.push_back(NoteLinePart(line, static_cast<long long>(Breite) - NotizX - 2));
    int widest = 0;
    for (const auto& line : shown)
        widest = std::max(widest, Canvas_->textWidth(line));
    const int w = widest + 4;
    const int h = g * static_cast<int>(NoteLines.size()) + 4;
    Canvas_->setPenColor(NotizHG);
    SetBrush(NotizHG);
    if (NotizHG != FarbeTransparent)
        Canvas_->rectangle(NotizX, NotizY, NotizX + w, NotizY + h);
    Canvas_->setFontColor(FarbeSchrift);
    for (size_t i = 0; i < NoteLines.size(); ++i) {
        const int y = NotizY + 2 + static_cast<int>(i) * g;
        // An unclipped line: the clip box covers the whole line.
        const int lw = Canvas_->textWidth(shown[i]);
        Canvas_->textRect(QRect(NotizX + 2, y, std::max(lw, 1), g), NotizX + 2, y, shown[i]);
    }
}

void TzimWandblattPainter::PaintGrid(const std::vector<TKalenderTagRecord>& days) {
    const int g = Canvas_->textHeight("Hg");
    const int top = GridTop();
    const auto colX = [&](int l) { return XOffset + l * (TagBreite + TagRand); };
    const auto rowY = [&](int k) { return top + k * (TagHoehe + TagRand); };
    // Monday = 1 .. Sunday = 7.
    const int shownWeekday = (WeekdayIndexOfDate(ShownDate) + 6) % 7 + 1;

    for (int c = 1; c <= 7; ++c) {
        const int x = colX(c - 1);
        TColor color = c == 6 ? FarbeSA : c == 7 ? FarbeSO : FarbeNormal;
        if (c == shownWeekday)
            color = FarbeHeute;
        SetBrush(color);
        const int h = g + 4;
        const int y1 = top - TagRand - h;
        Canvas_->setPenColor(FarbeGitter);
        Canvas_->rectangle(x, y1, x + TagBreite, top - TagRand);
        std::string name(DayNames[c]);
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        DrawCellText(x, FarbeSchrift, TerminAusrichtung, name, h, TagBreite, y1 + 2);
    }

    // Week by week: the label left of the week and its seven days. Labels and days never
    // overlap, so this paints what a pass over all labels and then all days would.
    for (int k = 0; k < 4; ++k) {
        const int y = rowY(k);
        const int x1 = XOffset - (g + 6) - TagRand;
        const std::string label = std::to_string(IsoWeek(StartDate + 7 * k).week) + ". KW";
        SetBrush(FarbeNormal);
        Canvas_->setPenColor(FarbeGitter);
        Canvas_->rectangle(x1, y, XOffset - TagRand, y + TagHoehe);
        // The colour the weekday names left, not that of the last entry of the week above.
        Canvas_->setFontColor(FarbeSchrift);
        // The label reads upwards from its foot.
        Canvas_->textOutUpwards(
            x1 + 4, y + Canvas_->textWidth("52.KW ") - TagRand + Canvas_->textWidth(label) / 2, label);
        for (int l = 0; l < 7; ++l)
            PaintCell(colX(l), y, days[static_cast<size_t>(7 * k + l)]);
    }
}

void TzimWandblattPainter::EntryColors(std::string_view kind, std::string_view colorText, TColor& text,
                                       TColor& back) const {
    if (MitTerminDesign) {
        switch (kind.empty() ? '\0' : kind.front()) {
            case 'T':
                text = FarbeTerminTVG, back = FarbeTerminTHG;
                break;
            case 'G':
                text = FarbeTerminGVG, back = FarbeTerminGHG;
                break;
            case 'Z':
                text = FarbeTerminZVG, back = FarbeTerminZHG;
                break;
            case 'Y':
                text = FarbeTerminYVG, back = FarbeTerminYHG;
                break;
            case 'M':
                text = FarbeTerminMVG, back = FarbeTerminMHG;
                break;
            default:
                text = 0xFFFFFF, back = 0x000000;
                break;
        }
        return;
    }
    text = FarbeSchrift;
    back = ColorFromText(colorText, FarbeTransparent);
}

QImage TzimWandblattPainter::DayPicture(TDateTime date) {
    std::string picture;
    try {
        picture = DayPictureFile(date);
        if (!FileExists(picture))
            return {};
        PictureRequest request;
        request.atLeast = QSize(std::max(TagBreite, 1), std::max(TagHoehe, 1));
        return DecodePicture(picture, request).image;
    } catch (const UnreadablePicture& e) {
        NoteUnreadableDayPicture(e.file(), e.what());
    } catch (const std::exception& e) {
        NoteUnreadableDayPicture(picture.empty() ? DateToText(date) : picture, e.what());
    }
    return {};
}

// One unreadable picture in a folder must not cost the calendar: the cell stays without it,
// and the reason is told once per painting.
void TzimWandblattPainter::NoteUnreadableDayPicture(const std::string& name, const std::string& reason) {
    if (failedDayPictures_.insert(name).second)
        NoteOnStandardError("Das Tagesbild " + name + " wird ausgelassen: " + reason);
}

void TzimWandblattPainter::PaintCell(int left, int top, const TKalenderTagRecord& day) {
    const int bottom = top + TagHoehe;
    const TDateTime date = day.Date;
    const std::string holiday = HolidayNameOfDate(Bundesland, date);

    TColor cell;
    if (WholeDay(date) == WholeDay(ShownDate)) {
        cell = FarbeHeute;
    } else if (!holiday.empty()) {
        cell = FarbeFT;
    } else if (IsSunday(date)) {
        cell = FarbeSO;
    } else if (IsSaturday(date)) {
        cell = FarbeSA;
    } else {
        cell = FarbeNormal;
    }
    SetBrush(cell);
    Canvas_->setPenColor(FarbeGitter);
    Canvas_->rectangle(left, top, left + TagBreite, bottom);

    if (MitTagesHintergrundbild) {
        const QImage image = DayPicture(date);
        if (!image.isNull())
            Canvas_->stretchDraw(QRect(left, top, TagBreite, TagHoehe), image);
    }

    if (!day.CountdownText.empty()) {
        const TFontSpec saved = Canvas_->font();
        TFontSpec countdown = saved;
        TextToFont(CountdownFont, countdown);
        countdown.size = ClampFontSize(countdown.size);
        Canvas_->setFont(countdown);
        const int c = Canvas_->textHeight("99");
        DrawCellText(left + 2, countdown.color, 1, day.CountdownText, c, TagBreite - 2, bottom - c - 1);
        Canvas_->setFont(saved);
    }

    const int g = Canvas_->textHeight("Hg");
    const int lineBox = g + 4;
    int y = top + 2;
    DrawCellText(left, FarbeSchrift, TerminAusrichtung, DateToText(date), lineBox, TagBreite, y);
    if (!holiday.empty()) {
        y += g;
        DrawCellText(left, FarbeSchrift, TerminAusrichtung, holiday, lineBox, TagBreite, y);
    }
    // One pass over the three lists side by side; once a line no longer fits, none after it
    // does, since y only grows.
    ListCursor texts(day.Texts);
    ListCursor kinds(day.Kinds);
    ListCursor colors(day.Colors);
    while (!texts.atEnd()) {
        const std::string_view text = texts.next();
        const std::string_view kind = kinds.next();
        const std::string_view colorText = colors.next();
        if (text.empty())
            continue;
        y += g;
        if (y >= bottom - g)
            break;
        TColor textColor, back;
        EntryColors(kind, colorText, textColor, back);
        SetBrush(back == FarbeTransparent ? cell : back);
        DrawCellText(left, textColor, TerminAusrichtung, std::string(text), lineBox, TagBreite, y);
    }
}

}  // namespace zim
