#pragma once

#include <QComboBox>

namespace twq::core::dataui {

// A drop-down list that can be read-only without being disabled: read-only controls must still
// take double-clicks and the focus, which a disabled one does not.
class LockableComboBox : public QComboBox
{
    Q_OBJECT
    Q_DISABLE_COPY(LockableComboBox)

public:
    explicit LockableComboBox(QWidget *parent = nullptr) : QComboBox(parent) {}

    bool isLocked() const { return m_locked; }
    void setLocked(bool on) { m_locked = on; }
    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    bool m_locked = false;
};

}  // namespace twq::core::dataui
