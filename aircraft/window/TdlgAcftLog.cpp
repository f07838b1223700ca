/*
 * Runs a record dialog over the current aircraft log record, with RecordDialog given the log
 * dataset and the three buttons. RecordDialog asks this class what may happen: rowEditable allows
 * editing while the record is already in edit, or when a log entry exists whose Shop field is
 * true. mayEdit and mayInsert check the session's ALMod and ALIns permissions, and insertRecord
 * asks AircraftOps for a new shop entry. updateState enables the comment box only in edit and
 * tints the entry fields with shopColour while a shop entry is browsed. AddComment puts a stamped
 * line at the top of Remarks.
 */
#include "aircraft/window/TdlgAcftLog.h"
#include "aircraft/AircraftOps.h"
#include "core/catalogue/Components.h"
#include "dbmanage/structure/Schema.h"

#include "core/datamodule/TdmOps.h"
#include "core/dataui/FieldLink.h"
#include "core/helpers/Messages.h"
#include "core/login/Permissions.h"
#include "core/login/UserSession.h"
#include "core/options/OptionsRecord.h"
#include "core/options/RecordText.h"
#include "dbmanage/engine/Table.h"
#include "ui_TdlgAcftLog.h"

#include <QPushButton>

using namespace Qt::Literals::StringLiterals;
namespace Permission = twq::core::login::Permission;
namespace field = twq::schema::field;
namespace component = twq::core::component;

namespace twq::aircraft::window {

TdlgAcftLog::TdlgAcftLog(core::TdmOps &dm, core::options::OptionsRecord &options, AircraftOps &ops,
                         core::login::UserSession &session, QWidget *parent)
    : RecordDialog(dm, dm.component(component::tblAcftLog), parent),
      m_ui(std::make_unique<Ui::TdlgAcftLog>()),
      m_options(options),
      m_ops(ops),
      m_session(session)
{
    m_ui->setupUi(this);
    // The title carries the current aircraft's trimmed Acft_ID, so " N123 " gives "Aircraft Log
    // Entry: N123".
    const QString tail = dm.component(component::tblAircraft)[field::Acft_ID].asString().trimmed();
    setWindowTitle(u"Aircraft Log Entry: "_s + tail);
    // The box is cleared after AddComment returns, even when AddComment did nothing because the
    // text was blank or the record was not in edit.
    connect(m_ui->btnAddComment, &QPushButton::clicked, this, [this] {
        core::helpers::reportErrors([this] {
            AddComment(m_ui->comment->text());
            m_ui->comment->clear();
        });
    });
    setLockControlsOnForeignRows(true);
    setUpForm(m_ui->btnFirst, m_ui->btnSecond, m_ui->btnThird, ButtonTexts::Plain);
}

TdlgAcftLog::~TdlgAcftLog() = default;

QColor TdlgAcftLog::shopColour()
{
    return QColor(255, 248, 220);  // cornsilk: hand-made entries stand apart from flight entries
}

bool TdlgAcftLog::rowEditable() const
{
    // Entries of flights are edited through their flight log, never here.
    const dbmanage::Dataset &log = dataset();
    // A record already in edit stays editable, whatever its Shop field holds.
    if (log.isEditing())
        return true;
    return m_ops.HasLogEntry() && log[field::Shop].asBoolean();
}

bool TdlgAcftLog::mayEdit()
{
    // The shop test comes first, so for a flight entry the permission check never runs and the
    // user is not told about it.
    return m_ops.LogEntryIsShop() && m_session.HasPermission(Permission::ALMod, core::Tell::User);
}

bool TdlgAcftLog::mayInsert()
{
    return m_session.HasPermission(Permission::ALIns, core::Tell::User);
}

bool TdlgAcftLog::insertRecord()
{
    return m_ops.NewShopEntry();
}

void TdlgAcftLog::updateState()
{
    const bool editing = dataset().isEditing();
    m_ui->btnAddComment->setEnabled(editing);
    m_ui->comment->setEnabled(editing);
    // The shop colour while a shop entry is browsed; else the links' own shades.
    const QString sheet = !editing && rowEditable()
                              ? u"QLineEdit, QPlainTextEdit { background-color: %1; }"_s.arg(shopColour().name())
                              : QString();
    // A style sheet on the dialog reaches every child line and text edit, and an empty sheet
    // removes the tint. Setting it only on a change avoids restyling on each state update.
    if (styleSheet() != sheet)
        setStyleSheet(sheet);
}

void TdlgAcftLog::AddComment(const QString &comment)
{
    dbmanage::Dataset &log = dataset();
    // Nothing happens while browsing or when the comment is blank after trimming.
    if (!log.isEditing() || comment.trimmed().isEmpty())
        return;
    // Pending typing in the linked widgets is written into the record before Remarks is read.
    // Without this, the new value set below could race the widgets' own values.
    core::dataui::FieldLink::commitAll(this);
    const QString line = core::options::commentStamp(m_options.formats(), dm().userName, dm().localNow()) + u" -- "_s
                         + comment.trimmed();
    const QString remarks = log[field::Remarks].asString();
    // The newest line goes first. With Remarks "A", the result is "<stamp> -- text", a line break,
    // then "A".
    log[field::Remarks].setValue(remarks.isEmpty() ? line : line + u'\n' + remarks);
}

}  // namespace twq::aircraft::window
