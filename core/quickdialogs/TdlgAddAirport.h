#pragma once

#include "core/quickdialogs/QuickRecordDialog.h"

#include <memory>
#include <optional>

namespace twq::core::quickdialogs {

namespace Ui {
class TdlgAddAirport;
}

// A new airport from an identifier that is not in a chooser's list. Gives the new airport's
// identifier, nullopt when cancelled or refused.
class TdlgAddAirport : public QuickRecordDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(TdlgAddAirport)

public:
    TdlgAddAirport(core::TdmOps &dm, QWidget *parent = nullptr);
    ~TdlgAddAirport() override;

    // Appends the record with the typed identifier (upper case); false when the table refused it.
    bool begin(const QString &typed);

    static std::optional<QString> add(core::TdmOps &dm, const QString &typed, QWidget *parent = nullptr);

private:
    std::unique_ptr<Ui::TdlgAddAirport> m_ui;
};

}  // namespace twq::core::quickdialogs
