#pragma once

#include "aircraft/AircraftRules.h"

#include <QDialog>

#include <memory>

namespace twq::aircraft::window {

namespace Ui {
class TdlgAcftTimeToDate;
}

// "Aircraft Time To Date": the fourteen totals of an aircraft as they stood at a date.
class TdlgAcftTimeToDate : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(TdlgAcftTimeToDate)

public:
    // Rows of engines beyond `engines` are not shown: the aircraft has none there.
    TdlgAcftTimeToDate(const QString &tailNumber, const QString &dateText, int engines, const AircraftTotals &totals,
                       QWidget *parent = nullptr);
    ~TdlgAcftTimeToDate() override;

    QString heading() const;
    // The shown text of a value: "hrsAF", "cycE2", …
    QString valueText(const QString &name) const;

private:
    std::unique_ptr<Ui::TdlgAcftTimeToDate> m_ui;
};

}  // namespace twq::aircraft::window
