/*
 * Edits the current logbook row in a record dialog: combo boxes get their item lists and stored
 * codes, controls are bound to the logbook table, and the base dialog's record controls and three
 * buttons drive edit, new, save and cancel. Which fields are locked depends on whether the rules'
 * logbook tag is the initial-totals one, and updateState relocks the field links on each state
 * change. Tail numbers and airport codes not on file lead into the quick add dialogs, and m_adding
 * keeps focus changes made while one of those dialogs is open from starting another.
 */
#include "pilots/window/TdlgPltLeg.h"

#include "core/catalogue/Components.h"
#include "core/datamodule/TdmOps.h"
#include "core/dataui/FieldLineEdit.h"
#include "core/dataui/FieldLink.h"
#include "core/helpers/Messages.h"
#include "core/login/UserSession.h"
#include "core/quickdialogs/TdlgAddAircraft.h"
#include "core/quickdialogs/TdlgAddAirport.h"
#include "dbmanage/structure/Schema.h"
#include "pilots/PilotRules.h"

#include "ui_TdlgPltLeg.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>

using namespace Qt::Literals::StringLiterals;
namespace field = twq::schema::field;
namespace component = twq::core::component;

namespace twq::pilots::window {

TdlgPltLeg::TdlgPltLeg(core::TdmOps &dm, PilotRules &rules, const core::login::UserSession &session, QWidget *parent)
    : RecordDialog(dm, *dm.table(component::tblPilotLog), parent),
      m_ui(std::make_unique<Ui::TdlgPltLeg>()),
      m_rules(rules),
      m_session(session),
      m_log(dm.table(component::tblPilotLog)),
      m_initial(rules.logbookTag() == LogbookTag::ltInitial)
{
    m_ui->setupUi(this);
    m_ui->Seat->setStoresItemData(true);
    // Seat shows its text and stores the code; only Other differs, stored as OTH.
    for (const auto &[text, code] : {std::pair{u"PIC"_s, u"PIC"_s}, {u"SIC"_s, u"SIC"_s}, {u"Other"_s, u"OTH"_s}})
        m_ui->Seat->addItem(text, code);
    m_ui->Type_Of_Time->setStoresItemData(true);
    // The pairs here list code first and text second, the reverse of the Seat list above; addItem
    // still receives the text first and the code as item data.
    for (const auto &[code, text] : {std::pair{u"121"_s, u"Part-121"_s},
                                     {u"135"_s, u"Part-135"_s},
                                     {u"91C"_s, u"Part-91 Comm."_s},
                                     {u"91N"_s, u"Part-91 Private"_s},
                                     {u"OCT"_s, u"Other Commercial"_s},
                                     {u"NCT"_s, u"Other Private"_s}})
        m_ui->Type_Of_Time->addItem(text, code);
    // Approach types have no separate codes; the leading empty item lets the field be left blank.
    m_ui->Apch_Type->addItems({QString(), u"ILS"_s, u"VOR"_s, u"GPS"_s, u"NDB"_s, u"LOC"_s, u"LOC-BC"_s, u"ASR"_s});
    m_ui->Acft_No->setLookup(dm.table(component::tblPLAcft), u"Acft_No"_s, {u"Acft_ID"_s, u"Acft_Type"_s});
    // A tail number not in the list can be typed; leaving the box offers to add that aircraft.
    m_ui->Acft_No->setEditable(true);
    m_ui->Acft_No->setInsertPolicy(QComboBox::NoInsert);
    // Errors raised by chooseAircraft go through reportErrors instead of escaping the slot.
    connect(m_ui->Acft_No->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { core::helpers::reportErrors([this] { chooseAircraft(); }); });

    // Controls are bound to the logbook before the lock settings below are applied to their links.
    bindControls(*m_log);
    // GCDist is never typed: updateState skips this link, so it stays read-only in every state.
    m_ui->GCDist->link()->setReadOnly(true);
    if (m_initial) {
        // Carried-forward totals: no airports or times, block and flight time typed.
        for (QWidget *w :
             std::initializer_list<QWidget *>{m_ui->From, m_ui->To, m_ui->Time_Out, m_ui->Time_Off, m_ui->Time_On,
                                              m_ui->Time_In, m_ui->Zone, m_ui->Flight_No, m_ui->Delay, m_ui->Apch_Type})
            w->setEnabled(false);
    } else {
        // Computed from the times; a double-click unlocks them for a correction.
        m_ui->Block_Time->link()->setReadOnly(true);
        m_ui->Flit_Time->link()->setReadOnly(true);
    }
    attachRecordControls();
    // Installed after the links' own filters, so these keys are seen before the plus/minus steps.
    for (QWidget *hours : std::initializer_list<QWidget *>{m_ui->Day_Hrs, m_ui->Nit_Hrs, m_ui->IFR_Hrs})
        hours->installEventFilter(this);
    // From and To each check their own field name when their link reports the user left it.
    for (const auto &[edit, name] : {std::pair{m_ui->From, u"From"_s}, {m_ui->To, u"To"_s}})
        connect(edit->link(), &core::dataui::FieldLink::left, this,
                [this, name] { core::helpers::reportErrors([this, name] { checkAirport(name); }); });

    // The modify check tells the user why it refuses, unlike the quiet checks in updateState.
    setModifyCheck([this] { return mayModifyPilot(core::Tell::User); });
    setButtons(m_ui->firstButton, m_ui->secondButton, m_ui->thirdButton, ButtonTexts::Plain);
}

TdlgPltLeg::~TdlgPltLeg()
{
    // The tail number box loses the focus while the widgets are torn down, after the form is gone.
    m_ui->Acft_No->lineEdit()->disconnect(this);
}

// A typed entry is a current logbook row whose FltLog_No is blank after trimming; an inactive or
// empty log gives false.
bool TdlgPltLeg::typedEntry() const
{
    return m_log->isActive() && !m_log->isEmpty() && (*m_log)[field::FltLog_No].asString().trimmed().isEmpty();
}

bool TdlgPltLeg::mayModifyPilot(core::Tell tell) const
{
    const dbmanage::Table *pilots = dm().table(component::tblPilots);
    // An empty pilots table refuses at once without asking the session; otherwise the session
    // judges the pilots table's current Pilot_ID.
    return !m_rules.PilotsIsEmpty() && m_session.MayModifyPilot((*pilots)[field::Pilot_ID].asString().trimmed(), tell);
}

bool TdlgPltLeg::editAvailable() const
{
    // False while the record is in edit; updateState then enables the first button through its
    // editing flag instead.
    return !m_log->isEditing() && typedEntry() && mayModifyPilot(core::Tell::Quiet);
}

bool TdlgPltLeg::rowEditable() const
{
    // In edit every row counts as editable, so a freshly inserted row can be typed whatever its
    // FltLog_No.
    return m_log->isEditing() || typedEntry();
}

bool TdlgPltLeg::insertRecord()
{
    return m_rules.InsertLogbookEntry();
}

QString TdlgPltLeg::caption() const
{
    const QString name = (*dm().table(component::tblPilots))[field::Name].asString().trimmed();
    return (m_initial ? u"Initialization Record: "_s : u"Logbook Record: "_s) + name;
}

void TdlgPltLeg::updateState()
{
    const bool editing = m_log->isEditing();
    // Edit and New need the right to modify this pilot; asked quietly here, said when pressed.
    m_ui->firstButton->setEnabled(editing || editAvailable());
    m_ui->secondButton->setEnabled(editing || mayModifyPilot(core::Tell::Quiet));
    // An entry a flight log wrote is shown in the read-only colour throughout.
    const bool flown = !editing && !typedEntry();
    const QList<core::dataui::FieldLink *> links = findChildren<core::dataui::FieldLink *>();
    for (core::dataui::FieldLink *link : links) {
        // GCDist keeps its constructor flag. On a non-initial entry, block and flight time are
        // locked while browsing and skipped while editing, so an unlock made by a double-click
        // during the edit survives this refresh. Every other link is read-only exactly when the
        // row came from a flight log.
        const bool alwaysLocked = link->widget() == m_ui->GCDist;
        const bool computed = !m_initial && (link->widget() == m_ui->Block_Time || link->widget() == m_ui->Flit_Time);
        if (!alwaysLocked && !(computed && editing))
            link->setReadOnly(flown || computed);
    }
    // The tail number's line edit is locked separately, whenever the record is not in edit.
    m_ui->Acft_No->lineEdit()->setReadOnly(!editing);
}

bool TdlgPltLeg::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses are handled; every other event goes to the base filter.
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    const Qt::KeyboardModifiers mods = key->modifiers();
    // Ctrl and the keypad modifier must both be present, so the main-keyboard plus and minus, and
    // keypad keys without Ctrl, pass on to the field's own stepping.
    if (!(mods & Qt::ControlModifier) || !(mods & Qt::KeypadModifier)
        || (key->key() != Qt::Key_Plus && key->key() != Qt::Key_Minus))
        return QDialog::eventFilter(watched, event);
    auto *edit = qobject_cast<core::dataui::FieldLineEdit *>(watched);
    // A watched widget that is not a field line edit, or has no field, still has the key consumed
    // below.
    dbmanage::Field *field = edit ? edit->link()->field() : nullptr;
    if (field) {
        // The block time is read from the current row and passed with the link's writability,
        // leaving CalcClick to decide whether to fill or clear.
        const double block = (*m_log)[field::Block_Time].asFloat();
        core::helpers::reportErrors([&] {
            dm().CalcClick(
                *field, edit->link()->isWritable(),
                key->key() == Qt::Key_Plus ? core::TdmOps::CalcButton::Value : core::TdmOps::CalcButton::Clear, block);
        });
    }
    // Every key reaching here is consumed, so the link's own plus/minus step never sees it.
    return true;
}

void TdlgPltLeg::checkAirport(const QString &fieldName)
{
    // Skipped while a quick add dialog is already open, and outside edit, where a code found could
    // not be written back.
    if (m_adding || !m_log->isEditing())
        return;
    // Codes are trimmed, upper-cased and matched case-insensitively on the whole ID, so "abc "
    // finds ID ABC.
    const QString id = (*m_log)[fieldName].asString().trimmed().toUpper();
    dbmanage::Table *airports = dm().table(component::tblAirports);
    // Nothing is offered for an empty code or an unavailable airport table, nor for a code already
    // on file.
    if (id.isEmpty() || !airports || !airports->isActive()
        || airports->findRow({u"ID"_s}, {id}, {.caseInsensitive = true, .partialKey = false}) >= 0)
        return;
    // m_adding is true only while the add dialog runs; the rollback resets it even if add throws.
    const QScopedValueRollback adding(m_adding, true);
    const std::optional<QString> added = core::quickdialogs::TdlgAddAirport::add(dm(), id, this);
    // The log can leave edit while the dialog is open, so edit is checked again before the
    // returned ID is written.
    if (added && m_log->isEditing())
        (*m_log)[fieldName].setValue(*added);
}

void TdlgPltLeg::chooseAircraft()
{
    if (m_adding || !m_log->isEditing())
        return;
    const QString typed = m_ui->Acft_No->currentText().trimmed().toUpper();
    dbmanage::Table *aircraft = dm().table(component::tblPLAcft);
    if (typed.isEmpty() || !aircraft || !aircraft->isActive())
        return;
    // A tail number on file is matched on Acft_ID and written through the link as that aircraft's
    // Acft_No.
    const int row = aircraft->findRow({u"Acft_ID"_s}, {typed}, {.caseInsensitive = true, .partialKey = false});
    if (row >= 0) {
        m_ui->Acft_No->link()->writeValue(aircraft->valueAt(row, aircraft->fieldByName(field::Acft_No)));
        return;
    }
    const QScopedValueRollback adding(m_adding, true);
    const std::optional<QString> added = core::quickdialogs::TdlgAddAircraft::add(dm(), typed, this);
    // A cancelled add reloads the box from the field, dropping the typed text.
    if (!added) {
        m_ui->Acft_No->link()->refresh();
        return;
    }
    // The logbook's aircraft list is a table of its own: it learns of the new aircraft here.
    aircraft->refresh();
    // Edit is checked again for the same reason as in checkAirport.
    if (m_log->isEditing())
        (*m_log)[field::Acft_No].setValue(*added);
}

}  // namespace twq::pilots::window
