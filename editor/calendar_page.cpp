/*
 * Prints the four-week calendar page and reads its design settings. ReadKalenderSettings fills a
 * TKalenderRecord from section "Standard". CalendarGeometry derives the page lengths from the
 * renderer's font and margins. PrintCalendarPage uses those lengths to draw the logo, the weekday
 * header, the rotated week labels and the 28 day cells. Each cell gets its date, its holiday and
 * its entries, all placed by PrintAligned. A day's entries come from the rebuilt day list as
 * ";"-terminated lists of texts and colours, paired by position.
 */
#include "editor/calendar_page.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "core/dates.h"
#include "core/design.h"
#include "core/federal_states.h"
#include "core/holidays.h"
#include "platform/ini_file.h"

namespace zim {

namespace {

constexpr std::string_view kStandard = "Standard";

// The logo is kept as XPM text: Qt reads it without an image plugin.
#include "editor/calendar_logo.xpm"

QString FromUtf8(std::string_view text) {
    // The length is passed explicitly because a string_view need not end in a null character.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The items of a ";"-terminated list; text after the last ";" is no item.
std::vector<std::string_view> ListItems(std::string_view list) {
    std::vector<std::string_view> items;
    size_t start = 0;
    // Each ";" closes one item, so "a;;b;" gives "a", "" and "b"; "a;b" gives only "a"; a list
    // without ";" gives no items.
    for (size_t end = list.find(';'); end != std::string_view::npos; end = list.find(';', start)) {
        items.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

std::string_view Trimmed(std::string_view text) {
    // Only spaces are stripped; other whitespace stays part of the text.
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

}  // namespace

void ReadKalenderSettings(const IniFile& file, TKalenderRecord& rec) {
    // The fixed defaults are the painter's.
    const auto integer = [&](std::string_view key) {
        return file.readInteger(kStandard, key, PainterDefaultInt(key));
    };
    const auto text = [&](std::string_view key) {
        return file.readString(kStandard, key, PainterDefaultText(key, {}));
    };
    rec.Modus = integer(design_key::Modus);
    rec.AusgabeAls = integer(design_key::AusgabeAls);
    rec.GrafikD = text(design_key::GrafikD);
    rec.GrafikV = text(design_key::GrafikV);
    rec.TagBreite = integer(design_key::TagBreite);
    rec.TagHoehe = integer(design_key::TagHoehe);
    rec.TagRand = integer(design_key::TagRand);
    rec.TerminAusrichtung = integer(design_key::TerminAusrichtung);
    rec.Bundesland = text(design_key::Bundesland);
    // From here on the fallback is the value rec already holds, so a key missing from the file
    // keeps whatever the record carried in.
    rec.FarbeSA = ReadColor(file, kStandard, "FarbeSA", rec.FarbeSA);
    rec.FarbeSO = ReadColor(file, kStandard, "FarbeSO", rec.FarbeSO);
    rec.FarbeFT = ReadColor(file, kStandard, "FarbeFT", rec.FarbeFT);
    rec.FarbeNormal = ReadColor(file, kStandard, "FarbeNormal", rec.FarbeNormal);
    rec.FarbeHG = ReadColor(file, kStandard, "FarbeHG", rec.FarbeHG);
    rec.FarbeHeute = ReadColor(file, kStandard, "FarbeHeute", rec.FarbeHeute);
    rec.FarbeTransparent = ReadColor(file, kStandard, "FarbeTransparent", rec.FarbeTransparent);
    rec.FarbeGitter = ReadColor(file, kStandard, "FarbeGitter", rec.FarbeGitter);
    rec.FarbeSchrift = ReadColor(file, kStandard, "FarbeSchrift", rec.FarbeSchrift);
    rec.XOffset = file.readInteger(kStandard, "XOffset", rec.XOffset);
    rec.YOffset = file.readInteger(kStandard, "YOffset", rec.YOffset);
    rec.GrafikX = file.readInteger(kStandard, "GrafikX", rec.GrafikX);
    rec.GrafikY = file.readInteger(kStandard, "GrafikY", rec.GrafikY);
    rec.NotizX = file.readInteger(kStandard, "NotizX", rec.NotizX);
    rec.NotizY = file.readInteger(kStandard, "NotizY", rec.NotizY);
    rec.NotizHG = ReadColor(file, kStandard, "NotizHG", rec.NotizHG);
}

TCalendarGeometry CalendarGeometry(const TPageRenderer& renderer) {
    constexpr double p = TCalendarGeometry::p;
    TCalendarGeometry g;
    g.L = renderer.LineHeight();
    g.H = g.L + 2 * p;
    g.ML = renderer.MarginLeft();
    g.MR = renderer.MarginRight();
    g.MT = renderer.MarginTop();
    g.MB = renderer.MarginBottom();
    g.W = renderer.PageWidth();
    g.Ht = renderer.PageHeight();
    // The seven day columns share the width left after both margins, the week column and 2p. For
    // example W = 297, ML = MR = 10 and L = 5 give H = 6 and C = 270 / 7 ≈ 38.6.
    g.C = (g.W - g.ML - g.MR - g.H - 2 * p) / 7;
    g.R = (g.Ht - g.MT - g.MB - g.H - 2 * p) / 4;
    // With Ht = 210 and MT = MB = 10, R = 183 / 4 = 45.75 and N = 45.75 / 6 truncates to 7.
    g.N = static_cast<int>(g.R / g.H);
    return g;
}

void PrintAligned(TPageRenderer& renderer, const QString& text, double x, double C, int alignment) {
    constexpr double p = TCalendarGeometry::p;
    // A text wider than the column is shortened with "…" to what fits inside its margins,
    // instead of running over the neighbouring days and off the paper.
    const QString shown = renderer.Elided(text, C - 4 * p);
    switch (alignment) {
        case 0:
            renderer.PrintLeft(shown, x + 2 * p);
            break;
        case 2:
            renderer.PrintRight(shown, x + C - 2 * p);
            break;
        default:
            renderer.PrintCenter(shown, x + C / 2);
            break;
    }
}

QString WeekLabel(TDateTime date) {
    return QString::number(IsoWeek(date).week) + QStringLiteral(". KW");
}

void PrintCalendarPage(TPageRenderer& r, const TCalendarPageInput& input, TKalenderTagList& days) {
    constexpr double p = TCalendarGeometry::p;
    static const TKalenderRecord kDefaults;
    const TKalenderRecord& design = input.design ? *input.design : kDefaults;
    const int alignment = design.TerminAusrichtung;
    const TBundesLand state = StateFromCode(design.Bundesland);

    const TDateTime start = MondayOfWeek(input.weeksFrom);
    const TCalendarGeometry g = CalendarGeometry(r);
    const double L = g.L;
    const double H = g.H;
    const double C = g.C;
    const double R = g.R;

    // The logo is stretched into the corner cell above the week column.
    r.StretchDraw({g.ML + p, g.MT, g.ML + H - p, g.MT + H + p}, input.logo);

    for (int k = 0; k < 7; ++k) {
        const double x = g.ML + H + k * C;
        r.Rectangle(x + p, g.MT + H + p, x + C - p, g.MT);
        // Each header name is printed one line height below the top margin.
        r.SetYPos(g.MT + L);
        PrintAligned(r, FromUtf8(DayNames[k + 1]), x, C, alignment);
        r.NewLine();
    }

    r.PushFont();
    r.SetFontRotation(90);
    for (int row = 0; row < 4; ++row) {
        const double y = g.MT + H + 2 * p + row * R;
        r.Rectangle(g.ML + p, y + p, g.ML + H - p, y + R - p);
        const QString label = WeekLabel(start + 7 * row);
        // The label's measured width is centred along the row's height, so the rotated text sits
        // midway in its row.
        r.SetYPos(y + R - (R - r.TextWidth(label)) / 2);
        r.SetXPos(g.ML + H - 2 * p);
        r.Print(label);
    }
    r.PopFont();

    // Entry keys are reloaded only while they are marked stale and a data file is given.
    if (EntryKeysStale && input.dataFile)
        LoadEntryKeys(*input.dataFile);
    BuildDays(input.dataFile, &days, state, start, start, start + 28);

    for (int row = 0; row < 4; ++row) {
        for (int c = 0; c < 7; ++c) {
            const double x = g.ML + H + c * C;
            const double y = g.MT + H + 2 * p + row * R;
            const TDateTime d = start + 7 * row + c;

            const std::string holiday = HolidayNameOfDate(state, d);
            // A holiday takes precedence over Sunday, and Sunday over Saturday, so a holiday
            // falling on a Sunday gets FarbeFT.
            TColor dayColor = design.FarbeNormal;
            if (!holiday.empty())
                dayColor = design.FarbeFT;
            else if (IsSunday(d))
                dayColor = design.FarbeSO;
            else if (IsSaturday(d))
                dayColor = design.FarbeSA;
            // Without colours the brush is left as the renderer holds it, and the cell outline is
            // still drawn.
            if (input.withColors)
                r.SetBrushColor(dayColor);
            r.Rectangle(x + p, y + p, x + C - p, y + R - p);

            r.SetYPos(y + 2 * p + L);
            PrintAligned(r, QString::fromStdString(DateToText(d)), x, C, alignment);
            r.NewLine();

            // A printed holiday name uses up one of the cell's N entry lines.
            int lines = g.N;
            if (!holiday.empty()) {
                PrintAligned(r, QString::fromStdString(holiday), x, C, alignment);
                r.NewLine();
                lines = g.N - 1;
            }

            TKalenderTagRecord day;
            FindDay(days, day, d);
            const std::vector<std::string_view> texts = ListItems(day.Texts);
            const std::vector<std::string_view> colors = ListItems(day.Colors);
            // An empty text is skipped without a new line, but it still counts towards this limit.
            // With N = 7 and texts "a;;b;", both "a" and "b" are printed.
            lines = std::min(lines, static_cast<int>(texts.size()));
            for (int i = 0; i < lines; ++i) {
                const std::string_view text = texts[static_cast<size_t>(i)];
                if (text.empty())
                    continue;
                // A text without a colour item at the same position passes an empty view, with
                // FarbeTransparent as the fallback.
                const TColor color = ColorFromText(i < static_cast<int>(colors.size())
                                                       ? Trimmed(colors[static_cast<size_t>(i)])
                                                       : std::string_view(),
                                                   design.FarbeTransparent);
                if (input.withColors) {
                    r.SetBrushColor(color);
                    r.SetPenColor(color);
                    // The print position is saved around the rectangle, so the entry text is
                    // printed at the same place after its background is drawn.
                    r.PushPos();
                    const double w = r.PenWidth();
                    const double yl = r.YPos();
                    // The background reaches from one line height above the current line down to
                    // 2p below it. It is inset by the pen width so that it stays inside the cell's
                    // border.
                    r.Rectangle(x + p + w, yl - L + 2 * p, x + C - p - w, yl + 2 * p);
                    r.PopPos();
                    // The pen goes back to black so that the cell borders and the following output
                    // are not drawn in the entry's colour.
                    r.SetPenColor(clBlack);
                }
                PrintAligned(r, FromUtf8(text), x, C, alignment);
                r.NewLine();
            }
        }
    }
}

QImage CalendarLogo() {
    // The XPM data is decoded once, on the first call; every call returns that same image.
    static const QImage logo(calendar_logo_xpm);
    return logo;
}

}  // namespace zim
