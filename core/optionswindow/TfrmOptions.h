#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

namespace twq::dbmanage {
class Table;
}

namespace twq::core {
class TdmOps;
}

namespace twq::core::options {
class OptionsRecord;
}

namespace twq::core::optionswindow {

namespace Ui {
class TfrmOptions;
}

// The pages the program opens the options window on, each with its own caption and size.
enum class OptionsPage { Program = 0, FlightLog = 1, PilotRecords = 2, AircraftRecords = 3, Report = 4 };

// The options window: every field of the company-wide options record (tblOptions), one page
// at a time.
//
// It browses until "Edit": the fields show the button face, the colour boxes are disabled and
// the buttons read "Edit" and "Close". "Edit" asks for the permission OPOpn (the callback
// itself tells a refused user why), locks the record (2 attempts, with the lock message) and
// makes it sticky; the fields then show the window colour and the buttons read "Save",
// "Save && Close" and "Cancel". The mode follows the record's state, so a post or cancel made
// elsewhere brings the window back to browsing. Saving posts through the data module, whose
// options rules reload the options and apply them program-wide. Closing the window while
// editing posts the pending changes (cancelled when the post fails), as record windows do.
class TfrmOptions : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(TfrmOptions)

public:
    using PermissionCheck = std::function<bool(int permissionCode)>;

    // The data module and the options rules must outlive the window. An empty permission check
    // refuses editing.
    TfrmOptions(TdmOps &dm, options::OptionsRecord &optionsRecord, PermissionCheck hasPermission,
                QWidget *parent = nullptr);
    ~TfrmOptions() override;

    // Caption, page and size of a page, then shows and raises the window.
    void openOnPage(OptionsPage page);
    // The same without showing.
    void setPage(OptionsPage page);
    OptionsPage page() const;

    static QString pageCaption(OptionsPage page);
    static QSize pageSize(OptionsPage page);

    bool isEditing() const;

    // The three buttons, as the user presses them.
    void edit();
    bool save();
    void saveAndClose();
    void cancelOrClose();

public slots:
    void reject() override;

private:
    void bindFields();
    void fillChoices();
    void followState();
    void showRoundingGrid();
    void firstButton();

    std::unique_ptr<Ui::TfrmOptions> m_ui;
    TdmOps &m_dm;
    options::OptionsRecord &m_options;
    PermissionCheck m_hasPermission;
    dbmanage::Table *m_table;
};

}  // namespace twq::core::optionswindow
