#pragma once

#include "core/dataui/FieldLink.h"

#include <QColor>
#include <QPushButton>

namespace twq::core::optionswindow {

// Colours are kept in integer fields in the Windows layout the options have always used
// (0x00BBGGRR: red in the low byte), so records made by earlier versions read the same.
QColor colorOfStored(qint64 stored);
int storedOfColor(const QColor &color);

// A button that shows the colour of an integer field and picks a new one with the colour
// dialog. The choice is written to the field at once, as the other choices of a record window
// are; the box is disabled whenever its field cannot be written.
class FieldColorBox : public QPushButton, public core::dataui::FieldEditor
{
    Q_OBJECT
    Q_DISABLE_COPY(FieldColorBox)

public:
    explicit FieldColorBox(QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    // What a choice in the colour dialog does; returns whether the field was written.
    bool chooseColor(const QColor &color);

protected:
    void showField(const dbmanage::Field *field) override;
    void setEditorReadOnly(bool readOnly) override;
    // The swatch is the box's content; the shades of the text edits do not apply.
    void applyShade(const QColor &) override {}

private:
    void pick();
    void showColor(const QColor &color);

    QColor m_color;
};

}  // namespace twq::core::optionswindow
