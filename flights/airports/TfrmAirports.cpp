/*
 * A dialog over the airport table. A read-only grid and a find box choose the current record,
 * field editors bound to the same table edit it, and the New, Edit, Save, Cancel and Delete
 * handlers move the table between browse, insert and edit. Every handler runs inside reportErrors,
 * and the table's stateChanged signal keeps the buttons in step with the dataset state. The static
 * AddAirport runs the same dialog in an add-only mode that hides the browsing controls, starts an
 * insert with the typed identifier normalised, and returns the identifier posted. The AirportRules
 * object is created with the dialog and lives as long as it.
 */
#include "flights/airports/TfrmAirports.h"

#include "core/catalogue/Components.h"
#include "core/datamodule/TdmOps.h"
#include "core/dataui/DatasetModel.h"
#include "core/dataui/FieldLineEdit.h"
#include "core/dataui/GridCursorLink.h"
#include "core/helpers/Messages.h"
#include "dbmanage/engine/Table.h"
#include "dbmanage/structure/Schema.h"
#include "flights/Airports.h"
#include "flights/NewFlights.h"
#include "ui_TfrmAirports.h"

#include <QHeaderView>
#include <QKeySequence>
#include <QShortcut>

using namespace Qt::StringLiterals;
namespace field = twq::schema::field;
namespace component = twq::core::component;

namespace twq::flights::airports {

namespace {

// The grid's columns and also the choices of the find-field combo box; find locates on the field
// named by the combo's current text, so each entry must be a field name of the airport table.
const QStringList kGridFields{u"ID"_s, u"Name"_s, u"City"_s, u"State"_s, u"Country"_s};

// Throws through throwNotAComponent when the data module has no airport table, so the dialog's
// table reference is never bound to null and construction stops before any widget is set up.
dbmanage::Table &airportTable(core::TdmOps &dm)
{
    dbmanage::Table *table = dm.table(component::tblAirports);
    if (!table)
        core::throwNotAComponent(component::tblAirports);
    return *table;
}

}  // namespace

TfrmAirports::TfrmAirports(core::TdmOps &dm, std::function<bool()> mayChange, QWidget *parent)
    : QDialog(parent),
      m_ui(std::make_unique<Ui::TfrmAirports>()),
      m_dm(dm),
      m_table(airportTable(dm)),
      m_mayChange(std::move(mayChange)),
      m_rules(std::make_unique<AirportRules>(dm))
{
    m_ui->setupUi(this);
    // The grid model and the field links below read from the table, so it is opened before they
    // are attached.
    if (!m_table.isActive())
        m_table.open();
    m_ui->cboFindKey->addItems(kGridFields);
    m_ui->edtFind->setPlaceholderText(u"Type keyword to search for here."_s);

    // The model is made read-only, so records are changed only through the field editors bound
    // below, never in the grid cells.
    m_model = new core::dataui::DatasetModel(&m_table, kGridFields, this);
    m_model->setReadOnly(true);
    new core::dataui::GridCursorLink(m_ui->grdAirports, m_model);
    m_ui->grdAirports->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_ui->grdAirports->setSelectionMode(QAbstractItemView::SingleSelection);
    m_ui->grdAirports->verticalHeader()->setVisible(false);
    m_ui->grdAirports->horizontalHeader()->setStretchLastSection(true);
    m_ui->grdAirports->setWordWrap(false);
    // Rows are one text line high plus 6 pixels, which fits the single line that word wrap off
    // leaves.
    m_ui->grdAirports->verticalHeader()->setDefaultSectionSize(m_ui->grdAirports->fontMetrics().height() + 6);
    m_ui->grdAirports->setColumnWidth(0, 60);
    m_ui->grdAirports->setColumnWidth(1, 280);
    m_ui->grdAirports->setColumnWidth(2, 140);
    m_ui->grdAirports->setColumnWidth(3, 120);

    // Each editor is bound to the table field of the same name, so the editors always show, and
    // edit, the table's current record.
    const QList<std::pair<core::dataui::FieldEditor *, QString>> edits{
        {m_ui->edtID, u"ID"_s},         {m_ui->edtName, u"Name"_s},       {m_ui->edtCity, u"City"_s},
        {m_ui->edtState, u"State"_s},   {m_ui->edtCountry, u"Country"_s}, {m_ui->edtLat_D, u"Lat_D"_s},
        {m_ui->edtLat_M, u"Lat_M"_s},   {m_ui->edtLat_S, u"Lat_S"_s},     {m_ui->edtLat_NS, u"Lat_NS"_s},
        {m_ui->edtLat, u"Lat"_s},       {m_ui->edtLong_D, u"Long_D"_s},   {m_ui->edtLong_M, u"Long_M"_s},
        {m_ui->edtLong_S, u"Long_S"_s}, {m_ui->edtLong_EW, u"Long_EW"_s}, {m_ui->edtLong, u"Long"_s}};
    for (const auto &[editor, field] : edits)
        editor->link()->bind(&m_table, field);
    // The decimal values follow the fields beside them.
    m_ui->edtLat->link()->setReadOnly(true);
    m_ui->edtLong->link()->setReadOnly(true);
    for (QLineEdit *edit : {static_cast<QLineEdit *>(m_ui->edtLat_D), static_cast<QLineEdit *>(m_ui->edtLat_M),
                            static_cast<QLineEdit *>(m_ui->edtLat_S), static_cast<QLineEdit *>(m_ui->edtLat_NS),
                            static_cast<QLineEdit *>(m_ui->edtLong_D), static_cast<QLineEdit *>(m_ui->edtLong_M),
                            static_cast<QLineEdit *>(m_ui->edtLong_S), static_cast<QLineEdit *>(m_ui->edtLong_EW),
                            static_cast<QLineEdit *>(m_ui->edtLat), static_cast<QLineEdit *>(m_ui->edtLong)})
        edit->setMaximumWidth(90);
    for (auto *edit : {m_ui->edtLat_D, m_ui->edtLong_D})
        edit->setPlaceholderText(u"deg"_s);
    for (auto *edit : {m_ui->edtLat_M, m_ui->edtLong_M})
        edit->setPlaceholderText(u"min"_s);
    for (auto *edit : {m_ui->edtLat_S, m_ui->edtLong_S})
        edit->setPlaceholderText(u"sec"_s);
    m_ui->edtLat_NS->setPlaceholderText(u"N/S"_s);
    m_ui->edtLong_EW->setPlaceholderText(u"E/W"_s);
    m_ui->edtLong->setToolTip(u"Decimal longitude, west positive"_s);
    m_ui->edtLat->setToolTip(u"Decimal latitude, north positive"_s);
    m_ui->edtLat_NS->setMaximumWidth(50);
    m_ui->edtLong_EW->setMaximumWidth(50);

    // guard wraps a handler so an error it throws is reported by reportErrors instead of escaping
    // the Qt signal; the handlers' bool results are dropped.
    const auto guard = [](auto fn) { return [fn] { core::helpers::reportErrors(fn); }; };
    connect(m_ui->btnNew, &QPushButton::clicked, this, guard([this] { newAirport(); }));
    connect(m_ui->btnEdit, &QPushButton::clicked, this, guard([this] { editAirport(); }));
    connect(m_ui->btnSave, &QPushButton::clicked, this, guard([this] { saveAirport(); }));
    connect(m_ui->btnCancel, &QPushButton::clicked, this, guard([this] { cancelAirport(); }));
    connect(m_ui->btnDelete, &QPushButton::clicked, this, guard([this] { deleteAirport(); }));
    connect(m_ui->btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // Find runs on each keystroke; textEdited fires only for the user's edits, so text set by code
    // does not trigger a search.
    connect(m_ui->edtFind, &QLineEdit::textEdited, this,
            [this](const QString &text) { core::helpers::reportErrors([&] { find(text); }); });
    connect(m_ui->grdAirports, &QAbstractItemView::doubleClicked, this, guard([this] { editAirport(); }));
    // The shortcuts call the same handlers as the New and Delete buttons, so the permission check
    // inside those handlers applies to them too.
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Insert), this), &QShortcut::activated, this,
            guard([this] { newAirport(); }));
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete), this), &QShortcut::activated, this,
            guard([this] { deleteAirport(); }));
    // Any state change of the table, including one made by other code on the same table, refreshes
    // the buttons; the call below sets their starting state.
    connect(&m_table, &dbmanage::Dataset::stateChanged, this, &TfrmAirports::updateButtons);
    updateButtons();
}

TfrmAirports::~TfrmAirports()
{
    // An insert or edit still open when the dialog goes is cancelled so the table is not left
    // mid-edit; an error from cancel is swallowed because a destructor must not throw.
    if (m_table.state() != dbmanage::DatasetState::Browse && m_table.isActive()) {
        try {
            m_table.cancel();
        } catch (...) {
        }
    }
}

QString TfrmAirports::AddAirport(core::TdmOps &dm, const QString &typedId, std::function<bool()> mayChange,
                                 QWidget *parent)
{
    QString added;
    core::helpers::reportErrors([&] {
        // The dialog exists only inside this reportErrors call; an error anywhere leaves `added`
        // empty.
        TfrmAirports window(dm, std::move(mayChange), parent);
        window.setWindowTitle(u"Add New Airport"_s);
        // Set before newAirport so that updateButtons already disables New, Edit and Delete and
        // hides the grid and find controls.
        window.m_addOnly = true;
        // When mayChange refuses, the dialog is never shown and empty is returned.
        if (!window.newAirport())
            return;
        // The typed identifier is stored normalised: "x y" becomes "X_Y", " ksyd " becomes "KSYD".
        window.m_table[field::ID].setValue(NormaliseAirportId(typedId));
        window.m_ui->edtName->setFocus();
        window.updateButtons();
        window.exec();
        // m_added is set only by a successful save, so cancelling or closing the form returns
        // empty.
        added = window.m_added;
    });
    return added;
}

void TfrmAirports::updateButtons()
{
    // While a record is in insert or edit only Save and Cancel work and the grid and find box are
    // locked, so the current record cannot move off the unsaved one; Edit and Delete also need a
    // record to exist.
    const bool editing
        = m_table.state() == dbmanage::DatasetState::Edit || m_table.state() == dbmanage::DatasetState::Insert;
    m_ui->btnNew->setEnabled(!editing && !m_addOnly);
    m_ui->btnEdit->setEnabled(!editing && !m_addOnly && !m_table.isEmpty());
    m_ui->btnDelete->setEnabled(!editing && !m_addOnly && !m_table.isEmpty());
    m_ui->btnSave->setEnabled(editing);
    m_ui->btnCancel->setEnabled(editing);
    m_ui->grdAirports->setEnabled(!editing);
    m_ui->edtFind->setEnabled(!editing);
    m_ui->grdAirports->setVisible(!m_addOnly);
    m_ui->edtFind->setVisible(!m_addOnly);
    m_ui->cboFindKey->setVisible(!m_addOnly);
    m_ui->lblFind->setVisible(!m_addOnly);
}

bool TfrmAirports::newAirport()
{
    // A missing mayChange allows every change; a refusal leaves the table in browse and returns
    // false.
    if (m_mayChange && !m_mayChange())
        return false;
    m_table.append();
    updateButtons();
    m_ui->edtID->setFocus();
    return true;
}

bool TfrmAirports::editAirport()
{
    if (m_table.isEmpty() || (m_mayChange && !m_mayChange()))
        return false;
    // TryEdit reports its own failure to the user; the dialog then stays in browse and returns
    // false.
    if (!m_dm.TryEdit(&m_table, 2, core::Tell::User))
        return false;
    updateButtons();
    m_ui->edtName->setFocus();
    return true;
}

bool TfrmAirports::saveAirport()
{
    // Nothing being edited counts as a successful save.
    if (m_table.state() == dbmanage::DatasetState::Browse)
        return true;
    core::dataui::FieldLink::commitAll(this);
    try {
        // An AbortError is a refusal already shown; any other error is not caught here and reaches
        // the caller, e.g. the reportErrors wrapper of the Save button.
        m_table.post();
    } catch (const AbortError &) {
        // A refusal already shown (a duplicate identifier): the record stays in edit.
        return false;
    }
    // A post that returns without throwing but leaves the table outside browse counts as failed
    // and keeps the record for correction.
    if (m_table.state() != dbmanage::DatasetState::Browse)
        return false;
    // The posted identifier is kept for AddAirport; in add-only mode the dialog closes at once
    // with accept.
    m_added = m_table[field::ID].asString();
    updateButtons();
    if (m_addOnly)
        accept();
    return true;
}

void TfrmAirports::cancelAirport()
{
    if (m_table.state() == dbmanage::DatasetState::Browse)
        return;
    // Changes to a stored airport are given up only when confirmed; a new one just goes.
    if (m_table.state() == dbmanage::DatasetState::Edit && !core::helpers::cancelChanges())
        return;
    // Cancelling a new record in add-only mode leaves the form nothing to show, so the dialog
    // closes as well.
    m_table.cancel();
    updateButtons();
    if (m_addOnly)
        QDialog::reject();
}

bool TfrmAirports::deleteAirport()
{
    // Refused on an empty table or by mayChange; the confirmation comes next and a no leaves the
    // record in place.
    if (m_table.isEmpty() || (m_mayChange && !m_mayChange()))
        return false;
    if (!core::helpers::confirmErase(u"the selected airport record"_s, core::helpers::EraseScope::RecordOnly,
                                     core::helpers::TypedYes::Asked))
        return false;
    // TryDelete reports its own failure; the buttons are refreshed whether or not the record went.
    const bool done = m_dm.TryDelete(&m_table, 2, core::Tell::User);
    updateButtons();
    return done;
}

QString TfrmAirports::findField() const
{
    return m_ui->cboFindKey->currentText();
}

bool TfrmAirports::find(const QString &text)
{
    // Blank or all-space text does nothing and returns false.
    if (text.trimmed().isEmpty())
        return false;
    dbmanage::LocateOptions options;
    options.caseInsensitive = true;
    options.partialKey = true;
    // Case-insensitive partial-key locate on the chosen field: "kj" under ID finds KJFK, "phil"
    // under City finds Philadelphia; no match returns false.
    return m_table.locate({findField()}, {text.trimmed()}, options);
}

void TfrmAirports::reject()
{
    // Closing with an unsaved airport asks first; a new one in the add form just goes.
    if (m_table.state() != dbmanage::DatasetState::Browse) {
        // The Close button, connected through the virtual QDialog::reject, and Escape both arrive
        // here; in add-only mode no question is asked.
        if (!m_addOnly && !core::helpers::cancelChanges())
            return;
        m_table.cancel();
    }
    QDialog::reject();
}

}  // namespace twq::flights::airports
