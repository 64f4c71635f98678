#pragma once
// The form-settings store: placed on a form, it writes the values of the form's selected
// controls into an INI section named after the form's class and reads them back.

#include <QObject>
#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "platform/ini_file.h"

class QWidget;

namespace zim {

// The tag of a control: the dynamic property "Tag" (0 when not set).
void SetTag(QWidget* control, int tag);
int Tag(const QObject* control);

class TzimParameter : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString DateiName READ DateiName WRITE SetDateiName)
    Q_PROPERTY(bool AutoSpeichern READ AutoSpeichern WRITE SetAutoSpeichern)
    Q_PROPERTY(int TagExclusive READ TagExclusive WRITE SetTagExclusive)
    Q_PROPERTY(int TagInclusive READ TagInclusive WRITE SetTagInclusive)
    Q_PROPERTY(bool FormPosSizeSave READ FormPosSizeSave WRITE SetFormPosSizeSave)
public:
    // The end marker of the lines of a memo or list box: reading it means "no more lines",
    // so a stored line that is exactly "@#@" ends the list there.
    static constexpr const char* kEndMarker = "@#@";

    // owner: the form (or frame) whose controls are stored.
    explicit TzimParameter(QObject* owner = nullptr);

    // Empty (after trimming): the program-settings file.
    QString DateiName() const { return dateiName_; }
    void SetDateiName(const QString& name) { dateiName_ = name; }
    // Kept for the forms that set them; neither changes what Laden and Speichern do.
    bool AutoSpeichern() const { return autoSpeichern_; }
    void SetAutoSpeichern(bool on) { autoSpeichern_ = on; }
    bool FormPosSizeSave() const { return formPosSizeSave_; }
    void SetFormPosSizeSave(bool on) { formPosSizeSave_ = on; }
    int TagExclusive() const { return tagExclusive_; }
    void SetTagExclusive(int tag) { tagExclusive_ = tag; }
    int TagInclusive() const { return tagInclusive_; }
    void SetTagInclusive(int tag) { tagInclusive_ = tag; }

    // Selection rule: everything when both tag values are 0, else a tag equal to a non-zero
    // TagInclusive or different from a non-zero TagExclusive.
    bool Selected(int tag) const;
    // The section: the owner's class name without namespace; "Standard" without a widget owner.
    std::string Section() const;
    // The controls that Laden and Speichern visit, in the owner's child order.
    std::vector<QObject*> Controls() const;

    // Erases the section and writes every selected control, then saves the file.
    void Speichern();
    // Reads every selected control; nothing happens when DateiName names no existing file.
    void Laden();

    // The file being read or written while OnLaden or OnSpeichern run; nullptr otherwise.
    IniFile* CurrentFile() const { return current_; }

signals:
    void OnBeforeLaden();
    void OnLaden();
    void OnAfterLaden();
    void OnBeforeSpeichern();
    void OnSpeichern();
    void OnAfterSpeichern();

protected:
    // Called for every selected control after its own value; descendants store more.
    virtual void SaveControl(IniFile& file, QObject* control, const std::string& section);
    virtual void LoadControl(IniFile& file, QObject* control, const std::string& section);

private:
    // The file named by DateiName (held in `own`), or the program-settings file without one.
    IniFile& OpenFile(std::unique_ptr<IniFile>& own) const;
    void saveValue(IniFile& file, QObject* control, const std::string& section);
    void loadValue(IniFile& file, QObject* control, const std::string& section);

    QString dateiName_;
    bool autoSpeichern_ = false;
    bool formPosSizeSave_ = false;
    int tagExclusive_ = 0;
    int tagInclusive_ = 0;
    IniFile* current_ = nullptr;
};

}  // namespace zim
