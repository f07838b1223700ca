#pragma once

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>

class QCheckBox;
class QComboBox;

namespace twq::aircraft::itemwindows {

// "Copy Aircraft Records": what to copy ("Maintenance", "Parts", "Work Cards") and from which
// aircraft (by tail number). Parts and work cards are offered once their copies exist.
class CopyAircraftDialog : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(CopyAircraftDialog)

public:
    // `sources`: (Acft_No, tail number) of the aircraft that can be copied from.
    CopyAircraftDialog(const QList<QPair<QString, QString>> &sources, QWidget *parent = nullptr);

    bool copyMaintenance() const;
    QString sourceAcftNo() const;

private:
    QCheckBox *m_maintenance;
    QComboBox *m_from;
};

}  // namespace twq::aircraft::itemwindows
