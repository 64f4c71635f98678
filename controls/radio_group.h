#pragma once
// A captioned group of radio buttons chosen by index, as the forms use for choices such
// as "Zeitraum gilt".

#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>
#include <QStringList>

#include <vector>

namespace zim {

class TzimRadioGroup : public QGroupBox {
    Q_OBJECT
    Q_PROPERTY(int ItemIndex READ ItemIndex WRITE SetItemIndex NOTIFY OnClick)
    Q_PROPERTY(QStringList Items READ Items WRITE SetItems)
public:
    explicit TzimRadioGroup(QWidget* parent = nullptr);
    TzimRadioGroup(const QString& caption, const QStringList& items, QWidget* parent = nullptr);

    QStringList Items() const;
    // Replaces the choices; no choice is selected afterwards.
    void SetItems(const QStringList& items);
    // -1 when no choice is selected.
    int ItemIndex() const;
    // Values outside the items are clamped to -1 .. count - 1.
    void SetItemIndex(int index);
    int Count() const { return static_cast<int>(buttons_.size()); }
    QRadioButton* Button(int index) const { return buttons_.at(index); }

signals:
    // The user picked a choice, or ItemIndex was written with a new value.
    void OnClick();

private:
    QButtonGroup group_;
    std::vector<QRadioButton*> buttons_;
};

}  // namespace zim
