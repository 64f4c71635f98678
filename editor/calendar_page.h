#pragma once
// The printed four-week calendar: one landscape page with the weekday header, the week
// column and 28 day cells, drawn on a page renderer. Only the day colours, the entry texts
// and colours and the holidays reach the paper; the countdown, the note, the background
// picture and the entry-kind colours of the wallpaper design do not.

#include <QImage>
#include <QString>

#include <string>

#include "core/colors.h"
#include "core/date_time.h"
#include "core/day_model.h"
#include "core/design.h"
#include "editor/page_renderer.h"

namespace zim {

class IniFile;

// The design values of a print, read from section "Standard" of the data file.
struct TKalenderRecord {
    int Modus = 1;
    int AusgabeAls = 0;
    std::string GrafikD;
    std::string GrafikV;
    int TagBreite = 80;
    int TagHoehe = 60;
    int TagRand = 2;
    int TerminAusrichtung = 1;
    std::string Bundesland = "SN";
    // A colour missing from the file keeps the value of the previous print; before the first
    // print the colours a new data file gets, so a file without colours prints like its
    // wallpaper and not as black cells under black dates.
    TColor FarbeSA = EditorDefaultColor(design_key::FarbeSA);
    TColor FarbeSO = EditorDefaultColor(design_key::FarbeSO);
    TColor FarbeFT = EditorDefaultColor(design_key::FarbeFT);
    TColor FarbeNormal = EditorDefaultColor(design_key::FarbeNormal);
    TColor FarbeHG = EditorDefaultColor(design_key::FarbeHG);
    TColor FarbeHeute = EditorDefaultColor(design_key::FarbeHeute);
    TColor FarbeTransparent = EditorDefaultColor(design_key::FarbeTransparent);
    TColor FarbeGitter = EditorDefaultColor(design_key::FarbeGitter);
    TColor FarbeSchrift = EditorDefaultColor(design_key::FarbeSchrift);
    int XOffset = 0;
    int YOffset = 0;
    int GrafikX = 0;
    int GrafikY = 0;
    int NotizX = 0;
    int NotizY = 0;
    TColor NotizHG = EditorDefaultColor(design_key::NotizHG);
};

// The settings reader of calendar printing: the fixed defaults for the first keys, the
// record's own values for the colours and positions.
void ReadKalenderSettings(const IniFile& file, TKalenderRecord& rec);

// The lengths of the page, in millimetres.
struct TCalendarGeometry {
    static constexpr double p = 0.5;
    double L = 0;   // line height of the current font
    double H = 0;   // height of the header row and width of the week column
    double ML = 0;  // margins
    double MR = 0;
    double MT = 0;
    double MB = 0;
    double W = 0;  // page
    double Ht = 0;
    double C = 0;  // column width
    double R = 0;  // row height
    int N = 0;     // entry lines per cell
};
TCalendarGeometry CalendarGeometry(const TPageRenderer& renderer);

// The position a text of the column whose left edge is x is printed at, by
// "TerminAusrichtung": 0 left-aligned at x + 2p, 2 right-aligned ending at x + C - 2p, any
// other value centred on x + C / 2; a text wider than C - 4p is shortened with "…".
void PrintAligned(TPageRenderer& renderer, const QString& text, double x, double C, int alignment);

// The week label of the column: the ISO week number followed by ". KW".
QString WeekLabel(TDateTime date);

struct TCalendarPageInput {
    // The printed weeks start on the Monday of this date's week.
    TDateTime weeksFrom = 0;
    const TKalenderRecord* design = nullptr;
    bool withColors = true;
    // The data file as saved; nullptr prints the days without entries.
    const IniFile* dataFile = nullptr;
    QImage logo;
};

// Draws the page; `days` is rebuilt with the 29 days from the start Monday on.
void PrintCalendarPage(TPageRenderer& renderer, const TCalendarPageInput& input, TKalenderTagList& days);

// The corner picture of the page, 120 x 100 pixels.
QImage CalendarLogo();

}  // namespace zim
