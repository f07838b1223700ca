/*
 * Shows, read-only, the airframe, engine, APU and A/C hours and cycles from an AircraftTotals,
 * under a heading that names the trimmed tail number and the date text. Hours show one decimal and
 * cycles show as whole numbers. Only as many engine rows as the aircraft has are visible. heading
 * and valueText read back the shown text by label name.
 */
#include "aircraft/window/TdlgAcftTimeToDate.h"

#include "ui_TdlgAcftTimeToDate.h"

#include <QLabel>

using namespace Qt::Literals::StringLiterals;

namespace twq::aircraft::window {

namespace {

QString hoursText(double hours)
{
    // One fixed decimal: 1234.56 shows as "1234.6".
    return QString::number(hours, 'f', 1);
}

}  // namespace

TdlgAcftTimeToDate::TdlgAcftTimeToDate(const QString &tailNumber, const QString &dateText, int engines,
                                       const AircraftTotals &t, QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TdlgAcftTimeToDate>())
{
    m_ui->setupUi(this);
    m_ui->heading->setText(u"Airframe/Engine Times for "_s + tailNumber.trimmed() + u" thru "_s + dateText);
    m_ui->hrsAF->setText(hoursText(t.afHrs));
    m_ui->cycAF->setText(QString::number(t.afLdgs));
    QLabel *const hours[] = {m_ui->hrsE1, m_ui->hrsE2, m_ui->hrsE3, m_ui->hrsE4};
    QLabel *const cycles[] = {m_ui->cycE1, m_ui->cycE2, m_ui->cycE3, m_ui->cycE4};
    QLabel *const rows[] = {m_ui->lblE1, m_ui->lblE2, m_ui->lblE3, m_ui->lblE4};
    for (int n = 0; n < 4; ++n) {
        // Every engine row gets its values, including the rows hidden below.
        hours[n]->setText(hoursText(t.engineHrs[n]));
        cycles[n]->setText(QString::number(t.engineCycles[n]));
        // At least one row is shown. engines 0 or negative shows row 0 only, engines 2 shows rows
        // 0 and 1, and any value of 4 or more shows all four.
        const bool shown = n < qMax(engines, 1);
        for (QLabel *l : {rows[n], hours[n], cycles[n]})
            l->setVisible(shown);
    }
    m_ui->hrsAPU->setText(hoursText(t.apuHrs));
    m_ui->cycAPU->setText(QString::number(t.apuCycles));
    m_ui->hrsAC->setText(hoursText(t.acHrs));
    m_ui->cycAC->setText(QString::number(t.acCycles));
    connect(m_ui->btnOk, &QPushButton::clicked, this, &QDialog::accept);
}

TdlgAcftTimeToDate::~TdlgAcftTimeToDate() = default;

QString TdlgAcftTimeToDate::heading() const
{
    return m_ui->heading->text();
}

QString TdlgAcftTimeToDate::valueText(const QString &name) const
{
    const auto *l = findChild<QLabel *>(name);
    // An unknown label name gives an empty string rather than a failure.
    return l ? l->text() : QString();
}

}  // namespace twq::aircraft::window
