#pragma once
// A group box whose title is a check box that enables or disables the group's contents.
// Qt's own checkable group box draws the title check box natively; this class adds the
// rule that disabling the group clears the check box, so a group that is enabled again
// keeps its contents disabled until the user ticks the box.

#include <QGroupBox>

namespace zim {

class Tzim_Groupbox : public QGroupBox {
    Q_OBJECT
    Q_PROPERTY(bool AllEnabled READ AllEnabled WRITE SetAllEnabled)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
public:
    explicit Tzim_Groupbox(QWidget* parent = nullptr);
    explicit Tzim_Groupbox(const QString& caption, QWidget* parent = nullptr);

    bool AllEnabled() const { return allEnabled_; }
    // Ticks or clears the title check box and enables or disables the contents.
    void SetAllEnabled(bool on);
    QString Caption() const { return title(); }
    void SetCaption(const QString& caption) { setTitle(caption); }

signals:
    // The user clicked the title check box; AllEnabled already holds its new state.
    void OnAfterClick();

protected:
    void changeEvent(QEvent* event) override;

private:
    bool allEnabled_ = true;
};

}  // namespace zim
