#pragma once
// A label that looks like a link and runs a function on a double click (the editor's contact
// labels).

#include <QLabel>

#include <functional>

namespace zim {

class TzimLinkLabel : public QLabel {
public:
    explicit TzimLinkLabel(QWidget* parent = nullptr);
    std::function<void()> OnDoubleClick;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

}  // namespace zim
