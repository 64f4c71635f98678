// The entry lists: items and records converted both ways, the list model's order, new, edit
// and delete through the main window's actions and dialogs, and the entry colour on screen.

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QItemSelectionModel>
#include <QTest>
#include <QTimer>

#include <functional>

#include "editor/editor_test_support.h"
#include "editor/entry_dialogs.h"
#include "editor/entry_lists.h"

namespace zim {
namespace {

using test::Column;
using test::EditorTest;

// Sets up a selection as the list's actions see it: clears it, selects each given row across all
// columns, then makes focused the current row with NoUpdate so that moving the focus leaves the
// selection alone; e.g. Select(list, {0, 1, 3}, 3) selects three rows and focuses the last.
void Select(TzimEntryListView* list, const std::vector<int>& rows, int focused) {
    list->selectionModel()->clearSelection();
    for (int r : rows)
        list->selectionModel()->select(list->Model()->index(r, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    list->selectionModel()->setCurrentIndex(list->Model()->index(focused, 0), QItemSelectionModel::NoUpdate);
}

// ---------------------------------------------------------------------------------------------
// Item conversions

TEST(ItemConversions, ItemsToRecordsWithTheirDefaults) {
    // Items are lists of strings, one per sub-item; colours are read by name.
    const TTerminRecord t = ItemToTermin({"24.12.2010", "Weihnachtsfeier", "clRed"});
    EXPECT_EQ(DateToText(t.date), "24.12.2010");
    EXPECT_EQ(t.text, "Weihnachtsfeier");
    EXPECT_EQ(t.color, clRed);
    // An unknown colour name such as "rot", or a missing colour sub-item, gives clWhite rather
    // than an error.
    EXPECT_EQ(ItemToTermin({"24.12.2010", "x", "rot"}).color, clWhite);
    EXPECT_EQ(ItemToTermin({"24.12.2010"}).color, clWhite);

    // The "$" form is read as hex: "$00A56E3A" gives 0xA56E3A.
    const TVonBisRecord z = ItemToVonBis({"01.07.2010", "13.08.2010", "Ferien", "$00A56E3A", "2"});
    EXPECT_EQ(DateToText(z.first), "01.07.2010");
    EXPECT_EQ(DateToText(z.last), "13.08.2010");
    EXPECT_EQ(z.text, "Ferien");
    EXPECT_EQ(z.color, 0xA56E3A);
    EXPECT_EQ(z.mode, 2);
    // An empty colour is accepted, and a mode that is not a number becomes 3.
    EXPECT_EQ(ItemToVonBis({"01.07.2010", "13.08.2010", "Ferien", "", "x"}).mode, 3);

    // Six sub-items with an empty last one, as loaded cyclic items carry them.
    const TZyklischRecord y = ItemToZyklisch({"07.01.2010", "14", "Altpapier", "clYellow", "1", ""});
    EXPECT_EQ(y.interval, 14);
    EXPECT_EQ(y.text, "Altpapier");
    EXPECT_EQ(y.color, clYellow);
    EXPECT_EQ(y.mode, 1);
    // "vierzehn" is no number and reads as interval 0, the empty mode as 3; only an unreadable
    // date throws.
    const TZyklischRecord yBad = ItemToZyklisch({"07.01.2010", "vierzehn", "A", "", ""});
    EXPECT_EQ(yBad.interval, 0);
    EXPECT_EQ(yBad.mode, 3);

    // The dates stay one string, ranges and the trailing ';' included; in the item the order is
    // name, dates, colour, mode.
    const TMultiRecord m = ItemToMulti({"Training", "04.01.2010;06.01.2010-08.01.2010;", "clLime", "0"});
    EXPECT_EQ(m.text, "Training");
    EXPECT_EQ(m.dates, "04.01.2010;06.01.2010-08.01.2010;");
    EXPECT_EQ(m.color, clLime);
    EXPECT_EQ(m.mode, 0);
    // With everything but the name unreadable or empty, mode 3 and clWhite again.
    EXPECT_EQ(ItemToMulti({"Training", "", "?", ""}).mode, 3);
    EXPECT_EQ(ItemToMulti({"Training", "", "?", ""}).color, clWhite);
}

TEST(ItemConversions, UnreadableDatesFailWithTheDateConversionError) {
    // Each case has one unreadable date: a word, an empty text, a day that does not exist (31
    // February), an empty last day, a date without a year.
    const std::vector<std::function<void()>> conversions = {
        [] {
            ItemToTermin({"Weihnachten", "x", "clRed"});
        },
        [] {
            ItemToTermin({"", "x", "clRed"});
        },
        [] {
            ItemToVonBis({"31.02.2010", "13.08.2010", "x", "clRed", "1"});
        },
        [] {
            ItemToVonBis({"01.07.2010", "", "x", "clRed", "1"});
        },
        [] {
            ItemToZyklisch({"7.1.", "14", "x", "clRed", "1"});
        },
    };
    // Counted by index so that a case that does not throw is named in the failure.
    for (size_t i = 0; i < conversions.size(); ++i) {
        try {
            conversions[i]();
            // Reached only when the conversion returned normally; any other exception type leaves
            // the loop and fails the test.
            ADD_FAILURE() << "case " << i << " did not fail";
        } catch (const ConvertError& e) {
            // The same phrase the editor shows later when an item with an unreadable date is
            // edited.
            EXPECT_NE(std::string(e.what()).find("ist kein gültiges Datum"), std::string::npos) << e.what();
        }
    }
}

TEST(ItemConversions, RecordsToItemsReplaceAllSubItemsAndMakeTextsSafe) {
    // Six sub-items of junk: each conversion must leave exactly its own count, not overwrite a
    // prefix of the old item.
    TListItem item = {"x", "y", "z", "w", "v", ""};
    TTerminRecord t;
    t.date = EncodeDate(2010, 12, 24);
    t.text = "Feier; mit Gästen";
    t.color = clYellow;
    TerminToItem(t, item);
    // Three sub-items, with the ';' of the text turned into ','.
    EXPECT_EQ(item, (TListItem{"24.12.2010", "Feier, mit Gästen", "clYellow"}));

    TVonBisRecord z;
    z.first = EncodeDate(2010, 7, 1);
    z.last = EncodeDate(2010, 8, 13);
    z.text = "Ferien";
    // A colour without a name is written in the "$" hex form, here "$00C0DCC0"; named colours such
    // as clYellow are written by name.
    z.color = 0xC0DCC0;
    z.mode = 2;
    VonBisToItem(z, item);
    EXPECT_EQ(item, (TListItem{"01.07.2010", "13.08.2010", "Ferien", "$00C0DCC0", "2"}));

    // A loaded cyclic item carries a fifth, empty sub-item; the conversion writes four.
    item = {"07.01.2010", "14", "Altpapier", "clYellow", "3", ""};
    ZyklischToItem(ItemToZyklisch(item), item);
    EXPECT_EQ(item, (TListItem{"07.01.2010", "14", "Altpapier", "clYellow", "3"}));

    TMultiRecord m;
    m.text = "Training;Halle";
    m.dates = "04.01.2010;";
    m.color = clLime;
    m.mode = 3;
    MultiToItem(m, item);
    // The ';' in the name becomes ',', while in the dates it stays, where it separates one date
    // from the next.
    EXPECT_EQ(item, (TListItem{"Training,Halle", "04.01.2010;", "clLime", "3"}));
}

// ---------------------------------------------------------------------------------------------
// The list model

TEST(EntryListModel, SortsLatestFirstAndUnreadableDatesLast) {
    test::TestApplication();
    // A model for entries of kind T with two column headers.
    TEntryListModel model(TEntryKind::T, {"Datum", "Termin"});
    // SetItems sorts right away: latest date first, equal dates in their given order (c before e),
    // and items whose date cannot be read after all others, also in given order (b before f).
    model.SetItems({{"01.01.2009", "a"},
                    {"kein Datum", "b"},
                    {"01.02.2009", "c"},
                    {"15.06.1950", "d"},
                    {"01.02.2009", "e"},
                    {"", "f"}});
    QStringList texts;
    for (const auto& item : model.Items())
        texts << QString::fromStdString(item[1]);
    EXPECT_EQ(texts, (QStringList{"c", "e", "a", "d", "b", "f"}));

    // New items go to the end and stay there until the next sort.
    model.Append({"01.01.2030", "neu"});
    EXPECT_EQ(model.Item(model.Count() - 1)[1], "neu");
    model.SortByDate();
    EXPECT_EQ(model.Item(0)[1], "neu");

    // Row numbers refer to the order before removal and may come unordered and twice: of neu, c,
    // e, a, d, b, f the rows 0, 2, 5 and 6 go, leaving c, a, d.
    model.RemoveRows({5, 0, 2, 2, 6});
    texts.clear();
    for (const auto& item : model.Items())
        texts << QString::fromStdString(item[1]);
    EXPECT_EQ(texts, (QStringList{"c", "a", "d"}));
}

TEST(EntryListModel, ShowsOnlyItsColumnsButKeepsEverySubItem) {
    test::TestApplication();
    // Kind Y with three headers, loaded with one item of six sub-items.
    TEntryListModel model(TEntryKind::Y, {"Datum", "Wiederholung", "Termin"});
    model.SetItems({{"07.01.2010", "14", "Altpapier", "clYellow", "3", ""}});
    // As many columns as headers, though the item has more sub-items.
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), "Altpapier");
    // The sub-items without a column, the empty sixth included, stay in the item.
    EXPECT_EQ(model.Item(0).size(), 6u);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Wiederholung");
}

// ---------------------------------------------------------------------------------------------
// New, edit, delete

// A new entry goes where the list's order puts it (latest date first) and is selected there.
TEST_F(EditorTest, NewEntriesArePlacedByTheListsOrderAndSelected) {
    // Two appointments, so that the new one of 2015 has a place between them.
    writeData("[Termine]\n0000=01.01.2009;Alt;clRed;\n0001=01.01.2020;Neuer;clRed;\n");
    Tam_Main& w = open();
    struct NewCase {
        QAction* action;
        TzimEntryListView* list;
        std::function<void()> answer;
        TListItem expected;
    };
    // Each case queues a scripted answer that edits the record the dialog receives; fields it
    // leaves alone keep the defaults of a new entry, such as clYellow for an appointment, clGreen
    // for a period, clLime for a multi-date entry and mode 3 for a cyclic one. The birthday action
    // goes through the appointment queue too.
    const NewCase cases[] = {
        {w.ax_TNeu,
         w.lvt,
         [&] {
             dialogs_.termin.push_back([](TTerminRecord& r) {
                 r.date = EncodeDate(2015, 3, 1);
                 r.text = "Zahnarzt; 10 Uhr";
             });
         },
         {"01.03.2015", "Zahnarzt, 10 Uhr", "clYellow"}},
        {w.ax_GNeu,
         w.lvg,
         [&] {
             dialogs_.termin.push_back([](TTerminRecord& r) {
                 r.date = EncodeDate(1950, 3, 17);
                 r.text = "Opa";
                 r.color = clFuchsia;
             });
         },
         {"17.03.1950", "Opa", "clFuchsia"}},
        {w.ax_ZNeu,
         w.lvz,
         [&] {
             dialogs_.vonBis.push_back([](TVonBisRecord& r) {
                 r.first = EncodeDate(2010, 7, 1);
                 // A last day before the first is stored as it is.
                 r.last = EncodeDate(2010, 6, 1);
                 r.text = "Ferien";
                 r.mode = 2;
             });
         },
         {"01.07.2010", "01.06.2010", "Ferien", "clGreen", "2"}},
        {w.ax_YNeu,
         w.lvy,
         [&] {
             dialogs_.zyklisch.push_back([](TZyklischRecord& r) {
                 r.date = EncodeDate(2010, 1, 7);
                 r.interval = 14;
                 r.text = "Altpapier";
             });
         },
         {"07.01.2010", "14", "Altpapier", "clYellow", "3"}},
        {w.ax_MNeu,
         w.lvm,
         [&] {
             dialogs_.multi.push_back([](TMultiRecord& r) {
                 r.text = "Training";
                 r.dates = "04.01.2010;";
                 r.mode = 1;
             });
         },
         {"Training", "04.01.2010;", "clLime", "1"}},
    };
    for (const NewCase& c : cases) {
        // Reset before each case, so that every action is shown to set the modified flag itself.
        w.SetModified(false);
        c.answer();
        c.action->trigger();
        // The new item alone is selected, and it is also the focused row.
        ASSERT_EQ(c.list->SelectedCount(), 1) << c.action->objectName().toStdString();
        EXPECT_EQ(c.list->FocusedRow(), c.list->SelectedRows().front());
        EXPECT_EQ(c.list->Model()->Item(c.list->FocusedRow()), c.expected)
            << c.action->objectName().toStdString();
        EXPECT_TRUE(w.Modified());
    }
    // By date 01.03.2015 falls between 2020 and 2009, so the new item is row 1 of three.
    EXPECT_EQ(Column(w.lvt, 1), (QStringList{"Neuer", "Zahnarzt, 10 Uhr", "Alt"}));
    EXPECT_EQ(w.lvt->FocusedRow(), 1);
    // Without a selected state the multi-date dialog gets NW.
    EXPECT_EQ(dialogs_.lastState, TBundesLand::NW);
    EXPECT_TRUE(messages_.shown().empty());

    // Cancelling changes nothing.
    w.SetModified(false);
    // A queued std::nullopt makes the scripted dialog cancel.
    dialogs_.termin.push_back(std::nullopt);
    w.ax_TNeu->trigger();
    // Still the three items from before.
    EXPECT_EQ(w.lvt->Model()->Count(), 3);
    EXPECT_FALSE(w.Modified());
}

TEST_F(EditorTest, EditChangesTheFocusedItemInPlace) {
    // The second text goes to the settings and sets the state HH, which the multi-date dialog must
    // receive below.
    writeData(
        "[Termine]\n0000=01.02.2009;Februar;clYellow;\n0001=01.01.2009;Januar;clRed;\n"
        "[Zyklisch]\n0000=07.01.2010;14;Altpapier;clYellow;3;\n"
        "[Multi]\n0000=Training;clLime;3;04.01.2010;\n",
        "Bundesland=HH\n");
    Tam_Main& w = open();
    w.pc->setCurrentIndex(0);

    // Without a focused item nothing happens.
    w.ax_TEdit->setEnabled(true);
    w.ax_TEdit->trigger();
    EXPECT_TRUE(dialogs_.calls.empty());

    // Row 1 is "Januar", since 01.02.2009 sorts before 01.01.2009.
    Select(w.lvt, {1}, 1);
    EXPECT_TRUE(w.ax_TEdit->isEnabled());
    EXPECT_TRUE(w.ax_TDel->isEnabled());
    dialogs_.termin.push_back([](TTerminRecord& r) {
        r.date = EncodeDate(2030, 1, 1);
        r.text = "Januar geändert";
    });
    w.ax_TEdit->trigger();
    // lastTermin is the record the dialog was given, converted from the focused item.
    ASSERT_TRUE(dialogs_.lastTermin);
    EXPECT_EQ(dialogs_.lastTermin->text, "Januar");
    EXPECT_EQ(dialogs_.lastTermin->color, clRed);
    // Its date is now the latest: it moves to the top and stays selected.
    EXPECT_EQ(w.lvt->Model()->Item(0), (TListItem{"01.01.2030", "Januar geändert", "clRed"}));
    EXPECT_EQ(w.lvt->SelectedRows(), std::vector<int>{0});
    EXPECT_EQ(w.lvt->FocusedRow(), 0);
    EXPECT_TRUE(w.Modified());

    // A cancelled edit leaves the item alone.
    w.SetModified(false);
    dialogs_.termin.push_back(std::nullopt);
    w.ax_TEdit->trigger();
    EXPECT_EQ(w.lvt->Model()->Item(0)[1], "Januar geändert");
    EXPECT_FALSE(w.Modified());

    // A double click edits too, also with the "Edit..." action disabled; the cyclic item
    // loses its fifth sub-item.
    Select(w.lvy, {0}, 0);
    w.ax_YEdit->setEnabled(false);
    dialogs_.zyklisch.push_back([](TZyklischRecord& r) { r.interval = 7; });
    // The signal is emitted directly with an index in column 1; the handler edits the focused item
    // even though ax_YEdit is disabled.
    emit w.lvy->doubleClicked(w.lvy->Model()->index(0, 1));
    // Written back with five sub-items, the empty sixth gone, and the new interval 7.
    EXPECT_EQ(w.lvy->Model()->Item(0), (TListItem{"07.01.2010", "7", "Altpapier", "clYellow", "3"}));

    Select(w.lvm, {0}, 0);
    dialogs_.multi.push_back([](TMultiRecord& r) { r.dates += "05.01.2010;"; });
    w.ax_MEdit->trigger();
    // The state from the settings, HH, replaces the NW used when none is set.
    EXPECT_EQ(dialogs_.lastState, TBundesLand::HH);
    EXPECT_EQ(w.lvm->Model()->Item(0), (TListItem{"Training", "04.01.2010;05.01.2010;", "clLime", "3"}));
}

TEST_F(EditorTest, EditingAnItemWithAnUnreadableDateReportsItAndChangesNothing) {
    writeData(
        "[Zeitraum]\n0000=01.07.2010;13.08.2010;Gut;clGreen;2;\n0001=01.07.2010;irgendwann;Kaputt;clGreen;2;"
        "\n");
    Tam_Main& w = open();
    // Row 1 is "Kaputt", whose last day "irgendwann" cannot be read.
    Select(w.lvz, {1}, 1);
    dialogs_.vonBis.push_back([](TVonBisRecord& r) { r.text = "nie"; });
    w.ax_ZEdit->trigger();
    // The conversion fails before any dialog opens.
    EXPECT_TRUE(dialogs_.calls.empty());
    ASSERT_EQ(messages_.shown().size(), 1u);
    EXPECT_EQ(messages_.shown()[0].kind, MessageKind::Error);
    // Shown as an error, with the same wording as the conversion error checked above.
    EXPECT_EQ(messages_.shown()[0].text, "'irgendwann' ist kein gültiges Datum");
    // Sub-item 1, the last day, keeps its unreadable text.
    EXPECT_EQ(w.lvz->Model()->Item(1)[1], "irgendwann");
    EXPECT_FALSE(w.Modified());
}

TEST(DeleteQuestionTest, SingularForOneEntryPluralForMore) {
    struct Case {
        TEntryKind kind;
        int count;
        const char* question;
    };
    // Cyclic (Y) and multi-date (M) entries use the appointment's wording; a count of one gives
    // the singular, any larger count the plural.
    const Case cases[] = {
        {TEntryKind::T, 1, "Soll der Termin gelöscht werden?"},
        {TEntryKind::T, 2, "Sollen die Termine gelöscht werden?"},
        {TEntryKind::G, 1, "Soll der Geburtstag/Jahrestag gelöscht werden?"},
        {TEntryKind::G, 5, "Sollen die Geburtstage/Jahrestage gelöscht werden?"},
        {TEntryKind::Z, 1, "Soll der Zeitraum gelöscht werden?"},
        {TEntryKind::Z, 2, "Sollen die Zeiträume gelöscht werden?"},
        {TEntryKind::Y, 1, "Soll der Termin gelöscht werden?"},
        {TEntryKind::M, 3, "Sollen die Termine gelöscht werden?"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeleteQuestion(c.kind, c.count), QString::fromUtf8(c.question)) << c.count;
}

TEST_F(EditorTest, DeleteAsksTheKindsQuestionAndRemovesEverySelectedItem) {
    writeData(
        "[Termine]\n0000=01.01.2009;a;clRed;\n0001=02.01.2009;b;clRed;\n0002=03.01.2009;c;clRed;\n"
        "0003=04.01.2009;d;clRed;\n"
        "[Geburtstage]\n0000=17.03.1950;Opa;clFuchsia;\n"
        "[Zeitraum]\n0000=01.07.2010;13.08.2010;Ferien;clGreen;2;\n");
    Tam_Main& w = open();
    // Sorted latest first the list reads d, c, b, a, so rows 0, 1 and 3 are d, c and a, and row 3
    // is focused.
    Select(w.lvt, {0, 1, 3}, 3);
    // With more than one item selected editing is off while deleting stays on.
    EXPECT_FALSE(w.ax_TEdit->isEnabled());
    EXPECT_TRUE(w.ax_TDel->isEnabled());

    // "Nein" (also what Enter on the box gives) keeps them.
    messages_.queueAnswer(false);
    w.ax_TDel->trigger();
    EXPECT_EQ(w.lvt->Model()->Count(), 4);
    EXPECT_FALSE(w.Modified());

    messages_.queueAnswer(true);
    w.ax_TDel->trigger();
    // Only b, the unselected row, is left.
    EXPECT_EQ(Column(w.lvt, 1), (QStringList{"b"}));
    EXPECT_TRUE(w.Modified());
    // With the selected items gone nothing is selected, so deleting turns off.
    EXPECT_FALSE(w.ax_TDel->isEnabled());

    Select(w.lvg, {0}, 0);
    messages_.queueAnswer(true);
    w.ax_GDel->trigger();
    Select(w.lvz, {0}, 0);
    messages_.queueAnswer(false);
    w.ax_ZDel->trigger();
    // Both appointment questions are plural for three items, the declined one included; each kind
    // asks in its own words.
    const std::vector<QString> expected = {
        "Sollen die Termine gelöscht werden?", "Sollen die Termine gelöscht werden?",
        "Soll der Geburtstag/Jahrestag gelöscht werden?", "Soll der Zeitraum gelöscht werden?"};
    EXPECT_EQ(shownTexts(), expected);
    for (const auto& m : messages_.shown())
        EXPECT_EQ(m.kind, MessageKind::Question);
    // The birthday was deleted; the period, declined, is still there.
    EXPECT_EQ(w.lvg->Model()->Count(), 0);
    EXPECT_EQ(w.lvz->Model()->Count(), 1);
}

// The program's own dialogs: the answer is given from inside the modal loop, and a dialog
// still open after a while is cancelled, so that a failing test cannot hang.
void AnswerNextDialog(std::function<void(QWidget*)> answer) {
    // A zero-time single shot runs when the event loop next turns, which is inside the modal loop
    // the triggered action opens; it answers whichever modal widget is active then.
    QTimer::singleShot(0, [answer] {
        QWidget* dialog = QApplication::activeModalWidget();
        // ASSERT_NE returns only from this lambda, so a missing dialog fails the test and the
        // answer is skipped.
        ASSERT_NE(dialog, nullptr);
        answer(dialog);
    });
    // After 5 s any QDialog still modal is rejected, ending its loop as a cancel.
    QTimer::singleShot(5000, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
}

TEST_F(EditorTest, NewAndEditThroughTheProgramsDialogs) {
    writeData("[Zeitraum]\n0000=01.07.2010;13.08.2010;Sommerferien;clGreen;2;\n");
    Tam_Main& w = open();
    // From here on the window opens its own entry dialogs, which AnswerNextDialog drives.
    w.SetEntryDialogs(nullptr);
    w.show();

    AnswerNextDialog([](QWidget* dialog) {
        auto* termin = qobject_cast<Tam_Termin*>(dialog);
        ASSERT_NE(termin, nullptr);
        // The fields are set directly; triggering ax_Speichern saves the dialog.
        termin->ed_Datum->SetDate(EncodeDate(2031, 5, 4));
        termin->ed_Bez->setText("Zahnarzt; 9 Uhr");
        termin->ax_Speichern->trigger();
    });
    w.ax_TNeu->trigger();
    ASSERT_EQ(w.lvt->Model()->Count(), 1);
    // The ';' became ',' and the colour is the default yellow.
    EXPECT_EQ(w.lvt->Model()->Item(0), (TListItem{"04.05.2031", "Zahnarzt, 9 Uhr", "clYellow"}));
    EXPECT_TRUE(w.Modified());

    Select(w.lvz, {0}, 0);
    AnswerNextDialog([](QWidget* dialog) {
        auto* vonBis = qobject_cast<Tam_VonBis*>(dialog);
        ASSERT_NE(vonBis, nullptr);
        EXPECT_EQ(vonBis->ed_Bez->text(), "Sommerferien");
        // The dialog received the stored period, mode 2 included.
        EXPECT_EQ(vonBis->rg_Ausser->ItemIndex(), 2);
        vonBis->ed_Bez->setText("Ferien");
        vonBis->ax_Speichern->trigger();
    });
    w.ax_ZEdit->trigger();
    EXPECT_EQ(w.lvz->Model()->Item(0), (TListItem{"01.07.2010", "13.08.2010", "Ferien", "clGreen", "2"}));

    // Cancelled: nothing changes.
    w.SetModified(false);
    AnswerNextDialog([](QWidget* dialog) {
        auto* zyklisch = qobject_cast<Tam_Zyklisch*>(dialog);
        ASSERT_NE(zyklisch, nullptr);
        // Abbruch ends the dialog without saving.
        zyklisch->ax_Abbruch->trigger();
    });
    w.ax_YNeu->trigger();
    // No cyclic item was added, and the modified flag stays off.
    EXPECT_EQ(w.lvy->Model()->Count(), 0);
    EXPECT_FALSE(w.Modified());
}

// ---------------------------------------------------------------------------------------------
// The lists on screen

// The colour sits behind the entry's text (the name of a multi-date entry), not behind a date
// or the interval.
TEST_F(EditorTest, EntryColourIsPaintedBehindTheTextColumn) {
    // Colours given by name and in "$" form; "$00FF0000" is expected on screen as pure blue, and
    // the appointment with "kaputt" as its date still carries clLime.
    writeData(
        "[Termine]\n0000=01.01.2009;Neujahr;clRed;\n0001=kaputt;Kaputt;clLime;\n"
        "[Zeitraum]\n0000=01.07.2010;13.08.2010;Ferien;$00FF0000;2;\n"
        "[Zyklisch]\n0000=07.01.2010;14;Altpapier;clYellow;3;\n"
        "[Multi]\n0000=Training;clFuchsia;3;04.12.2025;06.12.2025-08.12.2025;\n");
    Tam_Main& w = open();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    struct PaintCase {
        TzimEntryListView* list;
        int tab;
        int row;
        int column;  // the text column
        int other;   // a column without the colour
        QColor expected;
    };
    // tab is the page of the list, column the cell that must be painted, other a cell of the same
    // row that must not be.
    const PaintCase cases[] = {
        {w.lvt, 0, 0, 1, 0, QColor(255, 0, 0)},
        {w.lvt, 0, 1, 1, 0, QColor(0, 255, 0)},  // an item without a readable date still shows its colour
        {w.lvz, 2, 0, 2, 1, QColor(0, 0, 255)},
        {w.lvy, 3, 0, 2, 1, QColor(255, 255, 0)},
        {w.lvm, 4, 0, 0, 1, QColor(255, 0, 255)},
    };
    for (const PaintCase& c : cases) {
        w.pc->setCurrentIndex(c.tab);
        // Neither a selection nor a current item, so no highlight covers the cell's colour.
        c.list->selectionModel()->clearSelection();
        c.list->selectionModel()->clearCurrentIndex();
        // The grabbed image may have more pixels than the viewport has logical pixels.
        const QImage image = c.list->viewport()->grab().toImage();
        const QRect cell = c.list->visualRect(c.list->Model()->index(c.row, c.column));
        const QRect first = c.list->visualRect(c.list->Model()->index(c.row, c.other));
        // Image pixels per logical pixel, e.g. 2.0 on a double-density screen, used to map the
        // cell's coordinates into the image.
        const double ratio = image.width() / static_cast<double>(c.list->viewport()->width());
        // A point near the right end of the cell, away from the text.
        const QPoint p((cell.right() - 3) * ratio, cell.center().y() * ratio);
        EXPECT_EQ(image.pixelColor(p), c.expected) << c.list->objectName().toStdString() << " row " << c.row;
        // The other column of the same row must not show the colour.
        EXPECT_NE(image.pixelColor(QPoint((first.right() - 3) * ratio, first.center().y() * ratio)),
                  c.expected);
    }
    // The dates of a multi-date entry are shown as people read them; the list keeps the text.
    EXPECT_EQ(w.lvm->Model()->data(w.lvm->Model()->index(0, 1)).toString(),
              QString::fromUtf8("04.12.2025, 06.12.2025 – 08.12.2025"));
    // The item itself keeps the stored form with ';' and '-'.
    EXPECT_EQ(w.lvm->Model()->Item(0)[1], "04.12.2025;06.12.2025-08.12.2025;");
}

TEST(ReadableDateListTest, ItemsRangesAndOpenRanges) {
    struct Case {
        const char* stored;
        const char* shown;
    };
    // Each item ends with ';', a '-' between two dates is shown as " – ", an open end gives "ab"
    // and an open start "bis", blanks around dates are dropped and empty items skipped.
    const Case cases[] = {
        {"", ""},
        {"04.12.2025;", "04.12.2025"},
        {"04.12.2025;06.12.2025-08.12.2025;", "04.12.2025, 06.12.2025 – 08.12.2025"},
        {"01.01.2025-;", "ab 01.01.2025"},
        {"-31.12.2024;", "bis 31.12.2024"},
        {" 04.12.2025 ;;05.12.2025;rest", "04.12.2025, 05.12.2025"},  // text after the last ";" is no item
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadableDateList(c.stored), QString::fromUtf8(c.shown)) << c.stored;
}

}  // namespace
}  // namespace zim
