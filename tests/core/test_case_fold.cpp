/*
 * Checks the two case-insensitive matchers. MatchesMaskNoCase compares a file name with a mask of
 * * and ? wildcards. MatchPrefixNoCase reports how many bytes of a text a prefix covered. The
 * cases expect accented Latin letters to fold, one ? to stand for one character rather than one
 * byte, and no letter to expand into two.
 */
#include "core/case_fold.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace zim {
namespace {

// One row of the mask table: a name, a mask, and whether the two are expected to match.
struct MaskCase {
    std::string_view name;
    std::string_view mask;
    bool matches;
};

TEST(CaseFold, MasksMatchWithoutCase) {
    const std::vector<MaskCase> cases = {
        {"Bild.jpg", "*.jpg", true},
        {"BILD.JPG", "*.jpg", true},
        {"bild.Jpg", "*.JPG", true},
        {"bild.jpeg", "*.jpg", false},
        {"bild.jpg.bak", "*.jpg", false},
        {"jpg", "*.jpg", false},
        {".jpg", "*.jpg", true},
        {"a.b.jpg", "*.jpg", true},
        {"ohnepunkt", "*.*", true},
        {"ohnepunkt", "*", true},
        {"", "*", true},
        {"a.bmp", "?.bmp", true},
        {"ab.bmp", "?.bmp", false},
        {"Ü.bmp", "?.bmp", true},  // one character, two bytes
        {"ÄRGER.PNG", "är*.png", true},
        {"ÉTÉ.png", "été.PNG", true},
        {"ŠŒŽŸ.png", "šœžÿ.png", true},
        {"straße.png", "STRASSE.png", false},
        {"x.png", "x.png", true},
        {"x.png", "y.png", false},
        {"aXbXc", "*x*x*", true},
        {"aXb", "*x*x*", false},
        {"\xff.png", "\xff.png", true},  // bytes that are no UTF-8 compare as they stand
        {"\xff.png", "\xfe.png", false},
    };
    for (const MaskCase& c : cases) {
        EXPECT_EQ(MatchesMaskNoCase(c.name, c.mask), c.matches) << "'" << c.name << "' ~ '" << c.mask << "'";
    }
}

TEST(CaseFold, PrefixReportsTheMatchedBytes) {
    EXPECT_EQ(MatchPrefixNoCase("/inifile=x", "/INIFILE="), 9u);
    // The count is in bytes of the text: "/", two bytes for Ä, "B" and "=" make 5.
    EXPECT_EQ(MatchPrefixNoCase("/ÄB=x", "/äb="), 5u);
    // A text shorter than the prefix, or one differing in any character, gives npos rather than a
    // partial count.
    EXPECT_EQ(MatchPrefixNoCase("/INI", "/INIFILE="), std::string_view::npos);
    EXPECT_EQ(MatchPrefixNoCase("/INIFILX=", "/INIFILE="), std::string_view::npos);
    // An empty prefix matches every text and covers 0 bytes.
    EXPECT_EQ(MatchPrefixNoCase("abc", ""), 0u);
}

}  // namespace
}  // namespace zim
