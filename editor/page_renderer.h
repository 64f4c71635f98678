#pragma once
// The page renderer of the printed pages: a report is drawn in millimetres from the top left
// corner of the paper, line by line. The vertical print position is the baseline of the
// current line; "next line" moves it down by the line height of the current font and the
// horizontal position back to the left margin. TPageRenderer keeps the positions, margins,
// pen, brush and font; its descendants only draw (TPainterPageRenderer on a printer or a PDF
// file, a recording renderer in the tests).

#include <QImage>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "core/colors.h"

class QPainter;
class QPrinter;

namespace zim {

struct TMmRect {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

// The font of a report: Arial's metric twin, 10 points, black, unless a report changes it.
struct TReportFont {
    QString family = QStringLiteral("Liberation Sans");
    double pointSize = 10;
    TColor color = clBlack;
    // Degrees counter-clockwise; 90 runs the text upwards.
    int rotation = 0;
};

class TPageRenderer {
public:
    virtual ~TPageRenderer() = default;

    // ---- Before the report starts
    virtual void SetLandscape(bool landscape) = 0;
    // The name of the print job.
    void SetTitle(const QString& title) { title_ = title; }
    const QString& Title() const { return title_; }

    // Begins the first page; a failure throws std::runtime_error with a German text, also a
    // printer that does not accept jobs.
    void Start();
    // Ends the report and hands it to the printer or file; a failure throws.
    void Finish();
    // Ends the report and drops what was drawn.
    void Abort();
    bool Printing() const { return printing_; }
    // Ends the current page and starts the next one; BetweenPages runs first.
    void NewPage();
    // Run between two pages: a print run lets the window take input there, and stops the
    // report by throwing.
    std::function<void()> BetweenPages;

    // ---- Page, in millimetres
    virtual double PageWidth() const = 0;
    virtual double PageHeight() const = 0;
    double MarginLeft() const { return marginLeft_; }
    double MarginRight() const { return marginRight_; }
    double MarginTop() const { return marginTop_; }
    double MarginBottom() const { return marginBottom_; }
    void SetMargins(double left, double right, double top, double bottom);

    // ---- Font
    const TReportFont& Font() const { return font_; }
    void SetFont(const TReportFont& font) { font_ = font; }
    // Height of one line of the current font: ascent, descent and leading.
    virtual double LineHeight() const = 0;
    virtual double TextWidth(const QString& text) const = 0;
    // The text shortened at its end with "…" so that it is at most `width` wide in the current
    // font; a text that fits is returned as it is, and an empty text when not even "…" fits.
    QString Elided(const QString& text, double width) const;
    void PushFont() { fonts_.push_back(font_); }
    void PopFont();
    void SetFontRotation(int degrees) { font_.rotation = degrees; }

    // ---- Print position
    double XPos() const { return xPos_; }
    double YPos() const { return yPos_; }
    void SetXPos(double x) { xPos_ = x; }
    void SetYPos(double y) { yPos_ = y; }
    void PushPos() { positions_.push_back({xPos_, yPos_}); }
    void PopPos();
    void NewLine();

    // ---- Text on the current line
    void PrintLeft(const QString& text, double x);
    void PrintCenter(const QString& text, double x);
    void PrintRight(const QString& text, double x);
    // At the current position; the position moves on along the text.
    void Print(const QString& text);

    // ---- Shapes and pictures
    // From corner to corner, outlined with the pen and filled with the brush.
    void Rectangle(double x1, double y1, double x2, double y2);
    void StretchDraw(const TMmRect& rect, const QImage& picture);
    // A solid brush of the colour; until the first call rectangles are not filled.
    void SetBrushColor(TColor color) { brush_ = color; }
    const std::optional<TColor>& Brush() const { return brush_; }
    // Changes the colour only; width and style stay.
    void SetPenColor(TColor color) { penColor_ = color; }
    TColor PenColor() const { return penColor_; }
    double PenWidth() const { return penWidth_; }

protected:
    // Draws the text with its baseline starting at (x, baseline) in the current font.
    virtual void drawText(double x, double baseline, const QString& text) = 0;
    // The rectangle with left < right and top < bottom.
    virtual void drawRectangle(const TMmRect& rect) = 0;
    virtual void drawPicture(const TMmRect& rect, const QImage& picture) = 0;
    virtual void begin() = 0;
    virtual void end() = 0;
    virtual void abort() = 0;
    virtual void newPage() = 0;

private:
    struct Position {
        double x;
        double y;
    };

    QString title_;
    bool printing_ = false;
    double marginLeft_ = 0;
    double marginRight_ = 0;
    double marginTop_ = 0;
    double marginBottom_ = 0;
    double xPos_ = 0;
    double yPos_ = 0;
    TReportFont font_;
    std::vector<TReportFont> fonts_;
    std::vector<Position> positions_;
    std::optional<TColor> brush_;
    TColor penColor_ = clBlack;
    // A hairline that still shows on paper.
    double penWidth_ = 0.2;
};

// Draws with QPainter on a QPrinter: a printer of the system, a PDF file or the pages of a
// print preview. The printer's page is used from its paper corner, without printer margins.
class TPainterPageRenderer : public TPageRenderer {
public:
    explicit TPainterPageRenderer(QPrinter& printer);
    ~TPainterPageRenderer() override;

    void SetLandscape(bool landscape) override;
    double PageWidth() const override;
    double PageHeight() const override;
    double LineHeight() const override;
    double TextWidth(const QString& text) const override;

    QPrinter& Printer() const { return printer_; }

protected:
    void drawText(double x, double baseline, const QString& text) override;
    void drawRectangle(const TMmRect& rect) override;
    void drawPicture(const TMmRect& rect, const QImage& picture) override;
    void begin() override;
    void end() override;
    void abort() override;
    void newPage() override;

private:
    // Device pixels per millimetre.
    double scale() const;

    QPrinter& printer_;
    QPainter* painter_ = nullptr;
};

}  // namespace zim
