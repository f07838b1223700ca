#include "aircraft/window/TdlgAcftLog.h"
#include "aircraft/AircraftOps.h"

#include "core/datamodule/TdmOps.h"
#include "core/datamodule_ui/RecordControls.h"
#include "core/dataui/FieldLink.h"
#include "core/helpers/Messages.h"
#include "core/login/Permissions.h"
#include "core/login/UserSession.h"
#include "core/options/OptionsRecord.h"
#include "core/options/RecordText.h"
#include "dbmanage/engine/Table.h"
#include "ui_TdlgAcftLog.h"

#include <QCloseEvent>

using namespace Qt::Literals::StringLiterals;
namespace Permission = twq::core::login::Permission;

namespace twq::aircraft::window {

namespace {

const QString kLog = u"tblAcftLog"_s;

}  // namespace

TdlgAcftLog::TdlgAcftLog(core::TdmOps &dm, core::options::OptionsRecord &options, AircraftOps &ops,
                         core::login::UserSession &session, QWidget *parent)
    : QDialog(parent),
      m_ui(std::make_unique<Ui::TdlgAcftLog>()),
      m_dm(dm),
      m_options(options),
      m_ops(ops),
      m_session(session)
{
    m_ui->setupUi(this);
    dbmanage::Dataset &log = m_dm.component(kLog);
    const QList<core::dataui::FieldLink *> links = findChildren<core::dataui::FieldLink *>();
    for (core::dataui::FieldLink *link : links) {
        const QString field = link->widget()->property("dataField").toString();
        if (!field.isEmpty())
            link->bind(&log, field);
        connect(link, &core::dataui::FieldLink::writeRefused, this,
                [](const QString &message) { core::helpers::error(message); });
    }
    core::datamodule_ui::RecordControls::attachToAll(this, m_dm);
    const QString tail = m_dm.component(u"tblAircraft"_s)[u"Acft_ID"_s].asString().trimmed();
    setWindowTitle(u"Aircraft Log Entry: "_s + tail);
    connect(m_ui->btnFirst, &QPushButton::clicked, this, [this] { pressButton(0); });
    connect(m_ui->btnSecond, &QPushButton::clicked, this, [this] { pressButton(1); });
    connect(m_ui->btnThird, &QPushButton::clicked, this, [this] { pressButton(2); });
    connect(m_ui->btnAddComment, &QPushButton::clicked, this, [this] {
        core::helpers::reportErrors([this] {
            AddComment(m_ui->comment->text());
            m_ui->comment->clear();
        });
    });
    // Only while the dialog is open: its own connections go with it.
    connect(&log, &dbmanage::Dataset::stateChanged, this, &TdlgAcftLog::followState);
    connect(&log, &dbmanage::Dataset::scrolled, this, &TdlgAcftLog::followState);
    connect(&log, &dbmanage::Dataset::recordsChanged, this, &TdlgAcftLog::followState);
    followState();
}

TdlgAcftLog::~TdlgAcftLog() = default;

QColor TdlgAcftLog::shopColour()
{
    return QColor(255, 248, 220);  // cornsilk: hand-made entries stand apart from flight entries
}

void TdlgAcftLog::followState()
{
    const dbmanage::Dataset &log = m_dm.component(kLog);
    const bool editing = log.isEditing();
    const bool hasEntry = m_ops.HasLogEntry() || log.state() == dbmanage::DatasetState::Insert;
    const bool shop = hasEntry && log[u"Shop"_s].asBoolean();
    m_ui->btnFirst->setText(editing ? tr("Save") : tr("Edit"));
    m_ui->btnSecond->setText(editing ? tr("Save && Close") : tr("New"));
    m_ui->btnThird->setText(editing ? tr("Cancel") : tr("Close"));
    // Entries of flights are edited through their flight log, never here.
    m_ui->btnFirst->setEnabled(editing || shop);
    m_ui->btnAddComment->setEnabled(editing);
    m_ui->comment->setEnabled(editing);
    const QList<core::dataui::FieldLink *> links = findChildren<core::dataui::FieldLink *>();
    for (core::dataui::FieldLink *link : links)
        link->setReadOnly(!editing && !shop);
    // The shop colour while a shop entry is browsed; else the links' own shades.
    const QString sheet = !editing && shop
                              ? u"QLineEdit, QPlainTextEdit { background-color: %1; }"_s.arg(shopColour().name())
                              : QString();
    if (styleSheet() != sheet)
        setStyleSheet(sheet);
}

QString TdlgAcftLog::buttonText(int button) const
{
    const QPushButton *const b[] = {m_ui->btnFirst, m_ui->btnSecond, m_ui->btnThird};
    return button >= 0 && button < 3 ? b[button]->text() : QString();
}

bool TdlgAcftLog::buttonEnabled(int button) const
{
    const QPushButton *const b[] = {m_ui->btnFirst, m_ui->btnSecond, m_ui->btnThird};
    return button >= 0 && button < 3 && b[button]->isEnabled();
}

void TdlgAcftLog::pressButton(int button)
{
    core::helpers::reportErrors([&] {
        switch (button) {
        case 0: editOrSave(); break;
        case 1: newOrSaveAndClose(); break;
        case 2: cancelOrClose(); break;
        default: break;
        }
    });
}

bool TdlgAcftLog::save()
{
    core::dataui::FieldLink::commitAll(this);
    dbmanage::Dataset &log = m_dm.component(kLog);
    if (!log.isEditing())
        return true;
    return core::helpers::reportErrors([&] { log.post(); });
}

void TdlgAcftLog::editOrSave()
{
    dbmanage::Dataset &log = m_dm.component(kLog);
    if (log.isEditing()) {
        save();
        return;
    }
    if (!m_ops.LogEntryIsShop() || !m_session.HasPermission(Permission::ALMod, core::Tell::User))
        return;
    m_dm.TryEdit(&log, 2, core::Tell::User);
}

void TdlgAcftLog::newOrSaveAndClose()
{
    dbmanage::Dataset &log = m_dm.component(kLog);
    if (log.isEditing()) {
        if (save())
            accept();
        return;
    }
    if (!m_session.HasPermission(Permission::ALIns, core::Tell::User))
        return;
    m_ops.NewShopEntry();
}

void TdlgAcftLog::cancelOrClose()
{
    dbmanage::Dataset &log = m_dm.component(kLog);
    if (!log.isEditing()) {
        accept();
        return;
    }
    if (core::helpers::cancelChanges())
        log.cancel();
}

void TdlgAcftLog::AddComment(const QString &comment)
{
    dbmanage::Dataset &log = m_dm.component(kLog);
    if (!log.isEditing() || comment.trimmed().isEmpty())
        return;
    core::dataui::FieldLink::commitAll(this);
    const QString line = core::options::commentStamp(m_options.formats(), m_dm.userName, m_dm.localNow()) + u" -- "_s
                         + comment.trimmed();
    const QString remarks = log[u"Remarks"_s].asString();
    log[u"Remarks"_s].setValue(remarks.isEmpty() ? line : line + u'\n' + remarks);
}

void TdlgAcftLog::closeEvent(QCloseEvent *event)
{
    // A change is never lost by closing: it is saved, or the dialog stays open to say why not.
    if (!save()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TdlgAcftLog::reject()
{
    if (save())
        QDialog::reject();
}

}  // namespace twq::aircraft::window
