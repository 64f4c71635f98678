// Key lookup in large sections: the index behind readView must find every key of a section of
// thousands of keys, without case, the first of duplicate keys, and stay right after writes
// and deletions.

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>

#include "platform/ini_file.h"
#include "support/test_support.h"

namespace zim {
namespace {

class IniFileKeysTest : public test::TempHome {
protected:
    std::string path() const { return root() + "data.ini"; }
};

std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Compares every key the model knows (and a few it does not) with the file.
void ExpectSameAsModel(const IniFile& ini, const std::map<std::string, std::string>& model, int upTo) {
    for (int i = 0; i < upTo; ++i) {
        for (const std::string& key : {"K" + std::to_string(i), "k" + std::to_string(i)}) {
            const auto it = model.find(Lower(key));
            const std::string expected = it == model.end() ? "<none>" : it->second;
            ASSERT_EQ(ini.readString("Termine", key, "<none>"), expected) << key;
        }
    }
}

TEST_F(IniFileKeysTest, ThousandsOfKeysFirstDuplicateWinsAndEditsKeepTheIndex) {
    // Keys K0..K4999, every seventh written twice further down with another value, and a
    // second part of the section later in the file.
    constexpr int kKeys = 5000;
    std::string text = "[Termine]\n";
    std::map<std::string, std::string> model;  // lower-case key -> value of its first line
    for (int i = 0; i < kKeys; ++i) {
        text += "K" + std::to_string(i) + "=v" + std::to_string(i) + "\n";
        model.emplace("k" + std::to_string(i), "v" + std::to_string(i));
    }
    for (int i = 0; i < kKeys; i += 7)
        text += "k" + std::to_string(i) + "=later" + std::to_string(i) + "\n";
    text += "[Standard]\nModus=1\n[termine]\nK" + std::to_string(kKeys) + "=second part\n";
    model.emplace("k" + std::to_string(kKeys), "second part");
    writeFile(path(), text);

    IniFile ini(path());
    ExpectSameAsModel(ini, model, kKeys + 10);
    EXPECT_EQ(ini.readSection("Termine").size(), static_cast<size_t>(kKeys + kKeys / 7 + 1 + 1));

    // New keys appended one by one make the index grow while it is in use.
    for (int i = kKeys + 1; i < 2 * kKeys; ++i) {
        ini.writeString("Termine", "K" + std::to_string(i), "new" + std::to_string(i));
        model.emplace("k" + std::to_string(i), "new" + std::to_string(i));
    }
    // Overwriting changes the first line; deleting it uncovers the duplicate further down.
    ini.writeString("termine", "k14", "changed");
    model["k14"] = "changed";
    ini.deleteKey("TERMINE", "K21");
    model["k21"] = "later21";
    ini.deleteKey("Termine", "K22");
    model.erase("k22");
    ExpectSameAsModel(ini, model, 2 * kKeys + 10);

    // The saved file reads back the same.
    ini.save();
    const IniFile again(path());
    ExpectSameAsModel(again, model, 2 * kKeys + 10);
    EXPECT_EQ(again.readInteger("Standard", "Modus", 0), 1);
}

TEST_F(IniFileKeysTest, SectionsAreFoundWithoutCaseInSmallAndLargeFiles) {
    // A section written twice, once in another case: its keys come from both parts, the first
    // part first. Small files and files with many sections look sections up differently.
    for (int sections : {3, 40, 200}) {
        std::string text;
        for (int i = 0; i < sections; ++i)
            text += "[S" + std::to_string(i) + "]\nKey=" + std::to_string(i) + "\n";
        text += "[Doppelt]\nA=1\n[s1]\nExtra=x\nKey=shadowed\n[DOPPELT]\nA=2\nB=3\n";
        writeFile(path(), text);
        const IniFile ini(path());
        for (int i = 0; i < sections; ++i) {
            ASSERT_EQ(ini.readInteger(" s" + std::to_string(i) + " ", "KEY", -1), i) << sections;
        }
        EXPECT_EQ(ini.readString("S1", "extra", ""), "x") << sections;
        EXPECT_EQ(ini.readString("doppelt", "a", ""), "1") << sections;
        EXPECT_EQ(ini.readString("Doppelt", "b", ""), "3") << sections;
        EXPECT_EQ(ini.readString("S" + std::to_string(sections), "Key", "none"), "none") << sections;
        EXPECT_FALSE(ini.valueExists("Doppelt", "C"));
    }
}

}  // namespace
}  // namespace zim
