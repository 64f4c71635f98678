/*
 * Lays out printed report pages in millimetres on top of Qt printing. TPageRenderer keeps a text
 * cursor, margins and stacks for fonts and positions; its public calls (Start, Print, NewLine,
 * NewPage, Finish, Abort) turn into drawing hooks that TPainterPageRenderer carries out with a
 * QPainter on a QPrinter, scaling millimetres to printer dots. Start has to come first, because
 * the painter exists only between begin and end; drawing outside that does nothing. A failure to
 * begin or end a print throws std::runtime_error with a message naming the printer or output file.
 */
#include "editor/page_renderer.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPen>
#include <QPrinter>

#include <cups/cups.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "core/gfx/qt_color.h"

namespace zim {

namespace {

// Measuring and drawing both use this font, so widths from TextWidth match what drawText puts on
// paper.
QFont PaperFont(const TReportFont& font) {
    QFont f(font.family);
    f.setPointSizeF(font.pointSize);
    // Outlines on paper: no hinting towards the printer's pixel grid, so widths measured here
    // are the widths printed.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

std::string Utf8(const QString& text) {
    return text.toStdString();
}

// Qt hands the finished job to CUPS and drops CUPS's answer, so a queue that refuses jobs
// would swallow the print without a word: it is asked before the report begins.
QString PrinterRefusal(const QString& printerName) {
    // "queue/instance": the queue takes the jobs.
    const QByteArray queue = printerName.section(QLatin1Char('/'), 0, 0).toLocal8Bit();
    if (queue.isEmpty())
        return {};
    // An unknown queue, or one without the option, counts as accepting; only the exact value
    // "false" stops the print, and the destination is freed before the answer is built.
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.constData(), nullptr);
    if (!dest)
        return {};
    const char* accepting = cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    const bool refuses = accepting && std::strcmp(accepting, "false") == 0;
    cupsFreeDests(1, dest);
    if (!refuses)
        return {};
    return QStringLiteral(
               "Der Drucker „%1“ nimmt zurzeit keine Druckaufträge an. Geben Sie ihn in den "
               "Druckereinstellungen frei oder wählen Sie einen anderen Drucker.")
        .arg(printerName);
}

}  // namespace

// ---- TPageRenderer --------------------------------------------------------------------------

void TPageRenderer::Start() {
    // If begin throws, printing_ stays false, so a later Finish or Abort does nothing.
    begin();
    printing_ = true;
    xPos_ = marginLeft_;
    yPos_ = marginTop_;
}

void TPageRenderer::Finish() {
    if (!printing_)
        return;
    // The flag is cleared before end, so if end throws, a following Abort does not act on the
    // ended print.
    printing_ = false;
    end();
}

void TPageRenderer::Abort() {
    if (!printing_)
        return;
    printing_ = false;
    abort();
}

void TPageRenderer::NewPage() {
    // BetweenPages runs before the break, so it still draws on the page being left.
    if (BetweenPages)
        BetweenPages();
    newPage();
    xPos_ = marginLeft_;
    yPos_ = marginTop_;
}

void TPageRenderer::SetMargins(double left, double right, double top, double bottom) {
    marginLeft_ = left;
    marginRight_ = right;
    marginTop_ = top;
    marginBottom_ = bottom;
}

// Popping an empty stack does nothing and keeps the current font; PopPos does the same with the
// position.
void TPageRenderer::PopFont() {
    if (fonts_.empty())
        return;
    font_ = fonts_.back();
    fonts_.pop_back();
}

void TPageRenderer::PopPos() {
    if (positions_.empty())
        return;
    xPos_ = positions_.back().x;
    yPos_ = positions_.back().y;
    positions_.pop_back();
}

// Binary search: a prefix of length fits always fits with the ellipsis, one of length tooLong
// never does. With 10 characters and room for 3 plus the ellipsis: 0/10, 5 too long, 0/5, 2 fits,
// 2/5, 3 fits, 3/5, 4 too long, 3/4 stops, giving the first 3 characters and "…".
QString TPageRenderer::Elided(const QString& text, double width) const {
    if (TextWidth(text) <= width)
        return text;
    static const QString kEllipsis = QStringLiteral("…");
    // The longest start of the text that fits with the ellipsis; widths grow with the length.
    qsizetype fits = 0;
    qsizetype tooLong = text.size();
    while (tooLong - fits > 1) {
        const qsizetype middle = (fits + tooLong) / 2;
        if (TextWidth(text.left(middle) + kEllipsis) <= width)
            fits = middle;
        else
            tooLong = middle;
    }
    // Never half of a surrogate pair.
    if (fits > 0 && text.at(fits - 1).isHighSurrogate())
        --fits;
    // When not even the ellipsis alone fits, nothing is printed.
    if (fits == 0 && TextWidth(kEllipsis) > width)
        return {};
    return text.left(fits) + kEllipsis;
}

void TPageRenderer::NewLine() {
    xPos_ = marginLeft_;
    yPos_ += LineHeight();
}

// PrintLeft, PrintCenter and PrintRight draw on the current baseline at the given x and leave the
// cursor where it is.
void TPageRenderer::PrintLeft(const QString& text, double x) {
    drawText(x, yPos_, text);
}

void TPageRenderer::PrintCenter(const QString& text, double x) {
    drawText(x - TextWidth(text) / 2, yPos_, text);
}

void TPageRenderer::PrintRight(const QString& text, double x) {
    drawText(x - TextWidth(text), yPos_, text);
}

void TPageRenderer::Print(const QString& text) {
    drawText(xPos_, yPos_, text);
    const double width = TextWidth(text);
    // The angle is brought into 0..359, so -90 counts as 270; the cursor follows the direction the
    // text runs, and any other angle moves it to the right.
    switch (((font_.rotation % 360) + 360) % 360) {
        case 90:
            yPos_ -= width;
            break;
        case 180:
            xPos_ -= width;
            break;
        case 270:
            yPos_ += width;
            break;
        default:
            xPos_ += width;
            break;
    }
}

// Corners may come in any order; they are sorted so left is at most right and top at most bottom.
void TPageRenderer::Rectangle(double x1, double y1, double x2, double y2) {
    drawRectangle({std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)});
}

void TPageRenderer::StretchDraw(const TMmRect& rect, const QImage& picture) {
    drawPicture({std::min(rect.left, rect.right), std::min(rect.top, rect.bottom),
                 std::max(rect.left, rect.right), std::max(rect.top, rect.bottom)},
                picture);
}

// ---- TPainterPageRenderer -------------------------------------------------------------------

TPainterPageRenderer::TPainterPageRenderer(QPrinter& printer) : printer_(printer) {
    // Full page with zero margins, so coordinates count from the paper's edge and PageWidth and
    // PageHeight cover the whole sheet.
    printer_.setFullPage(true);
    printer_.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

TPainterPageRenderer::~TPainterPageRenderer() {
    // Ends a painter still open, for example when a report stops with an exception without Abort.
    if (painter_) {
        painter_->end();
        delete painter_;
    }
}

void TPainterPageRenderer::SetLandscape(bool landscape) {
    printer_.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

double TPainterPageRenderer::PageWidth() const {
    return printer_.pageLayout().fullRect(QPageLayout::Millimeter).width();
}

double TPainterPageRenderer::PageHeight() const {
    return printer_.pageLayout().fullRect(QPageLayout::Millimeter).height();
}

double TPainterPageRenderer::scale() const {
    // Printer dots per millimetre: at 600 dpi this is about 23.62.
    return printer_.resolution() / 25.4;
}

double TPainterPageRenderer::LineHeight() const {
    const QFontMetricsF metrics(PaperFont(Font()), &printer_);
    return metrics.lineSpacing() / scale();
}

double TPainterPageRenderer::TextWidth(const QString& text) const {
    const QFontMetricsF metrics(PaperFont(Font()), &printer_);
    return metrics.horizontalAdvance(text) / scale();
}

void TPainterPageRenderer::begin() {
    // Only real printer output asks CUPS; PDF output skips the check.
    if (printer_.outputFormat() == QPrinter::NativeFormat) {
        const QString refusal = PrinterRefusal(printer_.printerName());
        if (!refusal.isEmpty())
            throw std::runtime_error(Utf8(refusal));
    }
    printer_.setDocName(Title());
    painter_ = new QPainter();
    // On failure the painter is deleted and painter_ set back to null, so the drawing hooks do
    // nothing; the message names the output file when printing to one.
    if (!painter_->begin(&printer_)) {
        delete painter_;
        painter_ = nullptr;
        const QString target =
            printer_.outputFileName().isEmpty() ? printer_.printerName() : printer_.outputFileName();
        throw std::runtime_error(
            Utf8(QStringLiteral("Der Druck auf „%1“ konnte nicht begonnen werden.").arg(target)));
    }
    painter_->setRenderHint(QPainter::Antialiasing, true);
    painter_->setRenderHint(QPainter::SmoothPixmapTransform, true);
}

void TPainterPageRenderer::end() {
    const bool ended = painter_->end();
    delete painter_;
    painter_ = nullptr;
    // The printer's error state is also checked, so a failure reported only there still throws.
    if (!ended || printer_.printerState() == QPrinter::Error) {
        const QString target =
            printer_.outputFileName().isEmpty() ? printer_.printerName() : printer_.outputFileName();
        throw std::runtime_error(Utf8(QStringLiteral("Der Druck auf „%1“ ist fehlgeschlagen.").arg(target)));
    }
}

// Qt's print engines cannot take back a page once painting has begun (QPrinter::abort does
// nothing for PDF and CUPS output and frees the pages of a preview that the preview still
// shows), so the report is ended and a PDF file of it removed.
void TPainterPageRenderer::abort() {
    if (painter_) {
        painter_->end();
        delete painter_;
        painter_ = nullptr;
    }
    if (printer_.outputFormat() == QPrinter::PdfFormat && !printer_.outputFileName().isEmpty())
        QFile::remove(printer_.outputFileName());
}

void TPainterPageRenderer::newPage() {
    printer_.newPage();
}

void TPainterPageRenderer::drawText(double x, double baseline, const QString& text) {
    // Nothing to draw without a painter or without text.
    if (!painter_ || text.isEmpty())
        return;
    const double k = scale();
    painter_->save();
    painter_->setFont(PaperFont(Font()));
    painter_->setPen(QColorOf(Font().color));
    // Translating to the start point before rotating turns the text around its start on the
    // baseline; save and restore keep font and pen from reaching other drawing.
    painter_->translate(x * k, baseline * k);
    if (Font().rotation != 0)
        painter_->rotate(-Font().rotation);
    painter_->drawText(QPointF(0, 0), text);
    painter_->restore();
}

void TPainterPageRenderer::drawRectangle(const TMmRect& rect) {
    if (!painter_)
        return;
    const double k = scale();
    painter_->save();
    QPen pen(QColorOf(PenColor()));
    // The pen width is given in millimetres and scaled to dots; sharp mitre corners keep the
    // frame's corners closed.
    pen.setWidthF(PenWidth() * k);
    pen.setJoinStyle(Qt::MiterJoin);
    painter_->setPen(pen);
    // Without a brush only the outline is drawn.
    if (Brush())
        painter_->setBrush(QColorOf(*Brush()));
    else
        painter_->setBrush(Qt::NoBrush);
    painter_->drawRect(
        QRectF(QPointF(rect.left * k, rect.top * k), QPointF(rect.right * k, rect.bottom * k)));
    painter_->restore();
}

void TPainterPageRenderer::drawPicture(const TMmRect& rect, const QImage& picture) {
    if (!painter_ || picture.isNull())
        return;
    const double k = scale();
    // The image is stretched to fill the rectangle; its aspect ratio is not kept.
    painter_->drawImage(
        QRectF(QPointF(rect.left * k, rect.top * k), QPointF(rect.right * k, rect.bottom * k)), picture);
}

}  // namespace zim
