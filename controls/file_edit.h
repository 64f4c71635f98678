#pragma once
// File name and folder fields: a line edit with a browse button that opens QFileDialog. Every
// field that takes a file or folder name refuses a name with a line break: the name ends up as
// a value of an INI file (the data file, the program settings), where a line break would end
// the value and make the rest lines of their own, a section or a key planted in the file.

#include <QLineEdit>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include <functional>

namespace zim {

class TzimPathEdit : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE SetText NOTIFY OnChange)
public:
    // Returns the chosen path, or an empty string when the user cancelled.
    using Chooser = std::function<QString(QWidget* parent, const QString& current)>;

    QString Text() const { return edit_->text(); }
    // A name with a line break is refused with the message; the text stays.
    void SetText(const QString& text);
    QLineEdit* LineEdit() const { return edit_; }
    QToolButton* BrowseButton() const { return browse_; }
    // Replaces the file dialog (tests give the answer this way).
    void SetChooser(Chooser chooser) { chooser_ = std::move(chooser); }
    // Runs the dialog; a chosen path replaces the text and raises OnChange. A chosen name with a
    // line break is refused with the message and changes nothing.
    void Browse();

signals:
    void OnChange();

protected:
    explicit TzimPathEdit(QWidget* parent);
    virtual QString RunDialog(const QString& current) = 0;

private:
    QLineEdit* edit_;
    QToolButton* browse_;
    Chooser chooser_;
};

class TzimFileEdit : public TzimPathEdit {
    Q_OBJECT
    Q_PROPERTY(QString Filter READ Filter WRITE SetFilter)
public:
    explicit TzimFileEdit(QWidget* parent = nullptr);
    // In the form "ICS-Dateien|*.ics" (description and pattern pairs separated by "|").
    QString Filter() const { return filter_; }
    void SetFilter(const QString& filter) { filter_ = filter; }

protected:
    QString RunDialog(const QString& current) override;

private:
    QString filter_;
};

class TzimFolderEdit : public TzimPathEdit {
    Q_OBJECT
public:
    explicit TzimFolderEdit(QWidget* parent = nullptr);

protected:
    QString RunDialog(const QString& current) override;
};

inline constexpr const char* kLineBreakInFileName =
    "Der Dateiname enthält einen Zeilenumbruch und kann nicht verwendet werden.";
// True when the name holds a line break (CR or LF) or a NUL, which no INI value can hold.
bool HasLineBreak(const QString& name);
// For a name with a line break: the error message, and false. True for every other name.
bool AcceptFileName(const QString& name);
// Makes a line edit that takes a file or folder name refuse typed or pasted text with a line
// break: the edit is undone and the message follows once the edit has ended.
void RefuseLineBreaks(QLineEdit* edit);

// Removes one pair of enclosing double quotes.
QString StripQuotes(const QString& text);
// "ICS-Dateien|*.ics" -> "ICS-Dateien (*.ics)" as QFileDialog wants it.
QString QtFileFilter(const QString& filter);

}  // namespace zim
