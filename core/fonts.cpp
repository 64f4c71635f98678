#include "core/fonts.h"

#include "core/fields.h"

namespace zim {

std::string FontToText(const TFontSpec& font) {
    return font.name + ";" + std::to_string(font.size) + ";" + std::to_string(font.style & kFontStyleMask) +
           ";" + std::to_string(font.color);
}

void TextToFont(std::string_view text, TFontSpec& font) {
    if (text.empty())
        return;
    const auto fields = SplitFields(text, 4);
    // Convert everything first, so that a bad field does not leave a half-changed font.
    TFontSpec result;
    result.name = fields[0];
    result.size = StrToInt(fields[1]);
    result.style = StrToInt(fields[2]) & kFontStyleMask;
    result.color = StrToInt(fields[3]);
    font = std::move(result);
}

}  // namespace zim
