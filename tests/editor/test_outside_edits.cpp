// The data file edited by hand or by another program while the editor is open: keys and
// sections the editor does not write survive its saves; a change of the entry or note sections
// is not overwritten without asking, at a save or when the window is activated.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/dates.h"
#include "editor/editor_test_support.h"
#include "platform/ini_file.h"

namespace zim {
namespace {

namespace fs = std::filesystem;
using test::EditorTest;

constexpr const char* kQuestion = "Die Datendatei wurde außerhalb des Editors geändert. Trotzdem speichern?";

class OutsideEditTest : public EditorTest {
protected:
    // Opens the editor on one appointment and a note.
    Tam_Main& openWithOneEntry() {
        writeData("[Termine]\n0000=01.01.2009;Neujahr;clRed;\n[Notiz]\n0000=alt\n");
        return open();
    }

    // Another program changes the file: replaces `from` by `to` in its text.
    void editOutside(const std::string& from, const std::string& to) {
        std::string text = readFile(dataFile());
        const auto at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        writeFile(dataFile(), text);
    }

    // A new appointment typed in the editor.
    void addInEditor(Tam_Main& w, const char* text) {
        dialogs_.termin.push_back([text](TTerminRecord& r) {
            r.date = EncodeDate(2030, 5, 1);
            r.text = text;
        });
        w.ax_TNeu->trigger();
        ASSERT_TRUE(w.Modified());
    }

    int questions() const {
        int n = 0;
        for (const auto& m : messages_.shown())
            n += m.kind == MessageKind::Question && m.text == kQuestion;
        return n;
    }

    void activate(Tam_Main& w) {
        QEvent activation(QEvent::WindowActivate);
        QCoreApplication::sendEvent(&w, &activation);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    std::vector<std::string> entryTexts(Tam_Main& w) {
        std::vector<std::string> texts;
        for (const TListItem& item : w.lvt->Model()->Items())
            texts.push_back(item.at(0) + ";" + (item.size() > 1 ? item[1] : ""));
        std::sort(texts.begin(), texts.end());
        return texts;
    }
};

TEST_F(OutsideEditTest, KeysAndSectionsTheEditorDoesNotWriteSurviveItsSaves) {
    Tam_Main& w = openWithOneEntry();
    addInEditor(w, "im Editor");
    // By hand, while the editor is open: a key of our own in [Standard], one the editor writes,
    // a comment, and a section of another program.
    editOutside("[Standard]\n", "[Standard]\nVonHand=1\n; Kommentar von Hand\n");
    editOutside("Breite=320", "Breite=400");
    writeFile(dataFile(), readFile(dataFile()) + "[Fremd]\nSchluessel=Wert\n");

    w.ax_Vorschau->trigger();
    EXPECT_TRUE(messages_.shown().empty()) << messages_.shown()[0].text.toStdString();
    EXPECT_FALSE(w.Modified());
    EXPECT_EQ(stored("Standard", "VonHand"), "1");
    EXPECT_EQ(stored("Fremd", "Schluessel"), "Wert");
    EXPECT_NE(readFile(dataFile()).find("; Kommentar von Hand"), std::string::npos);
    // The editor's own keys are set from its controls.
    EXPECT_EQ(stored("Standard", "Breite"), "320");
    EXPECT_EQ(storedKeys("Termine").size(), 2u);
    EXPECT_EQ(stored("Notiz", "0000"), "alt");

    // A second outside edit after that save survives the next one as well.
    editOutside("VonHand=1", "VonHand=2");
    w.Options().meNotiz->setPlainText("neu");
    w.SaveData();
    EXPECT_EQ(stored("Standard", "VonHand"), "2");
    EXPECT_EQ(stored("Notiz", "0000"), "neu");
    EXPECT_TRUE(messages_.shown().empty());
}

// Entries or the note changed by someone else: "Ja" saves over them (keys beside them survive),
// "Nein" loads the file instead, and the save (here the preview's) ends without a word.
TEST_F(OutsideEditTest, AChangeOfTheEntrySectionsIsOnlyOverwrittenAfterAsking) {
    struct Case {
        const char* name;
        const char* from;
        const char* to;
        bool answer;
    };
    const Case cases[] = {
        {"entry added, Ja", "[Termine]\n", "[Termine]\n0007=02.02.2009;von Hand;clLime;\n", true},
        {"entry added, Nein", "[Termine]\n", "[Termine]\n0007=02.02.2009;von Hand;clLime;\n", false},
        {"entry changed, Nein", "Neujahr", "Neujahrstag", false},
        {"note changed, Ja", "0000=alt", "0000=von Hand", true},
        {"multi-date entry added, Nein", "[Notiz]", "[Multi]\n0000=Ferien;clLime;3;01.08.2009;\n[Notiz]",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages_.clear();
        fs::remove_all(out());
        Tam_Main& w = openWithOneEntry();
        addInEditor(w, "im Editor");
        editOutside(c.from, c.to);
        editOutside("[Standard]\n", "[Standard]\nVonHand=1\n");
        const std::string outside = readFile(dataFile());

        messages_.queueAnswer(c.answer);
        w.ax_Vorschau->trigger();
        ASSERT_EQ(messages_.shown().size(), 1u);
        EXPECT_EQ(questions(), 1);
        EXPECT_FALSE(w.Modified());
        EXPECT_EQ(stored("Standard", "VonHand"), "1");
        if (c.answer) {
            // The editor's lists and note as they were in the window.
            EXPECT_EQ(storedKeys("Termine").size(), 2u);
            EXPECT_EQ(stored("Termine", "0000").find("von Hand"), std::string::npos);
            EXPECT_EQ(stored("Notiz", "0000"), "alt");
            EXPECT_TRUE(storedKeys("Multi").empty());
            EXPECT_TRUE(fileExists(out() + "zimWandblatt.bmp"));
        } else {
            // The file as it was written outside, now shown in the window.
            EXPECT_EQ(readFile(dataFile()), outside);
            EXPECT_FALSE(fileExists(out() + "zimWandblatt.bmp"));
            IniFile onDisk(dataFile());
            EXPECT_EQ(static_cast<size_t>(w.lvt->Model()->Count()), onDisk.readSection("Termine").size());
            EXPECT_EQ(static_cast<size_t>(w.lvm->Model()->Count()), onDisk.readSection("Multi").size());
            for (const std::string& text : entryTexts(w))
                EXPECT_EQ(text.find("im Editor"), std::string::npos) << text;
            // A save after the reload asks nothing: the window now shows the file.
            w.Options().ed_TagRand->setText("6");
            w.SaveData();
            EXPECT_EQ(questions(), 1);
            EXPECT_EQ(stored("Standard", "TagRand"), "6");
        }
    }
}

TEST_F(OutsideEditTest, ClosingAfterNeinKeepsTheWindowOpenWithTheFileLoaded) {
    Tam_Main& w = openWithOneEntry();
    w.show();
    addInEditor(w, "im Editor");
    editOutside("Neujahr", "von Hand");
    const std::string outside = readFile(dataFile());
    messages_.queueAnswer(false);
    EXPECT_FALSE(w.close());
    EXPECT_EQ(questions(), 1);
    EXPECT_EQ(readFile(dataFile()), outside);
    EXPECT_FALSE(w.Modified());
    EXPECT_EQ(entryTexts(w), std::vector<std::string>{"01.01.2009;von Hand"});
    // Nothing is pending any more: the next close goes at once.
    EXPECT_TRUE(w.close());
    EXPECT_EQ(questions(), 1);
    EXPECT_EQ(readFile(dataFile()), outside);
}

TEST_F(OutsideEditTest, ActivatingTheWindowAfterAnOutsideChangeOffersTheSame) {
    struct Case {
        const char* name;
        bool modifiedInEditor;
        bool entriesChanged;  // else only a key beside them
        bool answer;
        int expectedQuestions;
        bool windowShowsOutsideEntry;
        bool fileHoldsEditorEntry;
    };
    const Case cases[] = {
        {"unchanged window loads the file", false, true, false, 0, true, false},
        {"changed window, Ja saves now", true, true, true, 1, false, true},
        {"changed window, Nein loads the file", true, true, false, 1, true, false},
        {"only other keys changed", true, false, false, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages_.clear();
        Tam_Main& w = openWithOneEntry();
        if (c.modifiedInEditor)
            addInEditor(w, "im Editor");
        if (c.entriesChanged)
            editOutside("[Termine]\n", "[Termine]\n0009=03.03.2009;von Hand;clLime;\n");
        editOutside("[Standard]\n", "[Standard]\nVonHand=1\n");
        const std::string outside = readFile(dataFile());

        messages_.queueAnswer(c.answer);
        activate(w);
        EXPECT_EQ(questions(), c.expectedQuestions);
        EXPECT_EQ(messages_.shown().size(), static_cast<size_t>(c.expectedQuestions));
        const auto texts = entryTexts(w);
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "03.03.2009;von Hand"),
                  c.windowShowsOutsideEntry ? 1 : 0);
        EXPECT_EQ(stored("Standard", "VonHand"), "1");
        if (c.fileHoldsEditorEntry) {
            EXPECT_FALSE(w.Modified());
            EXPECT_EQ(storedKeys("Termine").size(), 2u);
            EXPECT_EQ(readFile(dataFile()).find("von Hand"), std::string::npos);
        } else {
            EXPECT_EQ(readFile(dataFile()), outside);
            EXPECT_EQ(w.Modified(), c.modifiedInEditor && !c.entriesChanged);
        }

        // The same change is offered once: a second activation asks nothing.
        messages_.clear();
        activate(w);
        EXPECT_TRUE(messages_.shown().empty());
    }
}

}  // namespace
}  // namespace zim
