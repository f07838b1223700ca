#pragma once

#include "pilots/DutyRules.h"
#include "pilots/dutywindows/DutyDialogs.h"

#include <QDialog>

#include <memory>

class QComboBox;

namespace twq::pilots::dutywindows {

namespace Ui {
class TdlgBatchShift;
}

// "Batch Duty Shift": one shift typed once, a list of pilots with a kind of duty each; "Save &&
// New" and "Save && Close" post the shift for every listed pilot (after "Post %d duty shifts?")
// and do nothing while no pilot is chosen; "Cancel" asks before throwing away what was entered.
class TdlgBatchShift : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(TdlgBatchShift)

public:
    TdlgBatchShift(const DutyContext &ctx, QWidget *parent = nullptr);
    ~TdlgBatchShift() override;

    // What the form holds now.
    BatchShift shift() const;
    QList<BatchPilot> pilotRows() const;
    // Adds a row (pilot and kind preset when given).
    void addRow(const QString &pilotNo = {}, const QString &kind = defaultDutyKind);
    // Empties the form: one shift starting today, one empty pilot row.
    void clear();
    // The posts the buttons run; true when the shifts were written.
    bool save();
    int postedBatches() const { return m_posted; }

public slots:
    void reject() override;

private:
    void saveAndNew();
    void saveAndClose();
    void removeRow();

    std::unique_ptr<Ui::TdlgBatchShift> m_ui;
    const DutyContext m_ctx;  // a copy: the caller's may be a temporary
    QList<PilotChoice> m_pilots;
    int m_posted = 0;
};

}  // namespace twq::pilots::dutywindows
