#pragma once
// The panel "99" that shows a font with its colour on a background colour (the editor's
// countdown font on the "Normal" colour); a click runs OnClick. Where the two colours are too
// close to tell apart, the digits get a contrasting outline, so the sample stays readable.

#include <QLabel>

#include <functional>

#include "core/colors.h"
#include "core/fonts.h"

namespace zim {

class TzimFontPanel : public QLabel {
public:
    explicit TzimFontPanel(QWidget* parent = nullptr);
    const TFontSpec& FontSpec() const { return spec_; }
    void SetFontSpec(const TFontSpec& spec);
    TColor BackColor() const { return back_; }
    void SetBackColor(TColor color);
    std::function<void()> OnClick;
    // Whether the digits are drawn with an outline: the font colour on the background is hard
    // to read.
    bool Outlined() const;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    TFontSpec spec_;
    TColor back_ = clTeal;
};

}  // namespace zim
