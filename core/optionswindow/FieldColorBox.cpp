/*
 * Converts colours to and from the integer layout the options fields use, and implements a button
 * editor on top of it. showField paints a swatch of the stored colour. A click opens the colour
 * dialog, and a valid choice goes through chooseColor, which writes the stored integer through
 * link().
 */
#include "core/optionswindow/FieldColorBox.h"

#include "dbmanage/engine/Field.h"

#include <QColorDialog>
#include <QPainter>
#include <QPixmap>

namespace twq::core::optionswindow {

QColor colorOfStored(qint64 stored)
{
    // The high byte marks Windows system colours, which have no meaning here; black then,
    // like a new record.
    if (stored < 0 || stored > 0xFFFFFF)
        return QColor(Qt::black);
    // Red is the low byte. For example, 0x0000FF gives QColor(255, 0, 0).
    return QColor(int(stored & 0xFF), int((stored >> 8) & 0xFF), int((stored >> 16) & 0xFF));
}

int storedOfColor(const QColor &color)
{
    const QColor rgb = color.toRgb();
    // The reverse: pure blue (0, 0, 255) is stored as 0xFF0000, which is 16711680.
    return rgb.red() | (rgb.green() << 8) | (rgb.blue() << 16);
}

FieldColorBox::FieldColorBox(QWidget *parent) : QPushButton(parent), core::dataui::FieldEditor(this)
{
    // clicked comes from the user only, never from showing the field.
    connect(this, &QAbstractButton::clicked, this, &FieldColorBox::pick);
    // An invalid colour leaves the swatch blank until a field is shown.
    showColor(QColor());
}

bool FieldColorBox::chooseColor(const QColor &color)
{
    if (!color.isValid())
        return false;
    return link()->writeValue(storedOfColor(color));
}

void FieldColorBox::pick()
{
    // The dialog starts at the current colour, or at black when none is shown. Cancelling returns
    // an invalid colour, so nothing is written.
    const QColor chosen = QColorDialog::getColor(m_color.isValid() ? m_color : QColor(Qt::black), this);
    if (chosen.isValid())
        chooseColor(chosen);
}

void FieldColorBox::showField(const dbmanage::Field *field)
{
    // With no field, an invalid colour gives a transparent, unframed swatch.
    showColor(field ? colorOfStored(field->asInteger()) : QColor());
}

void FieldColorBox::setEditorReadOnly(bool readOnly)
{
    setEnabled(!readOnly);
}

void FieldColorBox::showColor(const QColor &color)
{
    m_color = color;
    QPixmap swatch(32, 14);
    swatch.fill(Qt::transparent);
    if (color.isValid()) {
        QPainter painter(&swatch);
        painter.fillRect(swatch.rect(), color);
        painter.setPen(palette().color(QPalette::WindowText));
        // The rectangle is shrunk by one pixel so the right and bottom edges of the frame fall
        // inside the pixmap.
        painter.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    }
    setIcon(QIcon(swatch));
    setIconSize(swatch.size());
}

}  // namespace twq::core::optionswindow
