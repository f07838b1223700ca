#include "pilots/checksdue/TfrmChecksDue.h"
#include "ui_TfrmChecksDue.h"

#include "core/dataui/DatasetModel.h"
#include "core/helpers/Messages.h"
#include "dbmanage/engine/Table.h"
#include "pilots/currency/TdmCurrency.h"

#include <QHeaderView>

using namespace Qt::Literals::StringLiterals;

namespace twq::pilots::checksdue {

TfrmChecksDue::TfrmChecksDue(currency::TdmCurrency &currency, QWidget *parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::TfrmChecksDue>()), m_currency(currency)
{
    m_ui->setupUi(this);
    m_ui->lblHeading->setText(
        u"Checks due within %1 days, and those overdue:"_s.arg(currency::TdmCurrency::ChecksDueDays));
    connect(m_ui->btnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(m_ui->btnRefresh, &QPushButton::clicked, this, [this] { core::helpers::reportErrors([&] { refresh(); }); });
    connect(&m_currency, &currency::TdmCurrency::checksDueBuilt, this, [this] { showCount(); });
    core::helpers::reportErrors([&] { bindList(); });
}

TfrmChecksDue::~TfrmChecksDue() = default;

void TfrmChecksDue::bindList()
{
    dbmanage::Table &list = m_currency.ChecksDue();
    const struct
    {
        const char16_t *field;
        const char16_t *label;
    } columns[] = {{u"Last_Name", u"Last Name"},
                   {u"First_Name", u"First Name"},
                   {u"WhatsDue", u"What's Due"},
                   {u"DueWhen", u"Due"}};
    QStringList names;
    for (const auto &c : columns) {
        const QString name = QString::fromUtf16(c.field);
        if (dbmanage::Field *f = list.findField(name))
            f->displayLabel = QString::fromUtf16(c.label);
        names << name;
    }
    m_model = new core::dataui::DatasetModel(&list, names, this);
    m_model->setReadOnly(true);
    m_ui->grdChecks->setModel(m_model);
    m_ui->grdChecks->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_ui->grdChecks->horizontalHeader()->setStretchLastSection(true);
    showCount();
}

void TfrmChecksDue::refresh()
{
    m_currency.RunChecksDue(m_currency.Today());
}

void TfrmChecksDue::showCount()
{
    const bool empty = rowCount() == 0;
    m_ui->grdChecks->setVisible(!empty);
    m_ui->lblEmpty->setVisible(empty);
    if (m_model)
        m_model->reload();
}

int TfrmChecksDue::rowCount() const
{
    return m_model ? m_model->rowCount() : 0;
}

}  // namespace twq::pilots::checksdue
