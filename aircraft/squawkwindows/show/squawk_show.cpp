// Shows the squawk, DMI and carry-over lists of one aircraft of a data folder as the aircraft
// window's tabs will, with every permission, for looking at them on a screen:
//   squawk_show DATAFOLDER PROGRAMFOLDER [TAIL [squawks|dmis|carryovers [edit]]]
#include "aircraft/AircraftRules.h"
#include "aircraft/Squawks.h"
#include "aircraft/squawkwindows/SquawkPanels.h"
#include "core/catalogue/Components.h"
#include "core/datamodule/TdmOps.h"
#include "core/helpers/Messages.h"
#include "core/options/OptionsRecord.h"
#include "dbmanage/engine/EngineError.h"
#include "dbmanage/engine/Table.h"

#include <QApplication>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;
namespace sw = twq::aircraft::squawkwindows;
namespace component = twq::core::component;

// Runs the three lists outside the program: it builds a data module whose messages go to the
// shared message helpers, acting as user MECHANIC. It connects the program folder (third argument)
// before the data folder (second), opens the operations tables and locates the aircraft. Then it
// shows one tab per list and runs the event loop. It exits with 2 on a short command line, 1 when
// connecting or opening fails, or else with the event loop's code.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The arguments list includes the program name at index 0, so fewer than 3 entries means one
    // of the two folders is missing.
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: squawk_show DATAFOLDER PROGRAMFOLDER [TAIL [squawks|dmis|carryovers [edit]]]\n");
        return 2;
    }
    twq::core::DataModuleUi ui;
    ui.error = [](const QString &m) { twq::core::helpers::error(m); };
    ui.info = [](const QString &m) { twq::core::helpers::inform(m); };
    ui.warning = [](const QString &m) { twq::core::helpers::warn(m); };
    twq::core::TdmOps dm(ui);
    dm.userName = u"MECHANIC"_s;
    twq::core::options::OptionsRecord options(dm);
    twq::aircraft::AircraftRules aircraftRules(dm, options);
    twq::aircraft::SquawkRules squawkRules(dm, options, aircraftRules);
    // A failed connection surfaces as a twq::Error whose message goes to stderr before exiting
    // with 1.
    try {
        dm.ConnectHome(args.at(2));
        dm.ConnectOps(args.at(1));
    } catch (const twq::Error &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    if (!dm.OpenOpsTables())
        return 1;
    // With no TAIL argument the tool shows N241TW.
    const QString tail = args.value(3, u"N241TW"_s);
    dm.table(component::tblAircraft)->locate({u"Acft_ID"_s}, {tail});

    QTabWidget window;
    window.setWindowTitle(u"Aircraft Record: "_s + tail);
    // Permission callback that grants every code, so each panel command is available.
    const auto all = [](int) { return true; };
    auto *squawks = new sw::SquawksPanel(dm, options);
    auto *dmis = new sw::DmisPanel(dm, options);
    auto *carryovers = new sw::CarryoversPanel(dm, options);
    for (sw::DeferralListPanel *panel :
         {static_cast<sw::DeferralListPanel *>(squawks), static_cast<sw::DeferralListPanel *>(dmis),
          static_cast<sw::DeferralListPanel *>(carryovers)}) {
        panel->attach(squawkRules, all);
        const int tab = window.addTab(panel, panel->tabCaption());
        // The tab index is captured by value, so each panel's caption change renames only its own
        // tab.
        QObject::connect(panel, &sw::DeferralListPanel::tabCaptionChanged, &window,
                         [&window, tab](const QString &caption) { window.setTabText(tab, caption); });
    }
    const QString page = args.value(4);
    // Any page word other than "dmis" or "carryovers", including none at all, shows the squawks
    // tab.
    sw::DeferralListPanel *shown = page == u"dmis"_s         ? static_cast<sw::DeferralListPanel *>(dmis)
                                   : page == u"carryovers"_s ? static_cast<sw::DeferralListPanel *>(carryovers)
                                                             : squawks;
    window.setCurrentWidget(shown);
    window.resize(1240, 520);
    window.move(10, 10);
    window.show();
    if (args.value(5) == u"edit"_s)
        QTimer::singleShot(300, shown, [shown] { shown->EditRecord(); });
    const int rc = app.exec();
    // The tables are closed only after the event loop has returned.
    dm.CloseOpsTables();
    return rc;
}
