#pragma once
// The bottom bar of speed buttons under the editor's dialogs, and its Save/Cancel variant.

#include <QFrame>
#include <QString>
#include <QToolButton>

#include <functional>
#include <vector>

namespace zim {

class TzimMultiButtonPanel : public QFrame {
    Q_OBJECT
    Q_PROPERTY(bool Flat READ Flat WRITE SetFlat)
public:
    enum class Alignment { Left, Right, Center };

    static constexpr int kHeight = 28;
    static constexpr int kButtonWidth = 80;
    static constexpr int kButtonHeight = 22;
    static constexpr int kButtonTop = 3;

    explicit TzimMultiButtonPanel(QWidget* parent = nullptr);

    bool Flat() const { return flat_; }
    void SetFlat(bool flat);
    Alignment ButtonAlignment() const { return alignment_; }
    void SetButtonAlignment(Alignment alignment);

    // Adds a speed button 80 pixels wide with the hint shown as tool tip. A group index
    // above 0 makes it a sticky button of that group: at most one button of a group is down,
    // and with allowAllUp the down one can be released again. glyph names an image
    // resource (":/..."); empty means no picture.
    QToolButton* AddButton(const QString& caption, const QString& hint, std::function<void()> onClick,
                           bool allowAllUp = false, int groupIndex = 0, const QString& glyph = QString());

    const std::vector<QToolButton*>& Buttons() const { return buttons_; }

    // Places the visible buttons by ButtonAlignment; runs on every resize and show.
    void ArrangeButtons();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buttonToggled(QToolButton* button, bool down);

    struct GroupInfo {
        QToolButton* button;
        int groupIndex;
        bool allowAllUp;
    };
    std::vector<QToolButton*> buttons_;
    std::vector<GroupInfo> groups_;
    Alignment alignment_ = Alignment::Left;
    bool flat_ = false;
};

// The Save/Cancel bar: "Speichern" and "Abbruch".
class TzimSpeicherButtonPanel : public TzimMultiButtonPanel {
    Q_OBJECT
    Q_PROPERTY(bool bbSpeichernEnabled READ bbSpeichernEnabled WRITE SetbbSpeichernEnabled)
    Q_PROPERTY(bool bbAbbruchEnabled READ bbAbbruchEnabled WRITE SetbbAbbruchEnabled)
    Q_PROPERTY(QString bbSpeichernCaption READ bbSpeichernCaption WRITE SetbbSpeichernCaption)
public:
    explicit TzimSpeicherButtonPanel(QWidget* parent = nullptr);

    bool bbSpeichernEnabled() const { return speichern_->isEnabled(); }
    void SetbbSpeichernEnabled(bool on) { speichern_->setEnabled(on); }
    bool bbAbbruchEnabled() const { return abbruch_->isEnabled(); }
    void SetbbAbbruchEnabled(bool on) { abbruch_->setEnabled(on); }
    QString bbSpeichernCaption() const { return speichern_->text(); }
    void SetbbSpeichernCaption(const QString& caption) { speichern_->setText(caption); }

    QToolButton* SpeichernButton() const { return speichern_; }
    QToolButton* AbbruchButton() const { return abbruch_; }

signals:
    void OnSpeichernClick();
    void OnAbbruchClick();

private:
    QToolButton* speichern_;
    QToolButton* abbruch_;
};

}  // namespace zim
