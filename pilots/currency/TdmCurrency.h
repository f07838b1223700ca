#pragma once

#include "calc/CalendarPeriods.h"
#include "dbmanage/engine/Handlers.h"
#include "pilots/currency/CurrencyWindows.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace twq::core {
class TdmOps;
}
namespace twq::core::options {
class OptionsRecord;
}
namespace twq::dbmanage {
class Query;
class Table;
}  // namespace twq::dbmanage

namespace twq::pilots::currency {

// Where a long build reports how far it got; the program shows them in the working window, an
// empty callback is skipped.
struct CurrencyProgress
{
    std::function<void(const QString &caption, const QString &status)> show;
    std::function<void(const QString &status)> status;
    std::function<void(int percent)> percent;
    std::function<void()> close;
};

// The basis the status table was last built for; an empty date when the cache is invalid.
struct StatusBasis
{
    QDate date;
    int zone = 0;
    bool abbreviated = false;

    bool isValid() const { return date.isValid(); }
};

// The currency module: owns the currency cache (CurSync) and the tables it fills —
// PilotStatus (one row per pilot and category/class/type), PS_TLIFR, PS_Block and
// PS_ChecksDue. Per-period sums are the stored scripts "psTLIFRCalc", "psTL6MCalc" and
// "psBlockCalc", set-based over all pilots; what remains per pilot (the 24-hour figure, the rest
// periods, the 24-hour limit times, the earliest check ride) reads only the newest logbook and
// shift rows, fetched for all pilots in one statement each.
//
// It uses the operations module's connection and reports through its ui; made once by the
// program after the module, it must not outlive it.
class TdmCurrency : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(TdmCurrency)

public:
    TdmCurrency(core::TdmOps &dm, core::options::OptionsRecord &options, QObject *parent = nullptr);
    ~TdmCurrency() override;

    void setProgress(CurrencyProgress progress) { m_progress = std::move(progress); }

    // Marks the cache invalid: the CurSync row is locked quietly (two attempts) and its basis
    // cleared. Nothing when the row is locked elsewhere or the cache is invalid already. Never
    // throws: a failure is reported through the module's ui.
    void Invalidate();

    // Builds the status as of `basis` (local time of `zone`, hours as zones count them). Returns
    // at once when the cache holds that basis already. Abbreviated (the launch wizard's) leaves
    // out the rest periods and the 24-hour limit times. False when a step failed; the failure
    // was reported and the basis stays recorded.
    enum class Mode { Full, Abbreviated };
    bool BuildStatus(int zone, Mode mode, QDate basis);

    // The basis of the cache row (BasisDate, BasisZone, LW); invalid when empty.
    StatusBasis Basis() const;

    // Refills PS_ChecksDue ("psChecksDue"): every check of an active pilot due within 30 days
    // of `today`, overdue ones included. False (and reported) when the script failed.
    bool RunChecksDue(QDate today);
    // Today by the module's clock.
    QDate Today() const;
    // The colours of a listed due date as of today (normal, in grace, expired; the options'
    // grace period).
    calc::ColourRoles DueColours(QDate due) const;
    static constexpr int ChecksDueDays = 30;
    // The list RunChecksDue fills (PS_ChecksDue, in Chk_No order), opened on first use; windows
    // bind to it.
    dbmanage::Table &ChecksDue();

    // The pilot's block figures of the status now built, each with its limit and window, for
    // the crew page's hints: B24H, then B7D … B2Q. Empty while the cache is invalid or the
    // pilot has no status row.
    QList<LimitFigure> LimitFigures(const QString &pilotNo) const;

    static const QString scriptTLIFR, scriptTL6M, scriptBlock, scriptChecksDue;
    static const QString progressCaption;
    static const QString checksDueNote;
    // The warning of a pilot whose 24-hour limit is not above an hour.
    static QString invalidLimitMessage(const QString &lastName);

signals:
    void statusBuilt();
    void checksDueBuilt();

private:
    void ensureCacheRow();
    dbmanage::Table &cacheTable();
    bool writeBasis(const StatusBasis &basis);
    bool runScript(const QString &scriptId, const std::function<void(dbmanage::Query &)> &bind);
    void refreshPilotView();

    // The steps of BuildStatus, in order, over one build's inputs and what it has read so far.
    struct Build;
    bool runSums(Build &b);
    void readPilots(Build &b);
    void readLogbook(Build &b);
    void readRatings(Build &b);
    void readRestAndLimits(Build &b);
    void readNextDayOff(Build &b);
    void readSumTables(Build &b);
    void writeStatus(Build &b);
    void refreshMedicalDue(const QString &pilotNo, const QDate (&due)[3]);

    core::TdmOps &m_dm;
    core::options::OptionsRecord &m_options;
    CurrencyProgress m_progress;
    std::unique_ptr<dbmanage::Table> m_cache;
    std::unique_ptr<dbmanage::Table> m_checksDue;
    std::unique_ptr<dbmanage::Table> m_pilots;  // opened only to write recomputed medical dates
    dbmanage::Subscriptions m_handlers;
};

}  // namespace twq::pilots::currency
