#pragma once

#include "aircraft/AircraftOps.h"

#include <QDialog>

#include <memory>

namespace twq::aircraft::window {

namespace Ui {
class TdlgNewAircraft;
}

// "New Aircraft Wizard": three pages (description, installation, baseline) over an in-memory
// record, moved only by Prev and Next. Leaving a page or pressing OK checks the page: missing
// values turn their labels red. OK writes the aircraft with its baseline log entry
// (AircraftOps::NewAircraft); the dialog stays open when that fails.
class TdlgNewAircraft : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(TdlgNewAircraft)

public:
    using Page = NewAircraftRecord::Page;

    TdlgNewAircraft(AircraftOps &ops, QWidget *parent = nullptr);
    ~TdlgNewAircraft() override;

    static constexpr const char *incompleteMessage = "Please complete the required fields highlighted in red.";
    static constexpr const char *useButtonsMessage = "Use Prev/Next buttons below.";

    NewAircraftRecord &wizard() { return m_record; }
    Page page() const;
    // The buttons, as a user presses them.
    void Prev();
    void Next();
    void Ok();
    // The Acft_No of the aircraft written by OK; empty until then.
    QString createdAircraft() const { return m_created; }
    // Whether the label of a field is drawn red (missing on the last check).
    bool isMarkedMissing(const QString &field) const;
    QString message() const;

private:
    bool checkPage();
    void showPage(Page page);
    void followRecord();

    std::unique_ptr<Ui::TdlgNewAircraft> m_ui;
    AircraftOps &m_ops;
    NewAircraftRecord m_record;
    QStringList m_missing;
    QString m_created;
    Page m_shownPage = Page::Description;
    bool m_moving = false;
};

}  // namespace twq::aircraft::window
