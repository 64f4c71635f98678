#include "core/gfx/painter.h"

#include <QGuiApplication>
#include <QScreen>

#include <filesystem>
#include <optional>
#include <vector>

#include "core/command_line.h"
#include "core/dates.h"
#include "core/day_model.h"
#include "core/fonts.h"
#include "core/gfx/canvas.h"
#include "core/gfx/pictures.h"
#include "core/holidays.h"
#include "platform/ini_file.h"

namespace zim {

namespace {

constexpr const char* kStandard = "Standard";

bool FileExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// Item i of a ";"-terminated list (empty when the list is shorter).
std::string_view ListItem(std::string_view list, int i) {
    size_t start = 0;
    for (int k = 0; k < i; ++k) {
        const size_t sep = list.find(';', start);
        if (sep == std::string_view::npos)
            return {};
        start = sep + 1;
    }
    const size_t end = list.find(';', start);
    return end == std::string_view::npos ? std::string_view() : list.substr(start, end - start);
}

int CountSemicolons(std::string_view s) {
    return static_cast<int>(std::count(s.begin(), s.end(), ';'));
}

}  // namespace

QSize ScreenSize() {
    if (qGuiApp) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QSize size = screen->size();
            if (size.width() > 1 && size.height() > 1)
                return size;
        }
    }
    return {1920, 1080};
}

TzimWandblattPainter::TzimWandblattPainter(Canvas* canvas) : Canvas_(canvas) {
    const QSize screen = ScreenSize();
    Breite = screen.width();
    Hoehe = screen.height();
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
    const auto color = [&](const char* key, TColor& field) { field = ReadColor(ini, kStandard, key, field); };
    const auto integer = [&](const char* key, int& field) { field = ini.readInteger(kStandard, key, field); };
    color("FarbeSA", FarbeSA);
    color("FarbeSO", FarbeSO);
    color("FarbeFT", FarbeFT);
    color("FarbeNormal", FarbeNormal);
    color("FarbeHG", FarbeHG);
    color("FarbeHeute", FarbeHeute);
    color("FarbeTransparent", FarbeTransparent);
    color("FarbeGitter", FarbeGitter);
    color("FarbeSchrift", FarbeSchrift);
    color("NotizHG", NotizHG);
    integer("Hoehe", Hoehe);
    integer("Breite", Breite);
    integer("XOffset", XOffset);
    integer("YOffset", YOffset);
    integer("GrafikX", GrafikX);
    integer("GrafikY", GrafikY);
    integer("NotizX", NotizX);
    integer("NotizY", NotizY);
    integer("TerminAusrichtung", TerminAusrichtung);
    integer("TagBreite", TagBreite);
    integer("TagHoehe", TagHoehe);
    integer("TagRand", TagRand);
    CountdownFont = ini.readString(kStandard, "CountdownFont", CountdownFont);
    MitTerminDesign = ini.readBool(kStandard, "MitTerminDesign", false);
    if (MitTerminDesign) {
        color("FarbeTerminTVG", FarbeTerminTVG);
        color("FarbeTerminTHG", FarbeTerminTHG);
        color("FarbeTerminGVG", FarbeTerminGVG);
        color("FarbeTerminGHG", FarbeTerminGHG);
        color("FarbeTerminZVG", FarbeTerminZVG);
        color("FarbeTerminZHG", FarbeTerminZHG);
        color("FarbeTerminYVG", FarbeTerminYVG);
        color("FarbeTerminYHG", FarbeTerminYHG);
        color("FarbeTerminMVG", FarbeTerminMVG);
        color("FarbeTerminMHG", FarbeTerminMHG);
    }
    MitTagesHintergrundbild = ini.readBool(kStandard, "MitTagesHintergrundbild", false);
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
    const int tw = Canvas_->textWidth(text);
    int tx;
    if (alignment == 0) {
        tx = x + 4;
    } else if (alignment == 2) {
        tx = x + w - tw - 2;
    } else {
        tx = x + 2 + (w - tw) / 2;
    }
    Canvas_->textRect(clip, tx, y, text);
}

void TzimWandblattPainter::Paint() {
    if (!Canvas_)
        return;
    // The background picture decodes on a second thread while the days are filled and the font
    // is measured (which loads the font configuration); only drawing it waits.
    const bool withPicture = FileExists(BackgroundPicture);
    std::optional<PictureLoad> picture;
    if (withPicture && BackgroundImage.isNull())
        picture.emplace(BackgroundPicture);
    std::vector<TKalenderTagRecord> days(28);
    for (int i = 0; i < 28; ++i) {
        days[i].Date = StartDate + i;
        days[i].ReferenceDate = ShownDate;
        if (DayFill)
            DayFill(days[i]);
    }
    Canvas_->textHeight("Hg");

    SetBrush(FarbeHG);
    if (FarbeHG != FarbeTransparent) {
        Canvas_->setPenColor(FarbeHG);
        Canvas_->rectangle(0, 0, Breite, Hoehe);
    }
    if (picture)
        Canvas_->draw(GrafikX, GrafikY, picture->take());
    else if (withPicture)
        Canvas_->draw(GrafikX, GrafikY, BackgroundImage);
    PaintNote();
    PaintGrid(days);
}

void TzimWandblattPainter::PaintNote() {
    if (NoteLines.empty())
        return;
    const int g = Canvas_->textHeight("Hg");
    int widest = 0;
    for (const auto& line : NoteLines)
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
        const int lw = Canvas_->textWidth(NoteLines[i]);
        Canvas_->textRect(QRect(NotizX + 2, y, std::max(lw, 1), g), NotizX + 2, y, NoteLines[i]);
    }
}

void TzimWandblattPainter::PaintGrid(const std::vector<TKalenderTagRecord>& days) {
    const int g = Canvas_->textHeight("Hg");
    const int top = YOffset + g + 4;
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

    for (int k = 0; k < 4; ++k) {
        const int y = rowY(k);
        const int week = IsoWeek(StartDate + 7 * k).week;
        SetBrush(FarbeNormal);
        const int x1 = XOffset - (g + 6) - TagRand;
        Canvas_->setPenColor(FarbeGitter);
        Canvas_->rectangle(x1, y, XOffset - TagRand, y + TagHoehe);
        const std::string label = std::to_string(week) + ". KW";
        Canvas_->textOutUpwards(
            x1 + 4, y + Canvas_->textWidth("52.KW ") - TagRand + Canvas_->textWidth(label) / 2, label);
    }

    for (int k = 0; k < 4; ++k) {
        for (int l = 0; l < 7; ++l)
            PaintCell(colX(l), rowY(k), days[static_cast<size_t>(7 * k + l)]);
    }
}

void TzimWandblattPainter::EntryColors(const std::string& kind, const std::string& colorText, TColor& text,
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
        const std::string picture = DayPictureFile(date);
        if (FileExists(picture)) {
            QImage image;
            LoadPicture(image, picture);
            Canvas_->stretchDraw(QRect(left, top, TagBreite, TagHoehe), image);
        }
    }

    if (!day.CountdownText.empty()) {
        const TFontSpec saved = Canvas_->font();
        TFontSpec countdown = saved;
        TextToFont(CountdownFont, countdown);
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
    const int entries = CountSemicolons(day.Texts);
    for (int i = 0; i < entries; ++i) {
        const std::string text(ListItem(day.Texts, i));
        TColor textColor, back;
        EntryColors(std::string(ListItem(day.Kinds, i)), std::string(ListItem(day.Colors, i)), textColor,
                    back);
        if (text.empty())
            continue;
        y += g;
        if (y >= bottom - g)
            continue;
        SetBrush(back == FarbeTransparent ? cell : back);
        DrawCellText(left, textColor, TerminAusrichtung, text, lineBox, TagBreite, y);
    }
}

}  // namespace zim
