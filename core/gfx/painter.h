#pragma once
// The calendar painter: draws background, background picture, note box and the grid of four
// weeks (weekday header, week labels, 28 day cells with date, holiday, entries and countdown)
// onto a canvas. It knows nothing of entries: a day-fill callback fills each day record.

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QSize>

#include <array>
#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/colors.h"
#include "core/date_time.h"
#include "core/day_record.h"
#include "core/federal_states.h"
#include "core/gfx/early_canvas.h"
#include "core/gfx/pictures.h"

namespace zim {

class Canvas;
class IniFile;

// The size of the primary screen in device pixels, or 1920 x 1080 without one.
QSize ScreenSize();

// What lies under the calendar on a wallpaper: its size, the background colour and the
// background picture at its place.
struct CanvasDesign {
    int width = 0;
    int height = 0;
    QColor background;
    // Empty: no picture is decoded.
    std::string picture;
    QPoint pictureAt;

    bool operator==(const CanvasDesign& other) const = default;
};

// The design as the display program's start records and reads it.
EarlyDesign EarlyDesignOf(const CanvasDesign& design);

// The canvas of a wallpaper as the calendar is painted over it: filled with the background
// colour, the picture decoded straight onto it from the top. It is made on a second thread, so
// that the caller fills the days and loads the fonts meanwhile, and then paints what lies above
// the rows still being decoded.
class CanvasLoad {
public:
    explicit CanvasLoad(CanvasDesign design);
    // Takes over a canvas begun before Qt was loaded when it was begun for this design and its
    // decode draws onto it; otherwise drops it and makes the canvas as above.
    CanvasLoad(CanvasDesign design, std::unique_ptr<EarlyCanvas> early);
    CanvasLoad(const CanvasLoad&) = delete;
    CanvasLoad& operator=(const CanvasLoad&) = delete;
    const CanvasDesign& design() const { return design_; }
    // Waits until the canvas may be painted on: the picture is being decoded straight onto it, or
    // the load has ended. The canvas stays here until it is taken.
    QImage& canvas();
    // The rows above this are done; kEnded once the load has ended (-1 before the canvas is ready).
    static constexpr int kEnded = EarlyCanvas::kEnded;
    int rowsReady() const { return ready_->load(std::memory_order_acquire); }
    // Waits until rowsReady() is no longer `seen` and returns it.
    int waitForMore(int seen);
    // Waits for the end of the load and gives the part of the picture that could not be decoded
    // onto the canvas, to be drawn; an unreadable picture is reported and thrown on as
    // PictureLoad::take does. Once only.
    PicturePart finish();
    // The canvas, after finish().
    QImage take() { return std::move(*canvas_); }

private:
    CanvasDesign design_;
    // Declared before the load, which writes into them until it has ended.
    std::unique_ptr<QImage> canvas_;
    std::atomic<int> ownReady_{-1};
    // ownReady_, or the rows of the early canvas.
    std::atomic<int>* ready_ = &ownReady_;
    std::optional<PictureLoad> load_;
    // Destroyed first: its decode is stopped and waited for before the canvas goes.
    std::unique_ptr<EarlyCanvas> early_;
};

class TzimWandblattPainter {
public:
    explicit TzimWandblattPainter(Canvas* canvas = nullptr);
    virtual ~TzimWandblattPainter();
    TzimWandblattPainter(const TzimWandblattPainter&) = delete;
    TzimWandblattPainter& operator=(const TzimWandblattPainter&) = delete;

    void SetCanvas(Canvas* canvas) { Canvas_ = canvas; }
    void SetDayFill(TDayFill fill) { DayFill = std::move(fill); }
    // Sets the shown date and the first painted day for the current Modus.
    void SetDate(TDateTime date);
    // Reads the design keys of section "Standard" when the file exists.
    void LoadDesign(const std::string& file);
    void LoadDesign(const IniFile& ini);
    void Paint();
    // The picture for a day cell; none here.
    virtual std::string DayPictureFile(TDateTime date);

    // Writes a thumbnail of the picture as a BMP file of the given size.
    static void MakeThumbnail(const std::string& picture, const std::string& thumbnail, int width,
                              int height);

    Canvas* Canvas_ = nullptr;
    std::vector<std::string> NoteLines;
    int Breite;
    int Hoehe;
    TDateTime ShownDate = 0;
    TDayFill DayFill;
    // Called before each step of the calendar with the row it reaches down to (exclusive) and
    // the row above which nothing is painted from then on: the calendar is painted while the
    // picture beneath decodes (see CanvasLoad), and the rows above are encoded meanwhile.
    std::function<void(int bottom, int reachTop)> AwaitRows;
    // With AwaitRows, called once before the calendar is painted with the row from which on
    // nothing of it is painted: those rows are final as soon as the picture has decoded them.
    std::function<void(int row)> NothingPaintedFrom;
    TDateTime StartDate = 0;
    unsigned char Modus = 1;
    TBundesLand Bundesland = TBundesLand::BW;
    TColor FarbeHG = 0x000000;
    TColor FarbeSA = 0xC0C0C0;
    TColor FarbeSO = 0xC0C0C0;
    TColor FarbeFT = 0x0000FF;
    TColor FarbeNormal = 0x000000;
    TColor FarbeHeute = 0xC0DCC0;
    TColor FarbeTransparent = 0xFFFFFF;
    TColor FarbeGitter = 0x000000;
    TColor FarbeSchrift = 0x000000;
    TColor NotizHG = static_cast<TColor>(0x80000018);
    std::string BackgroundPicture;
    // The decoded BackgroundPicture when the user holds it already (the design dialog repaints
    // the same picture at every change); null: Paint loads the file. Drawn only while
    // BackgroundPicture names an existing file.
    QImage BackgroundImage;
    int XOffset = 114;
    int YOffset = 324;
    int TagBreite = 80;
    int TagHoehe = 60;
    int TagRand = 2;
    int NotizX = 100;
    int NotizY = 100;
    int GrafikX = 0;
    int GrafikY = 0;
    bool MitTerminDesign = false;
    TColor FarbeTerminTVG = 0x000000, FarbeTerminTHG = 0xFFFFFF;
    TColor FarbeTerminGVG = 0x000000, FarbeTerminGHG = 0xFFFFFF;
    TColor FarbeTerminZVG = 0x000000, FarbeTerminZHG = 0xFFFFFF;
    TColor FarbeTerminYVG = 0x000000, FarbeTerminYHG = 0xFFFFFF;
    TColor FarbeTerminMVG = 0x000000, FarbeTerminMHG = 0xFFFFFF;
    bool MitTagesHintergrundbild = false;
    int TerminAusrichtung = 1;
    std::string CountdownFont = "Arial;10;0;0;";

private:
    std::set<std::string> failedDayPictures_;

protected:
    // Brings every number of the design into the range of its key (core/design.h).
    void ClampDesignNumbers();
    // The canvas the current design asks for (numbers clamped).
    CanvasDesign DesignOfCanvas() const;
    // The 28 days from StartDate, filled by the day-fill callback.
    std::vector<TKalenderTagRecord> FilledDays() const;
    // Draws the part of the decoded background picture that did not go straight onto the
    // canvas; with none decoded, the BackgroundImage the user holds.
    void DrawBackgroundPicture(const PicturePart* decoded);
    // The note and the grid of four weeks, over background and picture.
    void PaintCalendar(const std::vector<TKalenderTagRecord>& days);

private:
    void SetBrush(TColor color);
    void DrawCellText(int x, TColor color, int alignment, const std::string& text, int h, int w, int y);
    // Where the grid reaches up to: as a whole, and from each week on (a label longer than its
    // week and a countdown taller than its cell reach above their boxes).
    struct GridReach {
        int grid = 0;
        std::array<int, 4> fromWeek{};
        // The row below everything the calendar paints, the note included.
        int bottom = 0;
    };
    GridReach MeasureGridReach();
    int GridTop();
    std::string WeekLabel(int k) const;
    // The row the week label of a week at `y` reads upwards from.
    int LabelFoot(int y, const std::string& label);
    // The row below what the week at `y` paints: its cells, its label and the date and holiday
    // lines, which are drawn even in a cell lower than they are.
    int WeekBottom(int y, const std::string& label);
    // The height of the note box; 0 without a note.
    int NoteHeight();
    // Tells AwaitRows what the next step reaches down to and what is painted from then on
    // reaches up to.
    void RowsNeeded(int bottom, int reachTop);
    void PaintNote(int reachTop);
    void PaintGrid(const std::vector<TKalenderTagRecord>& days, const GridReach& reach);
    void PaintCell(int left, int top, const TKalenderTagRecord& day);
    // The picture of a day cell, decoded no larger than the cell needs; null without one or
    // when it cannot be read.
    QImage DayPicture(TDateTime date);
    void NoteUnreadableDayPicture(const std::string& name, const std::string& reason);
    void EntryColors(std::string_view kind, std::string_view colorText, TColor& text, TColor& back) const;
};

}  // namespace zim
