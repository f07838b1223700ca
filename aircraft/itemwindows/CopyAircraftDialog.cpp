/*
 * Builds a modal choice of what to copy and which aircraft to copy from, and answers those choices
 * after exec(). The caller passes (Acft_No, tail) pairs. The combo shows each tail and keeps its
 * Acft_No as item data, which sourceAcftNo() reads back. Only the Maintenance box can change, and
 * the Ok button follows it.
 */
#include "aircraft/itemwindows/CopyAircraftDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace twq::aircraft::itemwindows {

CopyAircraftDialog::CopyAircraftDialog(const QList<QPair<QString, QString>> &sources, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tr("Copy Aircraft Records"));
    auto *layout = new QVBoxLayout(this);
    auto *what = new QGroupBox(tr("Copy"), this);
    auto *whatLayout = new QVBoxLayout(what);
    m_maintenance = new QCheckBox(tr("Maintenance"), what);
    m_maintenance->setChecked(true);
    auto *parts = new QCheckBox(tr("Parts"), what);
    auto *workCards = new QCheckBox(tr("Work Cards"), what);
    // Parts and Work Cards stay disabled and unchecked, and nothing reads them; copyMaintenance()
    // is the only choice answered.
    parts->setEnabled(false);
    workCards->setEnabled(false);
    whatLayout->addWidget(m_maintenance);
    whatLayout->addWidget(parts);
    whatLayout->addWidget(workCards);
    layout->addWidget(what);
    auto *form = new QFormLayout;
    m_from = new QComboBox(this);
    // With an empty sources list the combo has no current item (index -1), so Ok stays disabled.
    for (const auto &[acftNo, tail] : sources)
        m_from->addItem(tail, acftNo);
    form->addRow(tr("&From aircraft:"), m_from);
    layout->addLayout(form);
    auto *note = new QLabel(tr("Note: Records for the \"From\" aircraft will NOT be modified or deleted."), this);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Ok is enabled only with a current source and Maintenance ticked. Only toggles of Maintenance
    // re-run this, since a user choice in a filled combo keeps its index at 0 or above.
    const auto enableOk = [this, buttons] {
        buttons->button(QDialogButtonBox::Ok)->setEnabled(m_from->currentIndex() >= 0 && m_maintenance->isChecked());
    };
    connect(m_maintenance, &QCheckBox::toggled, this, enableOk);
    // Run once so the starting state sets Ok before any toggle.
    enableOk();
}

bool CopyAircraftDialog::copyMaintenance() const
{
    return m_maintenance->isChecked();
}

QString CopyAircraftDialog::sourceAcftNo() const
{
    // Gives the Acft_No stored as item data, or an empty string when no source exists.
    return m_from->currentData().toString();
}

}  // namespace twq::aircraft::itemwindows
