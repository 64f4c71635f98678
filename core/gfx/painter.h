#pragma once
// The calendar painter: draws background, background picture, note box and the grid of four
// weeks (weekday header, week labels, 28 day cells with date, holiday, entries and countdown)
// onto a canvas. It knows nothing of entries: a day-fill callback fills each day record.

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QSize>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/colors.h"
#include "core/date_time.h"
#include "core/day_record.h"
#include "core/design.h"
#include "core/federal_states.h"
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

// The canvas of a wallpaper: filled with the background colour and the background picture
// decoded onto it. It is made on a second thread, so that the caller fills the days and loads
// the fonts meanwhile.
class CanvasLoad {
public:
    explicit CanvasLoad(CanvasDesign design);
    CanvasLoad(const CanvasLoad&) = delete;
    CanvasLoad& operator=(const CanvasLoad&) = delete;
    const CanvasDesign& design() const { return design_; }
    // Waits for the end of the load and gives the canvas, and in `rest` the part of the picture
    // that could not be decoded straight onto it, to be drawn; an unreadable picture is
    // reported and thrown on as PictureLoad::take does. Once only.
    QImage take(PicturePart& rest);

private:
    CanvasDesign design_;
    // Declared before the load, which writes into it until it has ended.
    QImage canvas_;
    std::optional<PictureLoad> load_;
};

// The design fields (Breite, XOffset, FarbeHG, CountdownFont ...) are those of TDesignValues,
// set from the design key table.
class TzimWandblattPainter : public TDesignValues {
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
    TDateTime ShownDate = 0;
    TDayFill DayFill;
    TDateTime StartDate = 0;
    unsigned char Modus = 1;
    TBundesLand Bundesland = TBundesLand::BW;
    std::string BackgroundPicture;
    // The decoded BackgroundPicture when the user holds it already (the design dialog repaints
    // the same picture at every change); null: Paint loads the file. Drawn only while
    // BackgroundPicture names an existing file.
    QImage BackgroundImage;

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
    int GridTop();
    void PaintNote();
    void PaintGrid(const std::vector<TKalenderTagRecord>& days);
    void PaintCell(int left, int top, const TKalenderTagRecord& day);
    // The picture of a day cell, decoded no larger than the cell needs; null without one or
    // when it cannot be read.
    QImage DayPicture(TDateTime date);
    void NoteUnreadableDayPicture(const std::string& name, const std::string& reason);
    void EntryColors(std::string_view kind, std::string_view colorText, TColor& text, TColor& back) const;
};

}  // namespace zim
