/*
 * Shows the currency module's checks-due table in a read-only grid. bindList labels four columns
 * and puts the DatasetModel behind a colouring proxy that asks TdmCurrency::DueColours about each
 * row's DueWhen. Refresh only reruns the scan for the module's today. The window finds out about
 * the new list through checksDueBuilt, which reloads the model and rewrites the heading. Binding
 * and refresh both run inside reportErrors.
 */
#include "pilots/checksdue/TfrmChecksDue.h"
#include "dbmanage/structure/Schema.h"
#include "ui_TfrmChecksDue.h"

#include "core/dataui/DatasetModel.h"
#include "core/dataui/FieldAccess.h"
#include "core/helpers/Messages.h"
#include "dbmanage/engine/Table.h"
#include "pilots/currency/TdmCurrency.h"

#include <QBrush>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QPalette>

using namespace Qt::Literals::StringLiterals;
namespace field = twq::schema::field;

namespace twq::pilots::checksdue {

namespace {

// Rows coloured by their due date: yellow once due, red from the end of the grace period on.
class DueColourModel : public QIdentityProxyModel
{
public:
    DueColourModel(currency::TdmCurrency &currency, core::dataui::DatasetModel *source, QObject *parent)
        : QIdentityProxyModel(parent), m_currency(currency), m_source(source)
    {
        setSourceModel(source);
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // Only the two colour roles are changed; every other role passes through to the source
        // model untouched.
        if (role != Qt::BackgroundRole && role != Qt::ForegroundRole)
            return QIdentityProxyModel::data(index, role);
        dbmanage::Dataset *list = m_source->dataset();
        // The field is looked up on each call. If the list has no DueWhen field, or the index is
        // invalid, an empty variant leaves the view's default colours.
        dbmanage::Field *due = list ? list->findField(field::DueWhen) : nullptr;
        if (!due || !index.isValid())
            return {};
        const calc::ColourRoles c = m_currency.DueColours(list->valueAt(index.row(), due).toDate());
        if (c.background == calc::ColourRole::ButtonFace && c.text == calc::ColourRole::Black)
            return {};  // not due yet: the grid's own colours
        // One colour pair serves both roles: the background role takes c.background and the
        // foreground role takes c.text.
        return QBrush(core::dataui::roleColour(role == Qt::BackgroundRole ? c.background : c.text, nullptr));
    }

private:
    currency::TdmCurrency &m_currency;
    core::dataui::DatasetModel *m_source;
};

}  // namespace

TfrmChecksDue::TfrmChecksDue(currency::TdmCurrency &currency, QWidget *parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::TfrmChecksDue>()), m_currency(currency)
{
    m_ui->setupUi(this);
    connect(m_ui->btnClose, &QPushButton::clicked, this, &QWidget::close);
    // The heading and count are not updated here; they follow the checksDueBuilt signal connected
    // next.
    connect(m_ui->btnRefresh, &QPushButton::clicked, this, [this] { core::helpers::reportErrors([&] { refresh(); }); });
    connect(&m_currency, &currency::TdmCurrency::checksDueBuilt, this, [this] { showCount(); });
    // Should binding stop before the model is made, m_model stays null, so showCount and rowCount
    // treat the list as empty.
    core::helpers::reportErrors([&] { bindList(); });
}

TfrmChecksDue::~TfrmChecksDue() = default;

void TfrmChecksDue::bindList()
{
    dbmanage::Table &list = m_currency.ChecksDue();
    // Each entry pairs a field name with its header label, and the order sets the grid's column
    // order, so WhatsDue is column 3. A label is set only when the list has that field, but the
    // name goes into the model's column list either way.
    const struct
    {
        const char16_t *field;
        const char16_t *label;
    } columns[] = {{u"DueWhen", u"Due"},
                   {u"Last_Name", u"Last Name"},
                   {u"First_Name", u"First Name"},
                   {u"WhatsDue", u"What's Due"}};
    QStringList names;
    for (const auto &c : columns) {
        const QString name = QString::fromUtf16(c.field);
        if (dbmanage::Field *f = list.findField(name))
            f->displayLabel = QString::fromUtf16(c.label);
        names << name;
    }
    m_model = new core::dataui::DatasetModel(&list, names, this);
    m_model->setReadOnly(true);
    // The proxy sits between the grid and the read-only DatasetModel; both are parented to the
    // window.
    m_ui->grdChecks->setModel(new DueColourModel(m_currency, m_model, this));
    m_ui->grdChecks->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_ui->grdChecks->horizontalHeader()->setStretchLastSection(true);
    // Sets the first heading as soon as the grid is bound.
    showCount();
}

void TfrmChecksDue::refresh()
{
    m_currency.RunChecksDue(m_currency.Today());
}

void TfrmChecksDue::showCount()
{
    // The model reloads before rowCount is read, so the heading matches the rebuilt list. When
    // binding failed there is no model and the count is 0.
    if (m_model)
        m_model->reload();
    // With 0 rows the heading reads "No pilot checks are due within N days."; otherwise it
    // announces the list.
    const int days = currency::TdmCurrency::ChecksDueDays;
    m_ui->lblHeading->setText(rowCount() == 0
                                  ? u"No pilot checks are due within %1 days."_s.arg(days)
                                  : u"Pilot checks due within %1 days, and those overdue (soonest first):"_s.arg(days));
}

int TfrmChecksDue::rowCount() const
{
    // Answers 0 until bindList has made the model.
    return m_model ? m_model->rowCount() : 0;
}

}  // namespace twq::pilots::checksdue
