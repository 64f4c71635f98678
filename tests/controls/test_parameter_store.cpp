/*
 * Tests TzimParameter, which writes the values of its owner form's controls into one INI section
 * named after the form's class and reads them back. Tam_Import_ICS has one control of every stored
 * kind, and each object name is the key its value is stored under. Change moves every control off
 * its design-time value, so a real load can be told apart from no load at all. Each test saves
 * with Speichern inside an inner scope, so that form is gone before the file is inspected or a
 * fresh form reads it with Laden. The fixture points the program settings file into a temporary
 * home, and the store uses that file when no file is named.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/color_button.h"
#include "controls/file_edit.h"
#include "controls/font_button.h"
#include "controls/group_box.h"
#include "controls/key_combo_box.h"
#include "controls/parameter_store.h"
#include "controls/radio_group.h"
#include "core/data_folder.h"
#include "platform/messages.h"
#include "support/scoped_state.h"
#include "support/test_support.h"
#include "tests/controls/qt_app.h"

namespace zim {

// A dialog with one control of every stored kind, at their design-time values.
class Tam_Import_ICS : public QDialog {
    Q_OBJECT
public:
    Tam_Import_ICS() {
        auto* layout = new QVBoxLayout(this);
        // Gives each control its name and adds it to the layout. The object name is the INI key,
        // so a renamed control would read and write a different key.
        auto add = [&](auto* w, const char* name) {
            w->setObjectName(name);
            layout->addWidget(w);
            return w;
        };
        edit = add(new QLineEdit("Import", this), "ed_Bez");
        spin = add(new QSpinBox(this), "ed_Anzahl");
        spin->setRange(0, 99);
        spin->setValue(1);
        // The display format also shapes the stored text: the date is written as 24.12.2025, not
        // in ISO form.
        date = add(new QDateEdit(QDate(2024, 1, 1), this), "ed_Datum");
        date->setDisplayFormat("dd.MM.yyyy");
        memo = add(new QPlainTextEdit("Entwurf", this), "me_Notiz");
        // The key combo stores the key ("SN"), not the shown text or the index. Its first entry
        // has the empty key.
        keys = add(new TzimKeyComboBox(this), "cb_Bundesland");
        keys->AddKey("", "(nicht zugeordnet)");
        keys->AddKey("BY", "Bayern");
        keys->AddKey("SN", "Sachsen");
        color = add(new TzimColorButton("Farbe", this), "bb_Color");
        color->SetColor(clYellow);
        font = add(new TzimFontButton("Schrift", this), "fb_Schrift");
        font->SetFontSpec({"Arial", 10, 0, 0});
        file = add(new TzimFileEdit(this), "ed_Importdatei");
        folder = add(new TzimFolderEdit(this), "ed_Ordner");
        // The check box inside the group box is a grandchild of the form. cx_ImRahmen is still
        // expected in the file, so nested children are stored too. The group box itself stores its
        // AllEnabled state as 0 or 1.
        group = add(new Tzim_Groupbox("Countdown", this), "gb_Countdown");
        auto* groupLayout = new QVBoxLayout(group);
        inGroup = new QCheckBox("im Rahmen", group);
        inGroup->setObjectName("cx_ImRahmen");
        groupLayout->addWidget(inGroup);
        check = add(new QCheckBox("Farbig", this), "cx_Farbe");
        radioA = add(new QRadioButton("A", this), "rb_A");
        radioB = add(new QRadioButton("B", this), "rb_B");
        radioA->setChecked(true);
        speed = add(new QToolButton(this), "sb_Fett");
        speed->setCheckable(true);
        combo = add(new QComboBox(this), "cb_Drucker");
        combo->addItems({"PDF", "Laser", "Tinte"});
        radios =
            add(new TzimRadioGroup("Zählen außer", {"Feiertage", "Sonntage", "alles"}, this), "rg_Ausser");
        radios->SetItemIndex(0);
        list = add(new QListWidget(this), "lb_Liste");
        list->addItems({"Vorgabe"});
        // Only the checkable action tb_Kursiv gets a key. The toolbar and the uncheckable
        // tb_Drucken are expected to be absent.
        bar = add(new QToolBar(this), "tb_Leiste");
        action = bar->addAction("Kursiv");
        action->setObjectName("tb_Kursiv");
        action->setCheckable(true);
        bar->addAction("Drucken")->setObjectName("tb_Drucken");  // not checkable: not stored
        // A label has no stored kind, so la_Hinweis must never appear in the file.
        label = add(new QLabel("Hinweis", this), "la_Hinweis");
        // The store is a child of the dialog, and its section is taken from this owner's class
        // name.
        par = new TzimParameter(this);
    }

    QLineEdit* edit;
    QSpinBox* spin;
    QDateEdit* date;
    QPlainTextEdit* memo;
    TzimKeyComboBox* keys;
    TzimColorButton* color;
    TzimFontButton* font;
    TzimFileEdit* file;
    TzimFolderEdit* folder;
    Tzim_Groupbox* group;
    QCheckBox* inGroup;
    QCheckBox* check;
    QRadioButton* radioA;
    QRadioButton* radioB;
    QToolButton* speed;
    QComboBox* combo;
    TzimRadioGroup* radios;
    QListWidget* list;
    QToolBar* bar;
    QAction* action;
    QLabel* label;
    TzimParameter* par;
};

namespace {

class ParameterStoreTest : public test::TempHome {
protected:
    // Each test gets a fresh temporary home. settings is the file most tests name explicitly,
    // while settingsFile_ points the program settings file at config/zimWandblatt.ini under the
    // same root.
    void SetUp() override {
        TempHome::SetUp();
        // The widgets need a Qt application object before any form is built.
        test::EnsureApp();
        settings = root() + "settings.ini";
        settingsFile_.set(root() + "config/zimWandblatt.ini");
    }

    // Every control away from its design-time value.
    static void Change(Tam_Import_ICS& f) {
        f.edit->setText("Ferien Sachsen");
        f.spin->setValue(42);
        f.date->setDate(QDate(2025, 12, 24));
        // The trailing newline gives no third line: only me_Notiz_0 and me_Notiz_1 are written,
        // and a reload returns the text without the final newline.
        f.memo->setPlainText("erste Zeile\nzweite Zeile\n");
        f.keys->SetKey("SN");
        f.color->SetColor(clRed);
        f.font->SetFontSpec({"Liberation Serif", 12, kFontBold | kFontItalic, clBlue});
        // The name is quoted on purpose. Both the stored value and the reloaded Text() come
        // without the quotes.
        f.file->SetText("\"/home/u/Kalender 2025.ics\"");
        f.folder->SetText("/home/u/Bilder");
        f.group->SetAllEnabled(false);
        f.inGroup->setChecked(true);
        f.check->setChecked(true);
        f.radioB->setChecked(true);
        f.speed->setChecked(true);
        f.combo->setCurrentIndex(2);
        f.radios->SetItemIndex(2);
        f.list->clear();
        f.list->addItems({"eins", "zwei", "drei"});
        // Row 1 of three items is stored as lb_Liste=1, beside the items lb_Liste_0 to lb_Liste_2.
        f.list->setCurrentRow(1);
        f.action->setChecked(true);
    }

    std::string settings;
    // This points the program settings file into the temporary root for as long as the test runs.
    test::ScopedProgramSettingsFile settingsFile_;
};

TEST_F(ParameterStoreTest, EveryKindRoundTripsThroughTheFile) {
    {
        Tam_Import_ICS form;
        // The padding spaces show that SetDateiName trims the name; the values still land in
        // settings.
        form.par->SetDateiName(QString::fromStdString("  " + settings + " "));
        Change(form);
        form.par->Speichern();
    }
    // The file is read raw, to pin the stored form of each kind. Colours and font styles are
    // integers: the expected lines pair clRed with 255, and bold|italic with 3 in Liberation
    // Serif;12;3;16711680.
    IniFile ini(settings);
    const std::string s = "Tam_Import_ICS";
    const std::pair<const char*, const char*> stored[] = {
        {"ed_Bez", "Ferien Sachsen"},
        {"ed_Anzahl", "42"},
        {"ed_Datum", "24.12.2025"},
        {"me_Notiz_0", "erste Zeile"},
        {"me_Notiz_1", "zweite Zeile"},
        {"cb_Bundesland", "SN"},
        {"bb_Color", "255"},
        {"fb_Schrift", "Liberation Serif;12;3;16711680"},
        {"ed_Importdatei", "/home/u/Kalender 2025.ics"},
        {"ed_Ordner", "/home/u/Bilder"},
        {"gb_Countdown", "0"},
        {"cx_ImRahmen", "1"},
        {"cx_Farbe", "1"},
        {"rb_A", "0"},
        {"rb_B", "1"},
        {"sb_Fett", "1"},
        {"cb_Drucker", "2"},
        {"rg_Ausser", "2"},
        {"lb_Liste", "1"},
        {"lb_Liste_0", "eins"},
        {"lb_Liste_2", "drei"},
        {"tb_Kursiv", "1"},
    };
    for (const auto& [key, value] : stored) {
        EXPECT_EQ(ini.readString(s, key, "<fehlt>"), value) << key;
    }
    // An item past the list's end, a line past the memo's end, and controls that are not stored
    // must leave no key behind.
    for (const char* absent : {"me_Notiz_2", "lb_Liste_3", "tb_Drucken", "la_Hinweis", "tb_Leiste"}) {
        EXPECT_FALSE(ini.valueExists(s, absent)) << absent;
    }

    // A fresh form starts at its design-time values, so every match below must come from the file.
    Tam_Import_ICS form;
    form.par->SetDateiName(QString::fromStdString(settings));
    form.par->Laden();
    EXPECT_EQ(form.edit->text(), "Ferien Sachsen");
    EXPECT_EQ(form.spin->value(), 42);
    EXPECT_EQ(form.date->date(), QDate(2025, 12, 24));
    EXPECT_EQ(form.memo->toPlainText(), "erste Zeile\nzweite Zeile");
    EXPECT_EQ(form.keys->Key(), "SN");
    // Restoring the key also selects its shown entry.
    EXPECT_EQ(form.keys->currentText(), "Sachsen");
    EXPECT_EQ(form.color->Color(), clRed);
    EXPECT_EQ(form.font->FontSpec(), (TFontSpec{"Liberation Serif", 12, kFontBold | kFontItalic, clBlue}));
    EXPECT_EQ(form.file->Text(), "/home/u/Kalender 2025.ics");
    EXPECT_EQ(form.folder->Text(), "/home/u/Bilder");
    EXPECT_FALSE(form.group->AllEnabled());
    EXPECT_TRUE(form.inGroup->isChecked());
    EXPECT_TRUE(form.check->isChecked());
    EXPECT_TRUE(form.radioB->isChecked());
    EXPECT_FALSE(form.radioA->isChecked());
    EXPECT_TRUE(form.speed->isChecked());
    EXPECT_EQ(form.combo->currentIndex(), 2);
    EXPECT_EQ(form.radios->ItemIndex(), 2);
    ASSERT_EQ(form.list->count(), 3);
    EXPECT_EQ(form.list->item(2)->text(), "drei");
    EXPECT_EQ(form.list->currentRow(), 1);
    EXPECT_TRUE(form.action->isChecked());
}

// Without SetDateiName, the store reads and writes the program settings file. While that file does
// not exist yet, Laden changes nothing.
TEST_F(ParameterStoreTest, ProgramSettingsFileIsUsedWhenNoFileIsNamed) {
    {
        Tam_Import_ICS form;
        form.par->Laden();  // first start: no file, the design-time values stay
        EXPECT_EQ(form.edit->text(), "Import");
        EXPECT_EQ(form.memo->toPlainText(), "Entwurf");
        EXPECT_EQ(form.list->count(), 1);
        EXPECT_EQ(form.color->Color(), clYellow);
        Change(form);
        form.par->Speichern();
    }
    const std::string path = root() + "config/zimWandblatt.ini";
    ASSERT_TRUE(fileExists(path));
    EXPECT_NE(readFile(path).find("[Tam_Import_ICS]"), std::string::npos);

    // The next run reads the file anew.
    SetProgramSettingsFileName(path);
    Tam_Import_ICS form;
    form.par->Laden();
    EXPECT_EQ(form.edit->text(), "Ferien Sachsen");
    EXPECT_EQ(form.color->Color(), clRed);
}

// The line @#@ ends memo and list lines when reading, but not when writing: me_Notiz_2=drei is in
// the file, yet a reload stops before the marker. The current row 0 survives because it lies
// before the cut.
TEST_F(ParameterStoreTest, MemoAndListLinesEndAtTheMarker) {
    {
        Tam_Import_ICS form;
        form.par->SetDateiName(QString::fromStdString(settings));
        form.memo->setPlainText("eins\n@#@\ndrei");
        form.list->clear();
        form.list->addItems({"a", "@#@", "c"});
        form.list->setCurrentRow(0);
        form.par->Speichern();
    }
    IniFile ini(settings);
    EXPECT_EQ(ini.readString("Tam_Import_ICS", "me_Notiz_2", ""), "drei");  // all lines are written

    Tam_Import_ICS form;
    form.par->SetDateiName(QString::fromStdString(settings));
    form.par->Laden();
    EXPECT_EQ(form.memo->toPlainText(), "eins");
    ASSERT_EQ(form.list->count(), 1);
    EXPECT_EQ(form.list->item(0)->text(), "a");
    EXPECT_EQ(form.list->currentRow(), 0);
}

// An empty memo or list is stored so that loading empties the control, instead of keeping the
// design-time Entwurf or Vorgabe. The cleared list then has no current row (-1).
TEST_F(ParameterStoreTest, StoredEmptyMemoAndListClearTheControls) {
    {
        Tam_Import_ICS form;
        form.par->SetDateiName(QString::fromStdString(settings));
        form.memo->clear();
        form.list->clear();
        form.par->Speichern();
    }
    Tam_Import_ICS form;
    form.par->SetDateiName(QString::fromStdString(settings));
    form.par->Laden();
    EXPECT_EQ(form.memo->toPlainText(), "");
    EXPECT_EQ(form.list->count(), 0);
    EXPECT_EQ(form.list->currentRow(), -1);
}

TEST_F(ParameterStoreTest, QuotesAroundFileNamesAreRemovedOnReading) {
    // The INI reader drops one pair itself; the field drops a second one.
    writeFile(settings,
              "[Tam_Import_ICS]\n"
              "ed_Importdatei=\"\"/home/u/a b.ics\"\"\n"
              "ed_Ordner=\"/home/u/Ordner\"\n"
              "ed_Bez=\"\"zitiert\"\"\n");
    Tam_Import_ICS form;
    form.par->SetDateiName(QString::fromStdString(settings));
    form.par->Laden();
    EXPECT_EQ(form.file->Text(), "/home/u/a b.ics");
    EXPECT_EQ(form.folder->Text(), "/home/u/Ordner");
    EXPECT_EQ(form.edit->text(), "\"zitiert\"");  // a plain edit keeps the inner pair
}

TEST_F(ParameterStoreTest, TagSelection) {
    struct Case {
        int exclusive;
        int inclusive;
        std::vector<const char*> written;
        std::vector<const char*> notWritten;
    };
    // ed_Bez has tag 99, bb_Color tag 5, every other control no tag.
    const Case cases[] = {
        {0, 99, {"ed_Bez"}, {"bb_Color", "cx_Farbe", "ed_Anzahl"}},
        {5, 0, {"ed_Bez", "cx_Farbe", "ed_Anzahl"}, {"bb_Color"}},
        {0, 0, {"ed_Bez", "bb_Color", "cx_Farbe", "ed_Anzahl"}, {"la_Hinweis"}},
        {5, 99, {"ed_Bez", "cx_Farbe"}, {"bb_Color"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "exclusive " << c.exclusive << ", inclusive " << c.inclusive);
        // The file is removed before each case, so a key left by the previous case cannot pass as
        // written.
        std::remove(settings.c_str());
        {
            Tam_Import_ICS form;
            SetTag(form.edit, 99);
            SetTag(form.color, 5);
            form.par->SetDateiName(QString::fromStdString(settings));
            form.par->SetTagExclusive(c.exclusive);
            form.par->SetTagInclusive(c.inclusive);
            Change(form);
            form.par->Speichern();
        }
        IniFile ini(settings);
        for (const char* key : c.written) {
            EXPECT_TRUE(ini.valueExists("Tam_Import_ICS", key)) << key;
        }
        for (const char* key : c.notWritten) {
            EXPECT_FALSE(ini.valueExists("Tam_Import_ICS", key)) << key;
        }
    }

    // A control that is not selected is not read either.
    writeFile(settings, "[Tam_Import_ICS]\ned_Bez=aus Datei\nbb_Color=255\n");
    Tam_Import_ICS form;
    SetTag(form.edit, 99);
    form.par->SetDateiName(QString::fromStdString(settings));
    form.par->SetTagInclusive(99);
    form.par->Laden();
    EXPECT_EQ(form.edit->text(), "aus Datei");
    // bb_Color=255 is in the file, but the untagged colour button is not selected, so it keeps
    // clYellow.
    EXPECT_EQ(form.color->Color(), clYellow);
}

// Saving drops keys that no control writes, such as veraltet, and rewrites the rest from the
// controls, here the design-time Import. Other sections stay untouched.
TEST_F(ParameterStoreTest, SavingErasesTheSectionAndKeepsOthers) {
    writeFile(settings,
              "[Andere]\nx=1\n"
              "[Tam_Import_ICS]\nveraltet=1\ned_Bez=alt\n");
    Tam_Import_ICS form;
    form.par->SetDateiName(QString::fromStdString(settings));
    form.par->Speichern();
    IniFile ini(settings);
    EXPECT_FALSE(ini.valueExists("Tam_Import_ICS", "veraltet"));
    EXPECT_EQ(ini.readString("Tam_Import_ICS", "ed_Bez", ""), "Import");
    EXPECT_EQ(ini.readString("Andere", "x", ""), "1");
}

// Each value that cannot be parsed is skipped without an exception, and the control keeps its
// design-time value. A malformed font, tested next, behaves differently.
TEST_F(ParameterStoreTest, ValuesOfTheWrongFormKeepTheCurrentValue) {
    writeFile(settings,
              "[Tam_Import_ICS]\n"
              "ed_Anzahl=viele\ned_Datum=gestern\nbb_Color=rot\ncx_Farbe=ja\n"
              "cb_Drucker=x\nrg_Ausser=y\ngb_Countdown=z\n");
    Tam_Import_ICS form;
    form.par->SetDateiName(QString::fromStdString(settings));
    form.par->Laden();
    EXPECT_EQ(form.spin->value(), 1);
    EXPECT_EQ(form.date->date(), QDate(2024, 1, 1));
    EXPECT_EQ(form.color->Color(), clYellow);
    EXPECT_FALSE(form.check->isChecked());
    EXPECT_EQ(form.combo->currentIndex(), 0);
    EXPECT_EQ(form.radios->ItemIndex(), 0);
    EXPECT_TRUE(form.group->AllEnabled());
}

// A font that cannot be converted throws ConvertError out of Laden. Controls are visited in
// creation order, so ed_Bez, before fb_Schrift, is loaded and ed_Importdatei, after it, is not.
// OnAfterLaden is not emitted and the file is closed again.
TEST_F(ParameterStoreTest, MalformedFontEndsTheLoad) {
    writeFile(settings,
              "[Tam_Import_ICS]\n"
              "ed_Bez=gelesen\nfb_Schrift=Arial;gross;0;0\ned_Importdatei=/nicht/gelesen.ics\n");
    Tam_Import_ICS form;
    form.par->SetDateiName(QString::fromStdString(settings));
    bool after = false;
    QObject::connect(form.par, &TzimParameter::OnAfterLaden, [&] { after = true; });
    EXPECT_THROW(form.par->Laden(), ConvertError);
    EXPECT_EQ(form.edit->text(), "gelesen");         // before the font button
    EXPECT_EQ(form.file->Text(), "");                // after it: design-time value
    EXPECT_EQ(form.font->FontSpec().name, "Arial");  // unchanged
    EXPECT_FALSE(after);
    EXPECT_EQ(form.par->CurrentFile(), nullptr);
}

// A named file that does not exist loads nothing and emits no event, not even OnBeforeLaden.
TEST_F(ParameterStoreTest, MissingNamedFileLoadsNothing) {
    Tam_Import_ICS form;
    form.par->SetDateiName(QString::fromStdString(root() + "fehlt.ini"));
    int events = 0;
    QObject::connect(form.par, &TzimParameter::OnBeforeLaden, [&] { ++events; });
    form.par->Laden();
    EXPECT_EQ(events, 0);
    EXPECT_EQ(form.edit->text(), "Import");
}

// The directory does not exist, so writing fails with IniWriteError. OnAfterSpeichern is not
// emitted and CurrentFile is back to nullptr.
TEST_F(ParameterStoreTest, RefusedWriteFailsAndSkipsTheAfterEvent) {
    Tam_Import_ICS form;
    form.par->SetDateiName(QString::fromStdString(root() + "kein/Ordner/da.ini"));
    bool after = false;
    QObject::connect(form.par, &TzimParameter::OnAfterSpeichern, [&] { after = true; });
    EXPECT_THROW(form.par->Speichern(), IniWriteError);
    EXPECT_FALSE(after);
    EXPECT_EQ(form.par->CurrentFile(), nullptr);
}

// A store that keeps one more value per control, and records the calls.
class ExtendedStore : public TzimParameter {
public:
    using TzimParameter::TzimParameter;
    QStringList log;

protected:
    // Called once per stored control while the file is open, on top of the store's own value. The
    // log and the ed_A=Wert read back later show that both were written.
    void SaveControl(IniFile& file, QObject* control, const std::string& section) override {
        log << "save " + control->objectName();
        file.writeString(section, control->objectName().toStdString() + "_Extra", "x");
    }
    // Reads the store's own key inside the hook. "?" would show the base value was missing.
    void LoadControl(IniFile& file, QObject* control, const std::string& section) override {
        log << "load " + control->objectName() + " " +
                   QString::fromStdString(file.readString(section, control->objectName().toStdString(), "?"));
    }
};

TEST_F(ParameterStoreTest, EventsAndHooksInOrder) {
    // A bare QDialog gives the section name QDialog.
    QDialog form;
    auto* edit = new QLineEdit("Wert", &form);
    edit->setObjectName("ed_A");
    auto* check = new QCheckBox(&form);
    check->setObjectName("cx_B");
    auto* store = new ExtendedStore(&form);
    store->SetDateiName(QString::fromStdString(settings));
    QStringList events;
    for (auto [signal, name] :
         {std::pair{&TzimParameter::OnBeforeSpeichern, "beforeSave"},
          std::pair{&TzimParameter::OnSpeichern, "save"},
          std::pair{&TzimParameter::OnAfterSpeichern, "afterSave"},
          std::pair{&TzimParameter::OnBeforeLaden, "beforeLoad"}, std::pair{&TzimParameter::OnLaden, "load"},
          std::pair{&TzimParameter::OnAfterLaden, "afterLoad"}}) {
        // Each signal records its name, plus "open" while CurrentFile is set. The file is open
        // only during OnSpeichern and OnLaden. name is copied into a QString so the lambda does
        // not keep a pointer into the loop's temporary pair.
        QObject::connect(store, signal, [&events, store, name = QString(name)] {
            events << name + (store->CurrentFile() ? " open" : "");
        });
    }
    store->Speichern();
    store->Laden();
    EXPECT_EQ(events,
              (QStringList{"beforeSave", "save open", "afterSave", "beforeLoad", "load open", "afterLoad"}));
    // The hooks run per control in child order. The unchecked cx_B was stored as 0.
    EXPECT_EQ(store->log, (QStringList{"save ed_A", "save cx_B", "load ed_A Wert", "load cx_B 0"}));
    EXPECT_EQ(IniFile(settings).readString("QDialog", "ed_A_Extra", ""), "x");
}

// Section is the owner's class name without the zim namespace. A plain QObject owner gives
// Standard, and a store with no owner does not create the file at all.
TEST_F(ParameterStoreTest, SectionAndOwner) {
    Tam_Import_ICS form;
    EXPECT_EQ(form.par->Section(), "Tam_Import_ICS");  // namespace left out
    QObject plain;
    TzimParameter withoutForm(&plain);
    EXPECT_EQ(withoutForm.Section(), "Standard");

    TzimParameter orphan;
    orphan.SetDateiName(QString::fromStdString(settings));
    orphan.Speichern();
    EXPECT_FALSE(fileExists(settings));
}

}  // namespace
}  // namespace zim

#include "test_parameter_store.moc"
