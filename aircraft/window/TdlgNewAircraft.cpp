/*
 * Runs a paged wizard over an in-memory NewAircraftRecord. Every FieldLink whose widget has a
 * dataField property is bound to that record's MemTable. Pages change only through showPage, and
 * clicks on the tabs are undone. Each change to the record reruns followRecord, which removes red
 * marks from fields that are now filled and shows or hides engine rows and the Hobbs, APU and A/C
 * panels. checkPage commits the widgets and marks the missing fields of the shown page. Prev and
 * Next need that check to pass. Ok also requires the Description and Baseline pages to have no
 * missing fields, then writes the aircraft through AircraftOps::NewAircraft and accepts only when
 * an aircraft number comes back.
 */
#include "aircraft/window/TdlgNewAircraft.h"

#include "core/dataui/FieldLink.h"
#include "core/dataui/FieldLookupCombo.h"
#include "core/helpers/Messages.h"
#include "core/helpers/WorkingWindow.h"
#include "ui_TdlgNewAircraft.h"

#include <QLabel>
#include <QScopedValueRollback>
#include <QScopeGuard>

#include <tuple>

using namespace Qt::Literals::StringLiterals;

namespace twq::aircraft::window {

TdlgNewAircraft::TdlgNewAircraft(AircraftOps &ops, QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TdlgNewAircraft>()), m_ops(ops)
{
    m_ui->setupUi(this);
    // The record asks AircraftOps, through this callback, how many engines a given type has.
    m_record.setEnginesOfType([this](const QString &type) { return m_ops.EnginesOfType(type); });
    dbmanage::MemTable &record = m_record.record();
    const QList<core::dataui::FieldLink *> links = findChildren<core::dataui::FieldLink *>();
    for (core::dataui::FieldLink *link : links) {
        // A widget without a dataField stays unbound but still reports refused writes below.
        const QString field = link->widget()->property("dataField").toString();
        if (!field.isEmpty())
            link->bind(&record, field);
        connect(link, &core::dataui::FieldLink::writeRefused, this,
                [](const QString &message) { core::helpers::error(message); });
    }
    // Each lookup combo is given its list, its key column and the columns it shows.
    m_ui->Acft_Type->setLookup(&m_ops.types(), u"Acft_Type"_s, {u"Acft_Type"_s, u"Manufacturer"_s, u"Model"_s});
    m_ui->Category->setLookup(&m_ops.categories(), u"Category"_s, {u"Category"_s, u"Description"_s});
    m_ui->Class->setLookup(&m_ops.classes(), u"Class"_s, {u"Class"_s, u"Description"_s});

    connect(m_ui->btnPrev, &QPushButton::clicked, this, [this] { core::helpers::reportErrors([this] { Prev(); }); });
    connect(m_ui->btnNext, &QPushButton::clicked, this, [this] { core::helpers::reportErrors([this] { Next(); }); });
    connect(m_ui->btnOk, &QPushButton::clicked, this, [this] { core::helpers::reportErrors([this] { Ok(); }); });
    connect(m_ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The pages are filled in order: a click on a tab goes back to the page shown.
    connect(m_ui->pages, &QTabWidget::currentChanged, this, [this](int index) {
        // m_moving is true only while showPage itself changes the tab, and that change must stand.
        if (m_moving)
            return;
        // Blocks the tab widget's signals so that turning back to the shown page does not run this
        // slot again.
        const QSignalBlocker block(m_ui->pages);
        m_ui->pages->setCurrentIndex(int(page()));
        core::helpers::inform(tr(useButtonsMessage));
        Q_UNUSED(index);
    });
    // Every field change reruns followRecord, so choosing a type with more engines shows their
    // rows at once.
    connect(&record, &dbmanage::Dataset::dataChanged, this, [this](dbmanage::Field *) { followRecord(); });
    showPage(Page::Description);
    // Matches the visible panels to the still-empty record before the first edit.
    followRecord();
}

TdlgNewAircraft::~TdlgNewAircraft() = default;

// The page the wizard is on, as set by showPage, and not whatever tab Qt last showed.
TdlgNewAircraft::Page TdlgNewAircraft::page() const
{
    return m_shownPage;
}

void TdlgNewAircraft::showPage(Page p)
{
    m_shownPage = p;
    {
        // The rollback restores m_moving to false when this block ends, so only this one index
        // change is ignored by the tab slot.
        const QScopedValueRollback moving(m_moving, true);
        m_ui->pages->setCurrentIndex(int(p));
    }
    // int(Page) is used as the tab index, so the enum's values must follow the tab order. Prev is
    // off on the first page. Next is off and OK is on only on Baseline.
    m_ui->btnPrev->setEnabled(p != Page::Description);
    m_ui->btnNext->setEnabled(p != Page::Baseline);
    m_ui->btnOk->setEnabled(p == Page::Baseline);
    // The default button is OK on Baseline and Next elsewhere, so Enter always moves forward.
    m_ui->btnOk->setDefault(p == Page::Baseline);
    m_ui->btnNext->setDefault(p != Page::Baseline);
}

// What is shown follows what the aircraft has: engine rows, the Hobbs, APU and A/C panels and
// their baseline values.
void TdlgNewAircraft::followRecord()
{
    // A mark goes as soon as its field is filled; new marks wait for the next check.
    if (!m_missing.isEmpty()) {
        // Only removes marks here and leaves m_missing as it is. Filling a marked Acft_Type clears
        // its label now, while a field that became missing gets no mark until checkPage runs.
        const QStringList still = m_record.missingFields(page());
        for (const QString &field : std::as_const(m_missing))
            if (!still.contains(field))
                if (auto *l = findChild<QLabel *>(u"lbl_"_s + field))
                    l->setStyleSheet(QString());
    }
    const int engines = m_record.engineCount();
    for (int n = 1; n <= 4; ++n) {
        // No engine count, or zero, still shows engine 1. Any count above 4 shows all four rows.
        const bool shown = n <= qMax(engines, 1);
        // Names that no widget on the form carries are skipped by the null check.
        for (const QString &name : {u"lblEngine%1"_s.arg(n), u"E%1_Inst_Date"_s.arg(n), u"E%1_Inst_AcftHrs"_s.arg(n),
                                    u"E%1_Inst_AcftCyc"_s.arg(n), u"E%1_Inst_Hrs"_s.arg(n), u"E%1_Inst_Cyc"_s.arg(n)})
            if (auto *w = findChild<QWidget *>(name))
                w->setVisible(shown);
    }
    m_ui->panelHobbs->setVisible(m_record.hasHobbs());
    m_ui->panelAPU->setVisible(m_record.hasAPU());
    m_ui->panelAC->setVisible(m_record.hasAC());
    // The baseline label and edit of each system follow the same flag as its panel.
    for (const auto &[label, edit, shown] :
         {std::tuple{m_ui->lbl_Baseline_Hobbs, static_cast<QWidget *>(m_ui->Baseline_Hobbs), m_record.hasHobbs()},
          std::tuple{m_ui->lbl_Baseline_APU_Hrs, static_cast<QWidget *>(m_ui->Baseline_APU_Hrs), m_record.hasAPU()},
          std::tuple{m_ui->lbl_Baseline_APU_Cyc, static_cast<QWidget *>(m_ui->Baseline_APU_Cyc), m_record.hasAPU()},
          std::tuple{m_ui->lbl_Baseline_AC_Hrs, static_cast<QWidget *>(m_ui->Baseline_AC_Hrs), m_record.hasAC()}}) {
        label->setVisible(shown);
        edit->setVisible(shown);
    }
}

bool TdlgNewAircraft::checkPage()
{
    // Committing first makes values that were typed but not yet written count as filled.
    core::dataui::FieldLink::commitAll(this);
    // Clear the marks of this page, then mark what is missing now.
    for (const QString &field : std::as_const(m_missing))
        if (auto *l = findChild<QLabel *>(u"lbl_"_s + field))
            l->setStyleSheet(QString());
    // The list is replaced with the fields missing on the shown page only. The marks of the page
    // left behind were cleared just above.
    m_missing = m_record.missingFields(page());
    for (const QString &field : std::as_const(m_missing))
        if (auto *l = findChild<QLabel *>(u"lbl_"_s + field))
            l->setStyleSheet(u"color: red;"_s);
    if (m_missing.isEmpty()) {
        m_ui->message->clear();
        return true;
    }
    // The text shows both in the form's message line and in a warning box.
    m_ui->message->setText(tr(incompleteMessage));
    core::helpers::warn(tr(incompleteMessage));
    return false;
}

void TdlgNewAircraft::Prev()
{
    // Going back also requires the current page to be complete, so no page is left with missing
    // values.
    if (page() == Page::Description || !checkPage())
        return;
    // Relies on the pages being numbered consecutively: Baseline minus one is the page before it.
    showPage(Page(int(page()) - 1));
}

void TdlgNewAircraft::Next()
{
    if (page() == Page::Baseline || !checkPage())
        return;
    showPage(Page(int(page()) + 1));
}

void TdlgNewAircraft::Ok()
{
    // Every page must hold, whichever the user last looked at.
    for (Page p : {Page::Description, Page::Baseline}) {
        // The first page with missing fields is shown and its fields are marked. Nothing is
        // written.
        if (!m_record.missingFields(p).isEmpty()) {
            showPage(p);
            checkPage();
            return;
        }
    }
    // All checked pages are complete here. This call clears the shown page's marks and message.
    checkPage();
    core::helpers::WorkingWindow::show(tr("Creating new aircraft record..."));
    // The guard closes the working window even when NewAircraft throws.
    const auto closeWorking = qScopeGuard([] { core::helpers::WorkingWindow::close(); });
    m_created = m_ops.NewAircraft(m_record);
    // An empty result leaves the dialog open and createdAircraft empty.
    if (!m_created.isEmpty())
        accept();
}

bool TdlgNewAircraft::isMarkedMissing(const QString &field) const
{
    const auto *l = findChild<QLabel *>(u"lbl_"_s + field);
    // A label counts as marked when its style sheet mentions red, as checkPage sets it.
    return l && l->styleSheet().contains(u"red"_s);
}

QString TdlgNewAircraft::message() const
{
    return m_ui->message->text();
}

}  // namespace twq::aircraft::window
