#pragma once

#include <QWidget>

#include <memory>

namespace twq::core::dataui {
class DatasetModel;
}
namespace twq::pilots::currency {
class TdmCurrency;
}

namespace twq::pilots::checksdue {

namespace Ui {
class TfrmChecksDue;
}

// The list of pilot checks coming due (PS_ChecksDue): pilot, what is due and when, soonest
// first. Refresh runs the scan again. The currency module must outlive the window.
class TfrmChecksDue : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(TfrmChecksDue)

public:
    explicit TfrmChecksDue(currency::TdmCurrency &currency, QWidget *parent = nullptr);
    ~TfrmChecksDue() override;

    // Rows shown now.
    int rowCount() const;

private:
    void bindList();
    void refresh();
    void showCount();

    std::unique_ptr<Ui::TfrmChecksDue> m_ui;
    currency::TdmCurrency &m_currency;
    core::dataui::DatasetModel *m_model = nullptr;
};

}  // namespace twq::pilots::checksdue
