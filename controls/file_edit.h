#pragma once
// File name and folder fields: a line edit with a browse button that opens QFileDialog.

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
    void SetText(const QString& text) { edit_->setText(text); }
    QLineEdit* LineEdit() const { return edit_; }
    QToolButton* BrowseButton() const { return browse_; }
    // Replaces the file dialog (tests give the answer this way).
    void SetChooser(Chooser chooser) { chooser_ = std::move(chooser); }
    // Runs the dialog; a chosen path replaces the text and raises OnChange.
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

// Removes one pair of enclosing double quotes.
QString StripQuotes(const QString& text);
// "ICS-Dateien|*.ics" -> "ICS-Dateien (*.ics)" as QFileDialog wants it.
QString QtFileFilter(const QString& filter);

}  // namespace zim
