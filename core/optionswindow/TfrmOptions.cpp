#include "core/optionswindow/TfrmOptions.h"

#include "calc/ElapsedTime.h"
#include "core/catalogue/Components.h"
#include "core/datamodule/TdmOps.h"
#include "core/datamodule_ui/RecordControls.h"
#include "core/dataui/FieldComboBox.h"
#include "core/dataui/FieldLineEdit.h"
#include "core/dataui/FieldLink.h"
#include "core/helpers/Messages.h"
#include "core/login/Permissions.h"
#include "core/options/OptionsRecord.h"
#include "core/optionswindow/RoundingGrid.h"
#include "dbmanage/engine/Table.h"
#include "dbmanage/structure/Schema.h"

#include "ui_TfrmOptions.h"

#include <QHeaderView>
#include <QLayout>

using namespace Qt::Literals::StringLiterals;
namespace field = twq::schema::field;
namespace component = twq::core::component;

namespace twq::core::optionswindow {

namespace {

constexpr int permission = core::login::Permission::OPOpn;

struct PageInfo
{
    const char *caption;
    int width;
    int height;
};

constexpr PageInfo Pages[] = {
    {"Program Options", 500, 290},         {"Flight Log Options", 500, 290}, {"Pilot Records Options", 675, 364},
    {"Aircraft Record Options", 500, 290}, {"Report Options", 460, 240},
};

const PageInfo &info(OptionsPage page)
{
    const int i = int(page);
    return Pages[(i >= 0 && i < int(std::size(Pages))) ? i : 0];
}

void setChoices(core::dataui::FieldComboBox *combo, const QList<std::pair<QString, QString>> &choices)
{
    combo->clear();
    for (const auto &[text, value] : choices)
        combo->addItem(text, value);
    combo->setStoresItemData(true);
}

}  // namespace

TfrmOptions::TfrmOptions(TdmOps &dm, options::OptionsRecord &optionsRecord, PermissionCheck hasPermission,
                         QWidget *parent)
    : QDialog(parent),
      m_ui(std::make_unique<Ui::TfrmOptions>()),
      m_dm(dm),
      m_options(optionsRecord),
      m_hasPermission(std::move(hasPermission)),
      m_table(dm.table(component::tblOptions))
{
    if (!m_table)
        throwNotAComponent(component::tblOptions);
    m_ui->setupUi(this);
    fillChoices();
    bindFields();
    // The plus and minus steps of the number edits, except where a minus sign must be typed:
    // zones east of GMT are negative.
    const QList<core::dataui::FieldLink *> links = findChildren<core::dataui::FieldLink *>();
    for (core::dataui::FieldLink *link : links) {
        const QString field = link->fieldName();
        if (qobject_cast<core::dataui::FieldNumberEdit *>(link->widget()) && field != u"Zone"_s && field != u"ZoneR"_s
            && field != u"ZoneL"_s)
            core::datamodule_ui::RecordControls::attachStepKeys(link, m_dm);
    }

    QTableWidget *grid = m_ui->roundingGrid;
    grid->setColumnCount(2);
    grid->setRowCount(RoundingGridRowCount);
    grid->setHorizontalHeaderLabels({tr("Minutes"), tr("Tenths")});
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 4);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    for (int row = 0; row < RoundingGridRowCount; ++row) {
        for (int column = 0; column < 2; ++column) {
            auto *item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignCenter);
            grid->setItem(row, column, item);
        }
    }

    connect(m_ui->firstButton, &QPushButton::clicked, this, &TfrmOptions::firstButton);
    connect(m_ui->secondButton, &QPushButton::clicked, this, &TfrmOptions::saveAndClose);
    connect(m_ui->thirdButton, &QPushButton::clicked, this, &TfrmOptions::cancelOrClose);
    connect(m_table, &dbmanage::Dataset::stateChanged, this, &TfrmOptions::followState);
    connect(m_table, &dbmanage::Dataset::scrolled, this, &TfrmOptions::showRoundingGrid);
    connect(m_table, &dbmanage::Dataset::recordsChanged, this, &TfrmOptions::showRoundingGrid);
    connect(m_table, &dbmanage::Dataset::dataChanged, this, [this](dbmanage::Field *) { showRoundingGrid(); });
    connect(&m_options, &options::OptionsRecord::loaded, this, &TfrmOptions::showRoundingGrid);

    setPage(OptionsPage::Program);
    followState();
}

TfrmOptions::~TfrmOptions() = default;

void TfrmOptions::fillChoices()
{
    setChoices(m_ui->DistUnits,
               {{tr("Nautical miles"), u"N"_s}, {tr("Statute miles"), u"S"_s}, {tr("Kilometers"), u"K"_s}});
    // A medical's validity is counted in days or months; the other periods may also run in years.
    setChoices(m_ui->Med_DM, {{tr("Days"), u"D"_s}, {tr("Months"), u"M"_s}});
    for (core::dataui::FieldComboBox *combo : {m_ui->F135293_DM, m_ui->F135297_DM, m_ui->F135299_DM, m_ui->FARGrace_DM,
                                               m_ui->TL_DM, m_ui->ALT_TL_DM, m_ui->ALT_MinBlock_DM, m_ui->VOT_DM})
        setChoices(combo, {{tr("Days"), u"D"_s}, {tr("Months"), u"M"_s}, {tr("Years"), u"Y"_s}});
    // Each scheme as its name, a tab and its number.
    QList<std::pair<QString, QString>> schemes;
    for (int i = 0; i < calc::RoundingSchemeCount; ++i)
        schemes.append(
            {calc::roundingSchemeName(calc::RoundingScheme(i)) + u'\t' + QString::number(i), QString::number(i)});
    setChoices(m_ui->RoundingFactor, schemes);
}

void TfrmOptions::bindFields()
{
    // Each field-bound control of the form names its field in the property "dataField".
    const QList<core::dataui::FieldLink *> links = findChildren<core::dataui::FieldLink *>();
    for (core::dataui::FieldLink *link : links) {
        const QString field = link->widget()->property("dataField").toString();
        if (!field.isEmpty())
            link->bind(m_table, field);
        // A value the options rules refuse is said at once; the control shows the stored one.
        connect(link, &core::dataui::FieldLink::writeRefused, this,
                [](const QString &message) { core::helpers::error(message); });
    }
}

void TfrmOptions::setPage(OptionsPage page)
{
    const PageInfo &p = info(page);
    const int index = int(&p - Pages);
    // Only the page shown counts for the window's minimum size, so each page keeps its own size.
    for (int i = 0; i < m_ui->pages->count(); ++i) {
        const QSizePolicy::Policy policy = i == index ? QSizePolicy::Preferred : QSizePolicy::Ignored;
        m_ui->pages->widget(i)->setSizePolicy(policy, policy);
    }
    m_ui->pages->setCurrentIndex(index);
    layout()->invalidate();
    layout()->activate();
    setWindowTitle(tr(p.caption));
    resize(p.width, p.height);
}

void TfrmOptions::openOnPage(OptionsPage page)
{
    setPage(page);
    show();
    raise();
    activateWindow();
}

OptionsPage TfrmOptions::page() const
{
    return OptionsPage(m_ui->pages->currentIndex());
}

QString TfrmOptions::pageCaption(OptionsPage page)
{
    return tr(info(page).caption);
}

QSize TfrmOptions::pageSize(OptionsPage page)
{
    return {info(page).width, info(page).height};
}

bool TfrmOptions::isEditing() const
{
    return m_table->isEditing();
}

void TfrmOptions::followState()
{
    const bool editing = isEditing();
    // Read-only controls show the button face; writable ones in an edited record the window
    // colour. The colour boxes are disabled whenever they cannot write.
    const QList<core::dataui::FieldLink *> links = findChildren<core::dataui::FieldLink *>();
    for (core::dataui::FieldLink *link : links)
        link->setReadOnly(!editing);
    m_ui->firstButton->setText(editing ? tr("Save") : tr("Edit"));
    m_ui->secondButton->setVisible(editing);
    m_ui->thirdButton->setText(editing ? tr("Cancel") : tr("Close"));
    showRoundingGrid();
}

void TfrmOptions::showRoundingGrid()
{
    // The scheme chosen in the record (also while it is being edited); one the calculations do
    // not know is not applied, so the scheme in force is shown then.
    std::optional<calc::RoundingScheme> scheme;
    if (m_table->isActive() && (m_table->isEditing() || !m_table->isEmpty())) {
        const dbmanage::Field *field = m_table->findField(field::RoundingFactor);
        if (field && !field->isNull())
            scheme = calc::roundingSchemeFromIndex(int(field->asInteger()));
    }
    const QList<RoundingGridRow> rows = roundingGridRows(scheme.value_or(m_options.formats().roundingScheme()));
    for (int row = 0; row < rows.size(); ++row) {
        m_ui->roundingGrid->item(row, 0)->setText(rows[row].minutes);
        m_ui->roundingGrid->item(row, 1)->setText(rows[row].tenths);
    }
}

void TfrmOptions::firstButton()
{
    if (isEditing())
        save();
    else
        edit();
}

void TfrmOptions::edit()
{
    if (isEditing())
        return;
    // The check tells a refused user why itself.
    if (!m_hasPermission || !m_hasPermission(permission))
        return;
    if (!m_table->isActive() || m_table->isEmpty()) {
        core::helpers::error(tr("The options cannot be edited while no data folder is open."));
        return;
    }
    bool editing = false;
    core::helpers::reportErrors([&] { editing = m_dm.TryEdit(m_table, 2, Tell::User); });
    if (editing && m_table->isEditing())
        m_dm.MarkStickyEdit(*m_table);
}

bool TfrmOptions::save()
{
    if (!isEditing())
        return true;
    core::dataui::FieldLink::commitAll(this);
    if (core::helpers::reportErrors([&] { m_dm.PostStickyRecord(*m_table); }))
        return true;
    // Still editing: the record stays sticky until it is saved or cancelled.
    if (m_table->isEditing())
        m_dm.MarkStickyEdit(*m_table);
    return false;
}

void TfrmOptions::saveAndClose()
{
    if (save())
        close();
}

void TfrmOptions::cancelOrClose()
{
    if (!isEditing()) {
        close();
        return;
    }
    if (!core::helpers::cancelChanges())
        return;
    m_dm.ClearStickyEdit(*m_table);
    core::helpers::reportErrors([this] { m_table->cancel(); });
}

void TfrmOptions::reject()
{
    // The close box and Escape end here (QDialog closes through reject): pending changes are
    // posted, or cancelled when the post fails, before the window goes.
    if (isEditing()) {
        core::dataui::FieldLink::commitAll(this);
        m_dm.PostStickyRecordBeforeClose(*m_table);
    }
    QDialog::reject();
}

}  // namespace twq::core::optionswindow
