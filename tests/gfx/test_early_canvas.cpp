// The canvas begun before Qt is loaded: its record, and that a canvas taken over from it is the
// canvas the run would have made itself.

#include "core/gfx/early_canvas.h"
#include "core/gfx/painter.h"
#include "gfx/picture_builders.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zim {
namespace {

namespace fs = std::filesystem;
using test::PicturesTest;

// Fixture for the early canvas tests, built on PicturesTest so every file lives under the
// temporary root() and the picture helpers are at hand.
class EarlyCanvasTest : public PicturesTest {
protected:
    // Both RecordDesign and RecordedDesign take this path. One test later expects the directory to
    // hold this one file and nothing else.
    std::string record() const { return root() + "cache/zimWandblatt/Leinwand"; }

    // The canvas, the part's flags and the failure's text of a load.
    struct Outcome {
        QImage canvas;
        bool truncated = false;
        std::string failure;
    };
    // Runs a load to its end in one fixed order: canvas(), then finish(), then take(). The plain
    // load and the load given an early canvas both go through here, so any difference in their
    // outcomes comes from the early canvas alone. A std::runtime_error from finish() is kept as
    // text rather than ending the test, and the canvas is still taken afterwards.
    static Outcome Finish(CanvasLoad& load) {
        Outcome outcome;
        load.canvas();
        try {
            outcome.truncated = load.finish().truncated;
        } catch (const std::runtime_error& e) {
            outcome.failure = e.what();
        }
        // copy() gives the outcome pixel data of its own, apart from the image the load hands
        // over.
        outcome.canvas = load.take().copy();
        return outcome;
    }
};

// An empty record reads as nothing. A design reads back exactly as it was recorded. Recording an
// equal design again must leave the file alone.
TEST_F(EarlyCanvasTest, TheRecordGivesBackWhatWasRecordedAndIsWrittenOnlyWhenItChanges) {
    EXPECT_FALSE(RecordedDesign(record()).has_value());
    const EarlyDesign design{1920, 1080, 0x12AB34, root() + "Bilder/Sommer am See.jpg", -5, 7};
    RecordDesign(record(), design);
    EXPECT_EQ(RecordedDesign(record()), design);

    struct stat before {};
    ASSERT_EQ(::stat(record().c_str(), &before), 0);
    RecordDesign(record(), design);
    struct stat after {};
    ASSERT_EQ(::stat(record().c_str(), &after), 0);
    // An unchanged inode is taken to show that no new file replaced the record.
    EXPECT_EQ(after.st_ino, before.st_ino) << "rewritten without a change";

    EarlyDesign other = design;
    // An empty picture name is still a design that can be recorded and read back.
    other.picture.clear();
    RecordDesign(record(), other);
    EXPECT_EQ(RecordedDesign(record()), other);
    // After three writes the directory holds only the record, so no other file is left beside it.
    EXPECT_EQ(FilesIn(root() + "cache/zimWandblatt"), std::vector<std::string>{"Leinwand"});

    // A picture name with a line break cannot be recorded; the record stays as it was.
    EarlyDesign broken = design;
    broken.picture = root() + "zwei\nZeilen.jpg";
    RecordDesign(record(), broken);
    EXPECT_EQ(RecordedDesign(record()), other);
}

// Each case starts from a good record and damages it in one way. Every damaged form must read as
// no design at all rather than as a partly read one.
TEST_F(EarlyCanvasTest, ADamagedRecordIsNone) {
    RecordDesign(record(), {640, 480, 0xFFFFFF, "/b.jpg", 0, 0});
    ASSERT_TRUE(RecordedDesign(record()).has_value());
    const std::string good = readFile(record());
    // Replaces the first occurrence of `from` in the good text. Each `from` must occur in the
    // written record, because replace() at npos throws std::out_of_range.
    const auto replaced = [&good](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"another header", replaced("# zimWandblatt", "# etwas")},
        {"a key missing", replaced("BildX=0\n", "")},
        {"an unknown key", good + "Mehr=1\n"},
        {"a number with text", replaced("Breite=640", "Breite=640px")},
        {"a short colour", replaced("Farbe=FFFFFF", "Farbe=FFF")},
        {"a colour that is no number", replaced("Farbe=FFFFFF", "Farbe=GGGGGG")},
        {"a line without =", good + "Bild\n"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        writeFile(record(), text);
        EXPECT_FALSE(RecordedDesign(record()).has_value());
    }
}

// For each case, a load that makes its own canvas is compared with a load that takes over an early
// canvas. The failure text, the truncation flag, the size, the format and every pixel must be
// equal.
TEST_F(EarlyCanvasTest, ATakenCanvasIsTheCanvasTheRunWouldHaveMade) {
    const std::string noise = root() + "Rauschen.jpg";
    WriteJpeg(Noise(64, 48), noise, 90);
    const std::string small = root() + "Klein.jpg";
    WriteJpeg(Noise(40, 30), small, 90);
    const std::string cut = root() + "Abgeschnitten.jpg";
    // The first half of the noise JPEG's bytes, so a decode of it runs out of data part way.
    writeFile(cut, readFile(noise).substr(0, readFile(noise).size() / 2));
    const std::string grey = root() + "Grau.jpg";
    test::WriteTestJpeg(grey, 32, 32, 1, JCS_GRAYSCALE, JCS_GRAYSCALE, false,
                        [](int x, int y) { return std::vector<int>{(x * 8 + y) % 256}; });
    const std::string png = WriteValidPng("Bild.png");
    const std::string text = root() + "Text.jpg";
    writeFile(text, "kein Bild");

    struct Case {
        const char* name;
        CanvasDesign design;
        // Whether the early decode draws the picture itself.
        bool drawing;
        // The early canvas is begun for another design and must be dropped.
        bool otherDesign = false;
    };
    const QColor teal(0, 128, 128);
    // drawing is true only where the early decode can draw by itself. That covers a colour JPEG
    // lying wholly inside the 64 x 48 canvas, no picture at all, and the cut file. At {24, 18}, 24
    // + 40 = 64 and 18 + 30 = 48 end exactly on the corner. At {0, 30}, 30 + 30 = 60 passes 48,
    // and -8 starts left of the canvas.
    const Case cases[] = {
        {"the whole canvas", {64, 48, teal, noise, {0, 0}}, true},
        {"inside, at an offset", {64, 48, teal, small, {10, 6}}, true},
        {"at the canvas's lower right corner", {64, 48, teal, small, {24, 18}}, true},
        {"no picture", {64, 48, teal, "", {0, 0}}, true},
        {"a file that ends early", {64, 48, teal, cut, {0, 0}}, true},
        {"partly left of the canvas", {64, 48, teal, small, {-8, 0}}, false},
        {"partly below the canvas", {64, 48, teal, small, {0, 30}}, false},
        {"a grey picture", {64, 48, teal, grey, {4, 4}}, false},
        {"a PNG", {64, 48, teal, png, {0, 0}}, false},
        {"no picture in the file", {64, 48, teal, text, {0, 0}}, false},
        {"a missing file", {64, 48, teal, root() + "fehlt.jpg", {0, 0}}, false},
        {"begun for another colour", {64, 48, teal, noise, {0, 0}}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CanvasLoad own(c.design);
        // The load without an early canvas is the reference each taken canvas must match.
        const Outcome expected = Finish(own);

        EarlyDesign begunFor = EarlyDesignOf(c.design);
        if (c.otherDesign)
            begunFor.background = 0x808080;
        std::unique_ptr<EarlyCanvas> early = EarlyCanvas::Start(begunFor);
        ASSERT_NE(early, nullptr);
        // The early canvas is checked here before it is handed over.
        EXPECT_EQ(early->drawing(), c.drawing);
        CanvasLoad taken(c.design, std::move(early));
        const Outcome got = Finish(taken);

        EXPECT_EQ(got.failure, expected.failure);
        EXPECT_EQ(got.truncated, expected.truncated);
        ASSERT_EQ(got.canvas.size(), expected.canvas.size());
        EXPECT_EQ(got.canvas.format(), expected.canvas.format());
        EXPECT_TRUE(got.canvas == expected.canvas) << "other pixels";
    }
}

// The picture is rewritten only after the early decode has finished. A taken canvas that still
// equals the old decode shows the load used the early pixels and did not read the file again.
TEST_F(EarlyCanvasTest, TheCanvasIsTakenOverWithWhatItDecoded) {
    // The early decode read the picture before it changed: a canvas taken over shows the picture
    // as it was then, which is how a run finds out the decode was not done again.
    const std::string picture = root() + "Bild.jpg";
    WriteJpeg(Blocks(64, 48), picture, 90);
    const CanvasDesign design{64, 48, QColor(Qt::white), picture, {0, 0}};
    CanvasLoad before(design);
    const Outcome decodedBefore = Finish(before);

    std::unique_ptr<EarlyCanvas> early = EarlyCanvas::Start(EarlyDesignOf(design));
    ASSERT_NE(early, nullptr);
    ASSERT_TRUE(early->drawing());
    // Waiting first ensures the early decode has read the old picture before the rewrite. Without
    // it the decode could see the noise instead.
    early->wait();
    WriteJpeg(Noise(64, 48), picture, 90);
    CanvasLoad taken(design, std::move(early));
    EXPECT_TRUE(Finish(taken).canvas == decodedBefore.canvas);
}

// A FIFO, a character device and a directory are each refused by Start. It still returns a canvas,
// but one that does not draw.
TEST_F(EarlyCanvasTest, NoPictureIsWaitedForThatIsNoFile) {
    // A named pipe under a recorded picture's name would block a plain open until a writer came.
    const std::string pipe = root() + "Rohr.jpg";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // root() names the test's own directory.
    for (const std::string& picture : {pipe, std::string("/dev/zero"), root()}) {
        SCOPED_TRACE(picture);
        std::unique_ptr<EarlyCanvas> early = EarlyCanvas::Start({64, 48, 0xFFFFFF, picture, 0, 0});
        ASSERT_NE(early, nullptr);
        EXPECT_FALSE(early->drawing());
    }
}

// The children of this process, from /proc.
std::vector<pid_t> Children() {
    std::vector<pid_t> children;
    // Each thread lists only the children it started, so the lists of all threads under
    // /proc/self/task are joined.
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream in(task.path() / "children");
        for (pid_t pid = 0; in >> pid;)
            children.push_back(pid);
    }
    return children;
}

// A 3000 x 2000 noise picture takes long enough to decode that the child is still running when it
// is dropped or stopped.
TEST_F(EarlyCanvasTest, ADecodeIsStoppedWhenTheCanvasIsDroppedAndAGoneChildIsAFailure) {
    const std::string picture = root() + "Gross.jpg";
    WriteJpeg(Noise(3000, 2000), picture, 90);
    const EarlyDesign design{3000, 2000, 0xFFFFFF, picture, 0, 0};
    {
        std::unique_ptr<EarlyCanvas> early = EarlyCanvas::Start(design);
        ASSERT_NE(early, nullptr);
        ASSERT_TRUE(early->drawing());
    }
    // The child was waited for: none is left.
    EXPECT_TRUE(Children().empty());
    // errno is cleared so that the ECHILD checked below can only come from this waitpid.
    errno = 0;
    // With WNOHANG, -1 and ECHILD mean there is no child at all, not even one that has ended but
    // was not yet waited for.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);

    std::unique_ptr<EarlyCanvas> early = EarlyCanvas::Start(design);
    ASSERT_NE(early, nullptr);
    ASSERT_TRUE(early->drawing());
    const std::vector<pid_t> children = Children();
    // The early decode runs in exactly one child process.
    ASSERT_EQ(children.size(), 1U);
    ::kill(children[0], SIGSTOP);
    // The child is stopped before rows is read, so the decode cannot reach kEnded between this
    // check and the kill.
    ASSERT_NE(early->rows().load(), EarlyCanvas::kEnded) << "decoded before it could be stopped";
    ::kill(children[0], SIGKILL);
    // Each waitForRows call gets the last value seen, and its result becomes the next one. The
    // loop ends only once rows reads kEnded.
    for (int rows = early->rows().load(); rows != EarlyCanvas::kEnded;)
        rows = early->waitForRows(rows);
    early->wait();
    // A child killed part way leaves the load with the read failure text rather than a canvas.
    EXPECT_EQ(early->failure(), "Das Bild konnte nicht gelesen werden.");
}

}  // namespace
}  // namespace zim
