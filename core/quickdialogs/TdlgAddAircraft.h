#pragma once

#include "core/quickdialogs/QuickRecordDialog.h"

#include <memory>
#include <optional>

namespace twq::core::quickdialogs {

namespace Ui {
class TdlgAddAircraft;
}

// A new aircraft from a tail number that is not in a chooser's list. Gives the new aircraft's key
// (Acft_No), nullopt when cancelled or refused.
class TdlgAddAircraft : public QuickRecordDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(TdlgAddAircraft)

public:
    TdlgAddAircraft(core::TdmOps &dm, QWidget *parent = nullptr);
    ~TdlgAddAircraft() override;

    // Appends the record with the typed identifier (upper case); false when the table refused it.
    bool begin(const QString &typed);

    static std::optional<QString> add(core::TdmOps &dm, const QString &typed, QWidget *parent = nullptr);

private:
    std::unique_ptr<Ui::TdlgAddAircraft> m_ui;
};

}  // namespace twq::core::quickdialogs
