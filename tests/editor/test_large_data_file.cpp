// Data files far larger than a calendar needs: a note line of 50 MB opens in memory in proportion
// to the file, and the note memo, which shows a long line in pieces, gives back the lines it was
// given and the lines the user made of them.

#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>

#include <string>
#include <vector>

#include "editor/editor_test_support.h"
#include "support/child_memory.h"

namespace zim {
namespace {

using test::ChildRun;
using test::EditorTest;
using test::RunInChild;

// A line of `length` characters that are not all alike, so a piece out of place shows.
std::string LongLine(std::size_t length) {
    std::string line;
    line.reserve(length);
    for (std::size_t i = 0; i < length; ++i)
        line += static_cast<char>('a' + i % 26);
    return line;
}

class LargeDataFileTest : public EditorTest {};

TEST_F(LargeDataFileTest, TheNoteMemoGivesBackTheLinesItWasGiven) {
    const std::string emoji = "\xF0\x9F\x98\x80";  // a surrogate pair in UTF-16
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::vector<std::string> back;
    };
    const std::vector<Case> cases = {
        {"none", {}, {}},
        {"one", {"Zahnarzt"}, {"Zahnarzt"}},
        {"empty first line", {"", "Milch; Brot"}, {"", "Milch; Brot"}},
        {"a closing line break opens no line", {"Zahnarzt", ""}, {"Zahnarzt"}},
        {"one piece exactly", {LongLine(kNotePiece), "zwei"}, {LongLine(kNotePiece), "zwei"}},
        {"three pieces", {LongLine(2 * kNotePiece + 100), "zwei"}, {LongLine(2 * kNotePiece + 100), "zwei"}},
        {"long line last", {"eins", LongLine(3 * kNotePiece)}, {"eins", LongLine(3 * kNotePiece)}},
        {"a pair across the piece's end",
         {std::string(kNotePiece - 1, 'x') + emoji + "y"},
         {std::string(kNotePiece - 1, 'x') + emoji + "y"}},
    };
    QPlainTextEdit memo;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetNoteLines(&memo, c.lines);
        EXPECT_EQ(NoteLinesOf(&memo), c.back);
        for (QTextBlock b = memo.document()->firstBlock(); b.isValid(); b = b.next()) {
            EXPECT_LE(b.length() - 1, kNotePiece);
            EXPECT_FALSE(!b.text().isEmpty() && b.text().back().isHighSurrogate());
        }
    }
}

TEST_F(LargeDataFileTest, LineBreaksTypedIntoALongLineSplitItAndDeletedOnesJoin) {
    const std::string line = LongLine(10000);
    QPlainTextEdit memo;
    SetNoteLines(&memo, {line, "zwei"});
    ASSERT_EQ(memo.document()->blockCount(), 4);
    const auto typeAt = [&](int position, Qt::Key key) {
        QTextCursor cursor(memo.document());
        cursor.setPosition(position);
        memo.setTextCursor(cursor);
        QTest::keyClick(&memo, key);
    };
    // Positions count one separator after each piece shown.
    typeAt(5000 + 1, Qt::Key_Return);
    EXPECT_EQ(NoteLinesOf(&memo),
              (std::vector<std::string>{line.substr(0, 5000), line.substr(5000), "zwei"}));
    // Removing the separator between two pieces of one line changes nothing of it.
    typeAt(kNotePiece + 1, Qt::Key_Backspace);
    EXPECT_EQ(NoteLinesOf(&memo),
              (std::vector<std::string>{line.substr(0, 5000), line.substr(5000), "zwei"}));
    // Removing the typed line break joins the line again.
    typeAt(5000, Qt::Key_Delete);
    EXPECT_EQ(NoteLinesOf(&memo), (std::vector<std::string>{line, "zwei"}));
    // A line break at the end of the long line opens a line of its own.
    QTextCursor end(memo.document()->lastBlock().previous());
    end.movePosition(QTextCursor::EndOfBlock);
    memo.setTextCursor(end);
    QTest::keyClicks(&memo, "\rneu");
    EXPECT_EQ(NoteLinesOf(&memo), (std::vector<std::string>{line, "neu", "zwei"}));
}

// The editor opens a data file of 50 MB, nearly all of it one note line, with at most ten times
// the file's size in memory (measured from before the window is made), and the line whole.
TEST_F(LargeDataFileTest, ALongNoteLineOpensInMemoryInProportionToTheFile) {
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer keeps freed memory in quarantine (256 MB), which counts as growth here;
    // the bound is checked by the plain build.
    GTEST_SKIP() << "memory bound not measurable under AddressSanitizer";
#endif
    writeData("[Notiz]\n0000=" + LongLine(50u << 20) + "\n0001=zwei\n");
    const long fileKib = static_cast<long>(std::filesystem::file_size(dataFile()) / 1024);
    const ChildRun run = RunInChild([&] {
        Tam_Main& w = open();
        w.show();
        QCoreApplication::processEvents();
        const std::vector<std::string> note = NoteLinesOf(w.Options().meNotiz);
        if (note.size() != 2 || note[0] != LongLine(50u << 20) || note[1] != "zwei")
            return std::string("note not whole");
        return std::string();
    });
    ASSERT_TRUE(run.reported);
    EXPECT_EQ(run.outcome, "");
    EXPECT_LT(run.growthKib, 10 * fileKib) << run.growthKib / 1024 << " MB for " << fileKib / 1024 << " MB";
}

}  // namespace
}  // namespace zim
