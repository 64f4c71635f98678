/*
 * Tests the path fields TzimFileEdit and TzimFolderEdit through their shared TzimPathEdit base,
 * plus the free helpers beside them. Each test replaces the file dialog with a lambda passed to
 * SetChooser. The lambda returns what Browse takes as the chosen path, or an empty string for a
 * cancel. Refusals are caught by a RecordingPresenter that ScopedMessagePresenter binds for the
 * test's duration, so messages are counted instead of shown. StripQuotes and QtFileFilter are
 * checked as plain string functions.
 */
#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>

#include "controls/file_edit.h"
#include "support/scoped_state.h"
#include "support/test_support.h"
#include "tests/controls/qt_app.h"

namespace zim {
namespace {

class FileEditTest : public test::QtWidgetsTest {};

TEST_F(FileEditTest, BrowseTakesTheChosenPathAndKeepsTheTextOnCancel) {
    TzimFileEdit edit;
    edit.SetText("\"/home/u/alt.ics\"");
    QString offered;
    QString answer = "/home/u/neu.ics";
    // The lambda captures offered and answer by reference, so clearing answer later changes what
    // the next Browse receives.
    edit.SetChooser([&](QWidget*, const QString& current) {
        offered = current;
        return answer;
    });
    QSignalSpy changed(&edit, &TzimPathEdit::OnChange);
    edit.BrowseButton()->click();
    EXPECT_EQ(offered, "/home/u/alt.ics");  // the dialog starts without the quotes
    EXPECT_EQ(edit.Text(), "/home/u/neu.ics");
    // One accepted choice raises OnChange exactly once.
    EXPECT_EQ(changed.count(), 1);

    answer.clear();  // cancelled
    // Browse is called directly here instead of through the button, and the empty answer must
    // leave both the text and the signal count as they were.
    edit.Browse();
    EXPECT_EQ(edit.Text(), "/home/u/neu.ics");
    EXPECT_EQ(changed.count(), 1);
}

// A name with a line break would become lines of their own in the INI file that stores it: the
// fields refuse it with a message whether it comes from the dialog, from the program or from
// the clipboard, and keep the name they had.
TEST_F(FileEditTest, NamesWithLineBreaksAreRefusedWithAMessage) {
    const QString message = QString::fromUtf8(kLineBreakInFileName);
    EXPECT_EQ(message, "Der Dateiname enthält einen Zeilenumbruch und kann nicht verwendet werden.");
    // Three kinds of break are covered: LF, CR and an embedded NUL. The NUL is built with QChar(0)
    // because a literal one would end the C string.
    const QString names[] = {"/home/u/Urlaub\n[Standard]\nWallpaperBefehl=sh -c \"cd;touch GEHACKT\"\n.jpg",
                             "/home/u/a\rb", QString("/home/u/a") + QChar(0) + "b"};
    test::RecordingPresenter presenter;
    const test::ScopedMessagePresenter bound(&presenter);
    TzimFolderEdit folder;
    TzimFileEdit file;
    QLineEdit plain;
    // A plain QLineEdit gets the same paste guard, so the check below covers a field outside the
    // path controls too.
    RefuseLineBreaks(&plain);
    for (const QString& name : names) {
        // The casts give the initializer list one element type, TzimPathEdit*, so both controls go
        // through identical checks.
        for (TzimPathEdit* edit : {static_cast<TzimPathEdit*>(&folder), static_cast<TzimPathEdit*>(&file)}) {
            edit->SetText("/home/u/alt");
            QSignalSpy changed(edit, &TzimPathEdit::OnChange);
            edit->SetChooser([&](QWidget*, const QString&) { return name; });
            // Clearing here makes the count below belong to this control alone.
            presenter.messages.clear();
            edit->Browse();
            EXPECT_EQ(edit->Text(), "/home/u/alt");
            EXPECT_EQ(changed.count(), 0);
            edit->SetText(name);
            EXPECT_EQ(edit->Text(), "/home/u/alt");
            // Two messages are expected per control: one from Browse and one from SetText.
            ASSERT_EQ(presenter.messages.size(), 2u);
            for (const auto& m : presenter.messages) {
                EXPECT_EQ(m.kind, MessageKind::Error);
                EXPECT_EQ(QString::fromStdString(m.text), message);
            }
        }
        // Pasted into any field that takes a name.
        for (QLineEdit* line : {folder.LineEdit(), file.LineEdit(), &plain}) {
            line->setText("/home/u/alt");
            line->selectAll();
            presenter.messages.clear();
            QApplication::clipboard()->setText(name);
            line->paste();
            // Pending events are flushed so that any refusal handled after paste returns is
            // already recorded when the text and messages are checked.
            QCoreApplication::processEvents();
            EXPECT_EQ(line->text(), "/home/u/alt");
            // A refused paste reports exactly one message.
            ASSERT_EQ(presenter.messages.size(), 1u);
            EXPECT_EQ(QString::fromStdString(presenter.messages[0].text), message);
        }
    }
    // Everything else goes through, blanks, quotes and ";" included.
    presenter.messages.clear();
    // This name is not wrapped in quotes as a whole, so it must come back unchanged, with its
    // inner quotes kept.
    folder.SetChooser(
        [](QWidget*, const QString&) { return QString("/home/u/mit Blank; und \"Anführung\""); });
    folder.Browse();
    EXPECT_EQ(folder.Text(), "/home/u/mit Blank; und \"Anführung\"");
    QApplication::clipboard()->setText("/tmp/x");
    plain.selectAll();
    plain.paste();
    QCoreApplication::processEvents();
    EXPECT_EQ(plain.text(), "/tmp/x");
    EXPECT_TRUE(presenter.messages.empty());
    // AcceptFileName is the bare check: it returns false for a break and reports one message while
    // doing so.
    EXPECT_TRUE(AcceptFileName("/tmp/x"));
    EXPECT_FALSE(AcceptFileName("a\nb"));
    EXPECT_EQ(presenter.messages.size(), 1u);
}

TEST(FileEditHelpersTest, QuotesAndFilters) {
    EXPECT_EQ(StripQuotes("\"a b\""), "a b");
    EXPECT_EQ(StripQuotes("\"\"a\"\""), "\"a\"");  // one pair only
    // An unmatched leading quote is kept, and so is a lone quote character.
    EXPECT_EQ(StripQuotes("\"offen"), "\"offen");
    EXPECT_EQ(StripQuotes("\""), "\"");
    EXPECT_EQ(StripQuotes(""), "");
    // Label and pattern alternate around "|". "Bilder|*.jpg;*.png|Alle|*.*" becomes each label
    // with its patterns in parentheses, with ";" inside a pattern list turned into a blank and
    // ";;" between the pairs.
    EXPECT_EQ(QtFileFilter("ICS-Dateien|*.ics"), "ICS-Dateien (*.ics)");
    EXPECT_EQ(QtFileFilter("Bilder|*.jpg;*.png|Alle|*.*"), "Bilder (*.jpg *.png);;Alle (*.*)");
    EXPECT_EQ(QtFileFilter(""), "");
}

}  // namespace
}  // namespace zim
