#include "core/dataui/LockableComboBox.h"

#include <QWheelEvent>

namespace twq::core::dataui {

void LockableComboBox::showPopup()
{
    if (!m_locked)
        QComboBox::showPopup();
}

void LockableComboBox::keyPressEvent(QKeyEvent *event)
{
    // Arrows, letters and F4 would all change or open the list.
    if (m_locked)
        QWidget::keyPressEvent(event);
    else
        QComboBox::keyPressEvent(event);
}

void LockableComboBox::wheelEvent(QWheelEvent *event)
{
    if (m_locked)
        event->ignore();
    else
        QComboBox::wheelEvent(event);
}

}  // namespace twq::core::dataui
