#pragma once
// A combo box whose items carry a key: the form reads and writes the key, the user sees the
// text. Typed characters search the items by their beginning instead of editing the text.

#include <QComboBox>
#include <QString>
#include <QStringList>

namespace zim {

struct TzimKeyString {
    QString key;
    QString text;
};

class TzimKeyComboBox : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(QString Key READ Key WRITE SetKey)
    Q_PROPERTY(QString ErsterEintrag READ ErsterEintrag WRITE SetErsterEintrag)
    Q_PROPERTY(bool Wraparound READ Wraparound WRITE SetWraparound)
    Q_PROPERTY(int DropDownCount READ DropDownCount WRITE SetDropDownCount)
public:
    explicit TzimKeyComboBox(QWidget* parent = nullptr);

    QString Key() const { return key_; }
    // Trimmed first; a key that is not in the list empties the key and shows ErsterEintrag.
    void SetKey(const QString& key);
    const QStringList& KeyList() const { return keys_; }

    QString ErsterEintrag() const { return ersterEintrag_; }
    void SetErsterEintrag(const QString& text);
    bool Wraparound() const { return wraparound_; }
    void SetWraparound(bool on) { wraparound_ = on; }
    int DropDownCount() const { return maxVisibleItems(); }
    void SetDropDownCount(int rows) { setMaxVisibleItems(rows); }

    // Ignored when the key is already listed.
    virtual void AddKey(const QString& key, const QString& text);
    void AddKeyKey(const QString& key) { AddKey(key, key); }
    void AddKeyString(const TzimKeyString& pair) { AddKey(pair.key, pair.text); }
    void AddKeyNZ(const QString& key) { AddKey(key, QStringLiteral("[nicht zugeordnet]")); }
    // Empties items and keys and shows ErsterEintrag; the current key stays, so items added
    // again with that key show it once more.
    void Clear();

    // The characters typed since the control was entered (for the search without wrap-around).
    QString TypedPrefix() const { return prefix_; }

signals:
    // The user picked an item, typed a character that found one, or edited the text.
    void OnChange();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // True when the key event was taken by the search.
    bool handleKey(QKeyEvent* event);
    void searchTyped(QChar typed);
    void showIndex(int index);
    void textPicked(const QString& text);

    QStringList keys_;
    QString key_;
    QString ersterEintrag_;
    QString prefix_;
    int lastFound_ = -1;
    bool wraparound_ = false;
};

// The state of the main window's state combo box for the multi-date dialog: the position of
// the code in FederalStates, 9 (NW) when the code is not there (the empty code included).
int StateIndexOfCode(const QString& code);

}  // namespace zim
