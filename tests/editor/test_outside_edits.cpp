// The data file edited by hand or by another program while the editor is open: the editor's
// own changes are merged into the file as it is then, at a save or when the window is
// activated. Keys and sections the editor does not write survive, option keys changed only
// outside stay, and only a row changed on both sides is asked about.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QItemSelectionModel>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/dates.h"
#include "editor/editor_test_support.h"
#include "platform/ini_file.h"

namespace zim {
namespace {

namespace fs = std::filesystem;
using test::EditorTest;
using Texts = std::vector<std::string>;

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
    void addInEditor(Tam_Main& w, const char* text = "im Editor") {
        dialogs_.termin.push_back([text](TTerminRecord& r) {
            r.date = EncodeDate(2030, 5, 1);
            r.text = text;
        });
        w.ax_TNeu->trigger();
        ASSERT_TRUE(w.Modified());
    }

    // The text of the appointment in the list's first row changed in the editor's dialog.
    void editFirstInEditor(Tam_Main& w, const char* text) {
        w.lvt->selectionModel()->setCurrentIndex(w.lvt->Model()->index(0, 0),
                                                 QItemSelectionModel::ClearAndSelect);
        dialogs_.termin.push_back([text](TTerminRecord& r) { r.text = text; });
        w.ax_TEdit->trigger();
        ASSERT_TRUE(w.Modified());
    }

    void deleteFirstInEditor(Tam_Main& w) {
        w.lvt->selectionModel()->setCurrentIndex(w.lvt->Model()->index(0, 0),
                                                 QItemSelectionModel::ClearAndSelect);
        messages_.queueAnswer(true);
        w.ax_TDel->trigger();
        messages_.clear();
        ASSERT_TRUE(w.Modified());
    }

    // The questions about rows changed on both sides.
    std::vector<std::string> conflictQuestions() const {
        std::vector<std::string> texts;
        for (const auto& m : messages_.shown()) {
            if (m.kind == MessageKind::Question &&
                m.text.contains(QStringLiteral("außerhalb des Editors geändert")))
                texts.push_back(m.text.toStdString());
        }
        return texts;
    }

    void activate(Tam_Main& w) {
        QEvent activation(QEvent::WindowActivate);
        QCoreApplication::sendEvent(&w, &activation);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // "date;text" of each appointment, sorted.
    static Texts appointments(const std::vector<TEntryRow>& rows) {
        Texts texts;
        for (const TEntryRow& row : rows)
            texts.push_back(row.at(0) + ";" + (row.size() > 1 ? row[1] : ""));
        std::sort(texts.begin(), texts.end());
        return texts;
    }
    Texts inWindow(Tam_Main& w) const { return appointments(w.lvt->Model()->Items()); }
    Texts inFile() const { return appointments(LoadEntries(IniFile(dataFile())).termine); }
};

TEST_F(OutsideEditTest, KeysAndSectionsTheEditorDoesNotWriteSurviveItsSaves) {
    Tam_Main& w = openWithOneEntry();
    addInEditor(w);
    // By hand, while the editor is open: a key of our own in [Standard], two that the editor
    // writes, a comment, and a section of another program.
    editOutside("[Standard]\n", "[Standard]\nVonHand=1\n; Kommentar von Hand\nTagRand=7\n");
    editOutside("Breite=320", "Breite=400");
    writeFile(dataFile(), readFile(dataFile()) + "[Fremd]\nSchluessel=Wert\n");

    w.ax_Vorschau->trigger();
    EXPECT_TRUE(messages_.shown().empty()) << messages_.shown()[0].text.toStdString();
    EXPECT_FALSE(w.Modified());
    EXPECT_EQ(stored("Standard", "VonHand"), "1");
    EXPECT_EQ(stored("Fremd", "Schluessel"), "Wert");
    EXPECT_NE(readFile(dataFile()).find("; Kommentar von Hand"), std::string::npos);
    // Option keys changed outside and not in the editor stay as the file has them, and the
    // window shows them now.
    EXPECT_EQ(stored("Standard", "Breite"), "400");
    EXPECT_EQ(stored("Standard", "TagRand"), "7");
    EXPECT_EQ(w.Options().ed_TagRand->text(), QStringLiteral("7"));
    EXPECT_EQ(storedKeys("Termine").size(), 2u);
    EXPECT_EQ(stored("Notiz", "0000"), "alt");

    // A second outside edit after that save survives the next one as well; a key the editor
    // changed is the editor's.
    editOutside("VonHand=1", "VonHand=2");
    editOutside("TagRand=7", "TagRand=8");
    w.Options().meNotiz->setPlainText("neu");
    w.Options().ed_Breite->setText("500");
    w.SaveData();
    EXPECT_EQ(stored("Standard", "VonHand"), "2");
    EXPECT_EQ(stored("Standard", "TagRand"), "8");
    EXPECT_EQ(stored("Standard", "Breite"), "500");
    EXPECT_EQ(stored("Notiz", "0000"), "neu");
    EXPECT_TRUE(messages_.shown().empty());
}

TEST_F(OutsideEditTest, RowsAddedChangedAndDeletedOnEitherSideAreMerged) {
    struct Case {
        const char* name;
        std::function<void(Tam_Main&)> inEditor;
        const char* from;
        const char* to;
        Texts expected;
        const char* note;
        size_t multi;
    };
    const auto add = [this](Tam_Main& w) { addInEditor(w); };
    const Case cases[] = {
        {"added on both sides",
         add,
         "[Termine]\n",
         "[Termine]\n0007=02.02.2009;von Hand;clLime;\n",
         {"01.01.2009;Neujahr", "01.05.2030;im Editor", "02.02.2009;von Hand"},
         "alt",
         0},
        {"changed outside, added in the editor",
         add,
         "Neujahr",
         "Neujahrstag",
         {"01.01.2009;Neujahrstag", "01.05.2030;im Editor"},
         "alt",
         0},
        {"deleted outside, added in the editor",
         add,
         "0000=01.01.2009;Neujahr;clRed;\n",
         "",
         {"01.05.2030;im Editor"},
         "alt",
         0},
        {"changed in the editor, note changed outside",
         [this](Tam_Main& w) { editFirstInEditor(w, "Neujahr im Editor"); },
         "0000=alt",
         "0000=von Hand",
         {"01.01.2009;Neujahr im Editor"},
         "von Hand",
         0},
        {"deleted in the editor, added outside",
         [this](Tam_Main& w) { deleteFirstInEditor(w); },
         "[Termine]\n",
         "[Termine]\n0007=02.02.2009;von Hand;clLime;\n",
         {"02.02.2009;von Hand"},
         "alt",
         0},
        {"note changed in the editor, multi-date entry added outside",
         [](Tam_Main& w) { w.Options().meNotiz->setPlainText("alt\nneu im Editor"); },
         "[Notiz]",
         "[Multi]\n0000=Ferien;clLime;3;01.08.2009;\n[Notiz]",
         {"01.01.2009;Neujahr"},
         "neu im Editor",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages_.clear();
        fs::remove_all(out());
        Tam_Main& w = openWithOneEntry();
        c.inEditor(w);
        editOutside(c.from, c.to);
        editOutside("[Standard]\n", "[Standard]\nVonHand=1\n");

        w.ax_Vorschau->trigger();
        EXPECT_TRUE(messages_.shown().empty()) << messages_.shown()[0].text.toStdString();
        EXPECT_FALSE(w.Modified());
        EXPECT_EQ(inFile(), c.expected);
        EXPECT_EQ(inWindow(w), c.expected);
        const Texts note = ReadNote(IniFile(dataFile()));
        ASSERT_FALSE(note.empty());
        EXPECT_EQ(note.back(), c.note);
        EXPECT_EQ(storedKeys("Multi").size(), c.multi);
        EXPECT_EQ(static_cast<size_t>(w.lvm->Model()->Count()), c.multi);
        EXPECT_EQ(stored("Standard", "VonHand"), "1");
        EXPECT_TRUE(fileExists(out() + "zimWandblatt.bmp"));
        // Merged once: the next save asks nothing and keeps the same rows.
        w.SaveData();
        EXPECT_TRUE(messages_.shown().empty());
        EXPECT_EQ(inFile(), c.expected);
        EXPECT_EQ(stored("Standard", "VonHand"), "1");
    }
}

// One question names the row; "Ja" keeps the editor's version, "Nein" the file's. The editor's
// other changes are saved either way.
TEST_F(OutsideEditTest, ARowChangedOnBothSidesIsAskedAboutNamingIt) {
    for (const bool answer : {true, false}) {
        SCOPED_TRACE(answer ? "Ja" : "Nein");
        messages_.clear();
        Tam_Main& w = openWithOneEntry();
        editFirstInEditor(w, "Neujahr im Editor");
        addInEditor(w);
        editOutside("Neujahr", "Neujahrstag");

        messages_.queueAnswer(answer);
        w.ax_Vorschau->trigger();
        ASSERT_EQ(messages_.shown().size(), 1u);
        const auto questions = conflictQuestions();
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_NE(questions[0].find("Termine: 01.01.2009, Neujahr, clRed\n"), std::string::npos)
            << questions[0];
        EXPECT_NE(questions[0].find("im Editor: 01.01.2009, Neujahr im Editor, clRed\n"), std::string::npos);
        EXPECT_NE(questions[0].find("in der Datendatei: 01.01.2009, Neujahrstag, clRed\n"),
                  std::string::npos);
        const std::string kept = answer ? "01.01.2009;Neujahr im Editor" : "01.01.2009;Neujahrstag";
        EXPECT_EQ(inFile(), (Texts{kept, "01.05.2030;im Editor"}));
        EXPECT_EQ(inWindow(w), inFile());
        EXPECT_FALSE(w.Modified());
    }
}

TEST_F(OutsideEditTest, ClosingAsksAboutARowChangedOnBothSidesAndCloses) {
    Tam_Main& w = openWithOneEntry();
    w.show();
    editFirstInEditor(w, "Neujahr im Editor");
    w.Options().meNotiz->setPlainText("neu");
    editOutside("Neujahr", "Neujahrstag");
    messages_.queueAnswer(false);
    EXPECT_TRUE(w.close());
    EXPECT_EQ(conflictQuestions().size(), 1u);
    EXPECT_EQ(inFile(), Texts{"01.01.2009;Neujahrstag"});
    EXPECT_EQ(stored("Notiz", "0000"), "neu");
}

// At the end of the session no one may be there to answer: both versions are kept.
TEST_F(OutsideEditTest, WithoutAskingBothVersionsOfARowChangedOnBothSidesAreKept) {
    Tam_Main& w = openWithOneEntry();
    editFirstInEditor(w, "Neujahr im Editor");
    editOutside("Neujahr", "Neujahrstag");
    EXPECT_TRUE(w.FinishWork(/*mayAsk=*/false));
    EXPECT_TRUE(messages_.shown().empty());
    EXPECT_EQ(inFile(), (Texts{"01.01.2009;Neujahr im Editor", "01.01.2009;Neujahrstag"}));
}

TEST_F(OutsideEditTest, ActivatingTheWindowAfterAnOutsideChangeMergesOnce) {
    struct Case {
        const char* name;
        bool addedInEditor;
        bool changedInEditor;
        bool entriesChangedOutside;  // else only a key beside them
        Texts window;
        bool modifiedAfter;
        int questions;
    };
    const Case cases[] = {
        {"unchanged window loads the file",
         false,
         false,
         true,
         {"01.01.2009;Neujahrstag", "03.03.2009;von Hand"},
         false,
         0},
        {"changed window saves merged",
         true,
         false,
         true,
         {"01.01.2009;Neujahrstag", "01.05.2030;im Editor", "03.03.2009;von Hand"},
         false,
         0},
        {"a row changed on both sides is asked about",
         true,
         true,
         true,
         {"01.01.2009;Neujahr im Editor", "01.05.2030;im Editor", "03.03.2009;von Hand"},
         false,
         1},
        {"only other keys changed: merged at the save",
         true,
         false,
         false,
         {"01.01.2009;Neujahr", "01.05.2030;im Editor"},
         true,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages_.clear();
        Tam_Main& w = openWithOneEntry();
        if (c.changedInEditor)
            editFirstInEditor(w, "Neujahr im Editor");
        if (c.addedInEditor)
            addInEditor(w);
        if (c.entriesChangedOutside) {
            editOutside("[Termine]\n", "[Termine]\n0009=03.03.2009;von Hand;clLime;\n");
            editOutside("Neujahr;", "Neujahrstag;");
        }
        editOutside("[Standard]\n", "[Standard]\nVonHand=1\n");
        const std::string outside = readFile(dataFile());

        messages_.queueAnswer(true);
        activate(w);
        EXPECT_EQ(static_cast<int>(conflictQuestions().size()), c.questions);
        EXPECT_EQ(messages_.shown().size(), static_cast<size_t>(c.questions));
        EXPECT_EQ(inWindow(w), c.window);
        EXPECT_EQ(w.Modified(), c.modifiedAfter);
        EXPECT_EQ(stored("Standard", "VonHand"), "1");
        if (c.modifiedAfter || !c.addedInEditor)
            EXPECT_EQ(readFile(dataFile()), outside);
        else
            EXPECT_EQ(inFile(), c.window);

        // The same change is offered once: a second activation does nothing.
        messages_.clear();
        const std::string after = readFile(dataFile());
        activate(w);
        EXPECT_TRUE(messages_.shown().empty());
        EXPECT_EQ(readFile(dataFile()), after);
    }
}

}  // namespace
}  // namespace zim
