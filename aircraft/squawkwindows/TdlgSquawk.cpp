/*
 * Shows one squawk record, either an aircraft squawk from tblSquawk or a flight squawk from
 * tblFltSqk, through the RecordDialog base. The three public constructors all delegate to one
 * private constructor. The third takes a given squawk table and makes the dialog view-only: no
 * permission check, two buttons hidden, and row locking on. Permissions depend on the kind:
 * aircraft squawks need ASMod or ASIns, while flight squawks need FlMod for both. A flight squawk
 * marked Posted refuses editing. New aircraft squawks come from the rules; new flight squawks come
 * from the callback the caller passes in.
 */
#include "aircraft/squawkwindows/TdlgSquawk.h"

#include "aircraft/Squawks.h"
#include "core/catalogue/Components.h"
#include "core/datamodule/TdmOps.h"
#include "core/dataui/FieldLink.h"
#include "core/helpers/Messages.h"
#include "core/login/Permissions.h"
#include "dbmanage/engine/Table.h"
#include "dbmanage/structure/Schema.h"

#include "ui_TdlgSquawk.h"

using namespace Qt::Literals::StringLiterals;
namespace field = twq::schema::field;
namespace component = twq::core::component;

namespace twq::aircraft::squawkwindows {

namespace {

const QString kPostedMessage = u"Posted squawks must be edited from the Aircraft Records window."_s;

// The combo shows each text and stores its value. Example: picking "Category B" writes "B" to the
// field.
void setChoices(core::dataui::FieldComboBox *combo, const QList<std::pair<QString, QString>> &choices)
{
    combo->setStoresItemData(true);
    combo->clear();
    for (const auto &[text, value] : choices)
        combo->addItem(text, value);
}

}  // namespace

TdlgSquawk::TdlgSquawk(core::TdmOps &dm, core::options::OptionsRecord &options, SquawkRules &rules,
                       PermissionCheck permission, QWidget *parent)
    : TdlgSquawk(dm, options, rules, std::move(permission), Kind::Aircraft, {}, nullptr, parent)
{}

TdlgSquawk::TdlgSquawk(core::TdmOps &dm, core::options::OptionsRecord &options, SquawkRules &rules,
                       PermissionCheck permission, std::function<bool()> insertFlightSquawk, QWidget *parent)
    : TdlgSquawk(dm, options, rules, std::move(permission), Kind::Flight, std::move(insertFlightSquawk), nullptr,
                 parent)
{}

TdlgSquawk::TdlgSquawk(core::TdmOps &dm, core::options::OptionsRecord &options, SquawkRules &rules,
                       dbmanage::Table &squawks, QWidget *parent)
    : TdlgSquawk(dm, options, rules, {}, Kind::Aircraft, {}, &squawks, parent)
{}

// The options argument is unnamed here and goes unused.
TdlgSquawk::TdlgSquawk(core::TdmOps &dm, core::options::OptionsRecord &, SquawkRules &rules, PermissionCheck permission,
                       Kind kind, std::function<bool()> insertFlightSquawk, dbmanage::Table *squawks, QWidget *parent)
    : RecordDialog(
        dm, squawks ? *squawks : dm.component(kind == Kind::Aircraft ? component::tblSquawk : component::tblFltSqk),
        parent),
      m_ui(std::make_unique<Ui::TdlgSquawk>()),
      m_rules(rules),
      m_permission(std::move(permission)),
      m_kind(kind),
      m_insertFlightSquawk(std::move(insertFlightSquawk)),
      m_viewOnly(squawks != nullptr)
{
    m_ui->setupUi(this);
    setObjectName(kind == Kind::Aircraft ? u"dlgSquawk"_s : u"dlgFltSquawk"_s);
    fillChoices();
    // The reporting pilot, by name.
    if (dbmanage::Dataset *pilots = dm.dataset(component::tblFltLegCrew))
        m_ui->Pilot_No->setLookup(pilots, u"Pilot_No"_s, {u"Last_Name"_s, u"First_Name"_s, u"Pilot_ID"_s});
    m_ui->Posted->setVisible(kind == Kind::Flight);
    // A deadline comes from the category and interval; the running number from the list.
    QList<QWidget *> readOnly{m_ui->RecordNo, m_ui->MEL_Due_Date, m_ui->MEL_Due_Hrs, m_ui->MEL_FDays_Rem, m_ui->Posted};
    // A flight squawk also locks the fields for hours, ATA, mechanic, action and correction date.
    if (kind == Kind::Flight)
        readOnly << m_ui->Hours_Noted << m_ui->ATA << m_ui->Mechanic << m_ui->Action << m_ui->Date_Corrected;
    // Aircraft squawks have no Posted box: it stays unbound.
    bindControls(squawks ? *squawks : *dm.table(kind == Kind::Aircraft ? component::tblSquawk : component::tblFltSqk));
    attachRecordControls();
    // The view-only dialog hides the first two buttons, so only the third remains.
    if (m_viewOnly) {
        // Every field locked by the base, as for any row that is not for changing here.
        setLockControlsOnForeignRows(true);
        m_ui->btnFirst->hide();
        m_ui->btnSecond->hide();
    }
    // Locked after the binding, so no double-click opens them: the figures are the rules'.
    for (QWidget *w : readOnly)
        if (auto *editor = dynamic_cast<core::dataui::FieldEditor *>(w))
            editor->link()->setReadOnly(true);
    makeWarning(m_ui->lblOverdue);
    m_ui->Squawk_No->setPlaceholderText(tr("given when saved"));
    setButtons(m_ui->btnFirst, m_ui->btnSecond, m_ui->btnThird, ButtonTexts::Plain);
    // The title reads "Squawk Record: " until a caller sets the tail number.
    setTailNumber(QString());
}

TdlgSquawk::~TdlgSquawk() = default;

void TdlgSquawk::setTailNumber(const QString &tail)
{
    setWindowTitle(tr("Squawk Record: ") + tail.trimmed());
}

void TdlgSquawk::fillChoices()
{
    setChoices(m_ui->MEL_Category, {{tr("(not applicable)"), u"-"_s},
                                    {tr("Category A"), u"A"_s},
                                    {tr("Category B"), u"B"_s},
                                    {tr("Category C"), u"C"_s},
                                    {tr("Category D"), u"D"_s},
                                    {tr("Other"), u"O"_s}});
    setChoices(m_ui->MEL_DH, {{tr("Days"), u"D"_s}, {tr("Hours"), u"H"_s}, {tr("Flt Days"), u"F"_s}});
}

bool TdlgSquawk::mayEdit()
{
    const int code = m_kind == Kind::Aircraft ? core::login::Permission::ASMod : core::login::Permission::FlMod;
    if (!m_permission || !m_permission(code))
        return false;
    // Checked after the permission: a posted flight squawk is refused with a message pointing to
    // the Aircraft Records window.
    if (m_kind == Kind::Flight && dataset()[field::Posted].asBoolean()) {
        core::helpers::warn(kPostedMessage);
        return false;
    }
    return true;
}

bool TdlgSquawk::mayInsert()
{
    // A flight squawk needs FlMod to be added as well as edited.
    const int code = m_kind == Kind::Aircraft ? core::login::Permission::ASIns : core::login::Permission::FlMod;
    return m_permission && m_permission(code);
}

bool TdlgSquawk::rowEditable() const
{
    // Rows can be changed only when no squawk table was given to the dialog.
    return !m_viewOnly;
}

QWidget *TdlgSquawk::firstControl() const
{
    // A new squawk starts with what is wrong; the number is not typed.
    if (dataset().state() == dbmanage::DatasetState::Insert)
        return m_ui->Description;
    return m_ui->Squawk_No;
}

bool TdlgSquawk::insertRecord()
{
    if (m_kind == Kind::Aircraft)
        return m_rules.NewSquawk();
    // With no callback given, a flight squawk cannot be added.
    return m_insertFlightSquawk && m_insertFlightSquawk();
}

void TdlgSquawk::updateState()
{
    const dbmanage::Dataset &ds = dataset();
    // Only aircraft squawks are tested for an MEL deadline, and only while browsing.
    const bool overdue
        = m_kind == Kind::Aircraft && ds.isActive() && !ds.isEditing() && m_rules.SquawkOverdueAt(ds, ds.recNo());
    m_ui->lblOverdue->setText(overdue ? tr("MEL repair deadline reached: the aircraft may not fly until this "
                                           "squawk is resolved.")
                                      : QString());
}

}  // namespace twq::aircraft::squawkwindows
