#include <QSignalSpy>

#include "controls/file_edit.h"
#include "tests/controls/qt_app.h"

namespace zim {
namespace {

class FileEditTest : public test::QtWidgetsTest {};

TEST_F(FileEditTest, BrowseTakesTheChosenPathAndKeepsTheTextOnCancel) {
    TzimFileEdit edit;
    edit.SetText("\"/home/u/alt.ics\"");
    QString offered;
    QString answer = "/home/u/neu.ics";
    edit.SetChooser([&](QWidget*, const QString& current) {
        offered = current;
        return answer;
    });
    QSignalSpy changed(&edit, &TzimPathEdit::OnChange);
    edit.BrowseButton()->click();
    EXPECT_EQ(offered, "/home/u/alt.ics");  // the dialog starts without the quotes
    EXPECT_EQ(edit.Text(), "/home/u/neu.ics");
    EXPECT_EQ(changed.count(), 1);

    answer.clear();  // cancelled
    edit.Browse();
    EXPECT_EQ(edit.Text(), "/home/u/neu.ics");
    EXPECT_EQ(changed.count(), 1);
}

TEST(FileEditHelpersTest, QuotesAndFilters) {
    EXPECT_EQ(StripQuotes("\"a b\""), "a b");
    EXPECT_EQ(StripQuotes("\"\"a\"\""), "\"a\"");  // one pair only
    EXPECT_EQ(StripQuotes("\"offen"), "\"offen");
    EXPECT_EQ(StripQuotes("\""), "\"");
    EXPECT_EQ(StripQuotes(""), "");
    EXPECT_EQ(QtFileFilter("ICS-Dateien|*.ics"), "ICS-Dateien (*.ics)");
    EXPECT_EQ(QtFileFilter("Bilder|*.jpg;*.png|Alle|*.*"), "Bilder (*.jpg *.png);;Alle (*.*)");
    EXPECT_EQ(QtFileFilter(""), "");
}

}  // namespace
}  // namespace zim
