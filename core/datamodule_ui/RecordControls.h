#pragma once

#include <QChar>

class QKeyEvent;
class QWidget;

namespace twq::core {
class TdmOps;
}

namespace twq::core::dataui {
class FieldLink;
}

namespace twq::core::datamodule_ui {

// Connects field-bound controls to two record conventions of the data module, so that a window
// wires a whole form with one call:
//
// - Read-only unlocking: a control shown read-only becomes writable (window colour) on a
//   double-click while its record is in edit or insert, and read-only again (button face) when
//   the focus leaves it.
// - Plus and minus keys: "+" steps the bound field by +1, "-" by -1 (TdmOps::StepFieldByKey
//   decides what a step is and whether the record goes into edit); other keys type as usual.
//
// The decisions stay in TdmOps and FieldLink; these functions only connect the hooks.
class RecordControls
{
public:
    RecordControls() = delete;

    // Handlers, callable on their own (a window with its own event handling).
    static void ROFieldDblClick(core::dataui::FieldLink *link);
    static void ROFieldExit(core::dataui::FieldLink *link);
    // True when the key was taken (a "+" or "-" without Ctrl); the caller then drops the event.
    static bool CalcKeyPress(core::dataui::FieldLink *link, core::TdmOps &dm, const QKeyEvent &event);

    // Wires one control. The connections end with the control; the data module must outlive it.
    static void attachReadOnlyUnlocking(core::dataui::FieldLink *link);
    static void attachStepKeys(core::dataui::FieldLink *link, core::TdmOps &dm);

    // Wires every field-bound control below `form`: unlocking for the controls read-only at this
    // moment (the form's designed read-only fields), the step keys for number, date and time
    // edits. Call once, after the form has set its controls' read-only flags.
    static void attachToAll(QWidget *form, core::TdmOps &dm);

    // The step key an event carries: '+' or '-', else a null character.
    static QChar stepKeyOf(const QKeyEvent &event);
};

}  // namespace twq::core::datamodule_ui
