// "maintpreview DATAFOLDER [--dialog|--list KIND|--copy]": the maintenance panel on a data folder,
// in a window of its own with a tail-number choice, for looking at the panel, the item dialog
// and the list editor before the aircraft window embeds them. A developer's tool: it is not
// shipped with the programs.
#include "aircraft/AircraftRules.h"
#include "aircraft/itemwindows/MaintItemsPanel.h"
#include "aircraft/itemwindows/TdlgListEditor.h"
#include "aircraft/MaintItems.h"
#include "core/catalogue/Components.h"
#include "core/datamodule/TdmOps.h"
#include "core/helpers/Messages.h"
#include "core/options/OptionsRecord.h"
#include "dbmanage/engine/Table.h"
#include "dbmanage/structure/Schema.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

using namespace twq;
using namespace Qt::Literals::StringLiterals;
namespace field = twq::schema::field;
namespace component = twq::core::component;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: maintpreview DATAFOLDER [--dialog|--list KIND|--copy]\n");
        // Exit code 2 means a usage error; 1 is kept for a data folder that cannot be connected or
        // opened.
        return 2;
    }
    core::DataModuleUi ui;
    ui.error = [](const QString &m) { core::helpers::error(m); };
    core::TdmOps dm(ui);
    dm.userName = u"MECHANIC"_s;
    core::options::OptionsRecord options(dm);
    aircraft::AircraftRules rules(dm, options);
    aircraft::MaintItemRules items(dm, options, rules);
    bool ok = core::helpers::reportErrors([&] {
        // Home data comes from the bin folder beside the executable's folder, and ops data from
        // the folder in the first argument.
        dm.ConnectHome(QCoreApplication::applicationDirPath() + u"/../bin/"_s);
        dm.ConnectOps(args.at(1));
    });
    if (!ok || !dm.OpenOpsTables())
        return 1;

    QWidget window;
    window.setWindowTitle(u"Aircraft Record"_s);
    auto *layout = new QVBoxLayout(&window);
    auto *tails = new QComboBox(&window);
    dbmanage::Table &aircraft = *dm.table(component::tblAircraft);
    // Each tail number is shown with the aircraft's Acft_No as item data, which is the key that
    // locate() uses below.
    for (aircraft.first(); !aircraft.eof(); aircraft.next())
        tails->addItem(aircraft[field::Acft_ID].asString(), aircraft[field::Acft_No].value());
    // Going back to the first record keeps the current aircraft in step with the combo's first
    // entry.
    aircraft.first();
    QObject::connect(tails, &QComboBox::activated, &window, [&aircraft, tails](int i) {
        core::helpers::reportErrors([&] { aircraft.locate({u"Acft_No"_s}, {tails->itemData(i)}); });
    });
    auto *panel = new aircraft::itemwindows::MaintItemsPanel(items, &window);
    auto *caption = new QLabel(panel->tabCaption(), &window);
    QObject::connect(panel, &aircraft::itemwindows::MaintItemsPanel::tabCaptionChanged, caption, &QLabel::setText);
    layout->addWidget(tails);
    layout->addWidget(caption);
    layout->addWidget(panel);
    window.resize(900, 420);
    window.show();
    // The 300 ms delay lets the window show before the dialog opens on top of it.
    if (args.contains(u"--dialog"_s))
        QTimer::singleShot(300, panel, [panel] { panel->EditItem(); });
    if (args.contains(u"--copy"_s))
        QTimer::singleShot(300, panel, [panel] { panel->CopyFromAircraft(); });
    if (const qsizetype at = args.indexOf(u"--list"_s); at >= 0 && at + 1 < args.size()) {
        // KIND is the argument after --list; text that is not a number gives 0.
        const int kind = args.at(at + 1).toInt();
        QTimer::singleShot(300, &window, [&dm, &window, kind] {
            aircraft::itemwindows::TdlgListEditor dialog(dm, aircraft::TItemType(kind), &window);
            dialog.FAllowEdit = true;
            dialog.FSelecting = true;
            // The picker opens in multi-pick mode with two codes preselected as comma text.
            dialog.FItemString = u"INS,RPL"_s;
            dialog.exec();
        });
    }
    const int code = app.exec();
    // The tables are closed and the connection dropped only after the event loop ends, while the
    // panel still exists.
    dm.CloseOpsTables();
    dm.DisconnectOps();
    return code;
}
