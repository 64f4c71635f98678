#pragma once
// The panel "99" that shows a font with its colour on a background colour (the editor's
// countdown font on the "Normal" colour); a click runs OnClick.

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

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void refresh();
    TFontSpec spec_;
    TColor back_ = clTeal;
};

}  // namespace zim
