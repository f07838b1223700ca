#pragma once

#include <QDialog>

#include <functional>
#include <memory>

namespace twq::core {
class TdmOps;
}
namespace twq::dbmanage {
class Table;
}
namespace twq::core::dataui {
class DatasetModel;
}

namespace Ui {
class TfrmAirports;
}

namespace twq::flights {
class AirportRules;
}

namespace twq::flights::airports {

// The airport list: find by identifier, name, city, state or country; add, edit and delete
// airports. The latitude and longitude are worked out from their degree, minute, second and
// hemisphere fields as these change (the leg time rules on tblAirports); the decimal values are
// shown, never typed. Changes need the caller's permission check (`mayChange`).
class TfrmAirports : public QDialog
{
    Q_OBJECT

public:
    TfrmAirports(core::TdmOps &dm, std::function<bool()> mayChange, QWidget *parent = nullptr);
    ~TfrmAirports() override;

    // Opens the window on a new airport with this identifier (the add-airport form of the launch
    // wizard); returns the identifier posted, or empty when cancelled or refused by `mayChange`.
    static QString AddAirport(core::TdmOps &dm, const QString &typedId, std::function<bool()> mayChange,
                              QWidget *parent = nullptr);

    bool newAirport();
    bool editAirport();
    bool saveAirport();
    void cancelAirport();
    bool deleteAirport();
    bool find(const QString &text);

protected:
    void reject() override;

private:
    void updateButtons();
    QString findField() const;

    std::unique_ptr<Ui::TfrmAirports> m_ui;
    core::TdmOps &m_dm;
    dbmanage::Table &m_table;
    std::function<bool()> m_mayChange;
    std::unique_ptr<AirportRules> m_rules;  // the list's record rules while the window is open
    core::dataui::DatasetModel *m_model = nullptr;
    bool m_addOnly = false;
    QString m_added;
};

}  // namespace twq::flights::airports
