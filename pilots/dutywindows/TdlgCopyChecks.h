#pragma once

#include "pilots/DutyRules.h"
#include "pilots/dutywindows/DutyDialogs.h"

#include <QDialog>

#include <memory>

namespace twq::pilots::dutywindows {

namespace Ui {
class TdlgCopyChecks;
}

// "Copy Pilot Checks": what to copy, from which pilot, to the pilot shown.
class TdlgCopyChecks : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(TdlgCopyChecks)

public:
    TdlgCopyChecks(const DutyContext &ctx, CopyChoice preset, QWidget *parent = nullptr);
    ~TdlgCopyChecks() override;

    CopyChoice choice() const;
    void setChoice(CopyChoice choice);
    // The pilot chosen in "From" (empty when none).
    QString fromPilotNo() const;
    void setFromPilot(const QString &pilotNo);

private:
    std::unique_ptr<Ui::TdlgCopyChecks> m_ui;
};

}  // namespace twq::pilots::dutywindows
