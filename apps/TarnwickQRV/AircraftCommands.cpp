/*
 * Puts the main window's Aircraft command in a holder object that is a child of the main window.
 * On its first permitted open, the holder builds the aircraft window, adds the maintenance-items
 * tab and the squawk, DMI and carry-over tabs, and registers it as a records window. Later opens
 * reuse and re-show that same window. The connection state on each log-on switches the command on
 * or off. aircraftWindow finds the holder again by its object name, so it returns nullptr until
 * the install has run and the window has been opened.
 */
#include "apps/TarnwickQRV/AircraftCommands.h"

#include "aircraft/AircraftOps.h"
#include "aircraft/itemwindows/MaintItemsPanel.h"
#include "aircraft/MaintItems.h"
#include "aircraft/squawkwindows/SquawkPanels.h"
#include "aircraft/window/TfrmAircraft.h"
#include "core/datamodule/TdmOps.h"
#include "core/helpers/Messages.h"
#include "core/login/Permissions.h"
#include "core/login/UserSession.h"
#include "core/mainwindow/TfrmMain.h"
#include "core/optionswindow/TfrmOptions.h"

#include <QPointer>

using namespace Qt::Literals::StringLiterals;

namespace twq::apps {

namespace {

// The same name is set on the holder and searched for by aircraftWindow; the two must stay equal.
const char *const holderName = "aircraftCommands";
namespace Permission = core::login::Permission;
using core::mainwindow::MainCommand;

// What the commands keep: the operations and the window, the window going first.
class AircraftCommands : public QObject
{
public:
    // Parented to the main window, so Qt destroys the holder, and with it the window, when the
    // main window goes.
    AircraftCommands(core::mainwindow::TfrmMain &main, core::TdmOps &dm, core::options::OptionsRecord &options,
                     aircraft::AircraftOps &ops, aircraft::MaintItemRules &maintenance, aircraft::SquawkRules &squawks)
        : QObject(&main),
          m_main(main),
          m_dm(dm),
          m_options(options),
          m_ops(ops),
          m_maintenance(maintenance),
          m_squawks(squawks)
    {
        setObjectName(QString::fromLatin1(holderName));
    }
    // The QPointer gives null if the window is already destroyed, so only a live window is deleted
    // here.
    ~AircraftCommands() override { delete m_window.data(); }

    // Null until the first permitted open, or once the window has been destroyed.
    aircraft::window::TfrmAircraft *window() const { return m_window; }

    void open()
    {
        // Permission is asked only while connected, because the || stops at the first failing
        // test.
        if (!m_main.isConnected() || !m_main.session().HasPermission(Permission::ACOpn, core::Tell::User))
            return;
        // The window is made once. With delete-on-close off, closing only hides it, so the pointer
        // stays valid for the next open.
        if (!m_window) {
            m_window = new aircraft::window::TfrmAircraft(m_dm, m_options, m_ops, m_main.session(), &m_main);
            m_window->setAttribute(Qt::WA_DeleteOnClose, false);
            // Opens the main options and, when that is the options window type, turns it to the
            // aircraft records page.
            m_window->showOptions = [this] {
                m_main.ShowOptions();
                if (auto *options = qobject_cast<core::optionswindow::TfrmOptions *>(m_main.optionsWindow()))
                    options->openOnPage(core::optionswindow::OptionsPage::AircraftRecords);
            };
            // The tabs are added before registration, so the window is complete when the main
            // window starts tracking it.
            addPanels();
            m_main.registerRecordsWindow(m_window);
        }
        // Runs on every open, and raise/activate bring an already open window to the front.
        m_window->EnableControls();
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
    }

private:
    // The tabs of the other subsystems, in the window's order.
    void addPanels()
    {
        auto *items = new aircraft::itemwindows::MaintItemsPanel(m_maintenance);
        items->setPermissionCheck([this](int code) { return m_main.session().HasPermission(code, core::Tell::User); });
        m_window->addPanel(items->tabCaption(), items, items->menu());
        // The window is the connection context, so the caption link ends with the window.
        QObject::connect(items, &aircraft::itemwindows::MaintItemsPanel::tabCaptionChanged, m_window,
                         [window = m_window.data(), items](const QString &caption) {
            window->setPanelCaption(items, caption);
        });
        // The window's signal drives whether the items panel's commands are usable.
        QObject::connect(m_window, &aircraft::window::TfrmAircraft::aircraftCommandsEnabled, items,
                         &aircraft::itemwindows::MaintItemsPanel::setCommandsEnabled);
        // Each closer reports whether it closed a dialog; this one returns the panel's own answer.
        m_window->addDialogCloser([items] { return items->closeOpenDialog(); });

        using namespace aircraft::squawkwindows;
        const auto permission = [this](int code) { return m_main.session().HasPermission(code, core::Tell::User); };
        // Squawks, DMIs and carry-overs, in this tab order, after the maintenance items. Each is
        // tied to the squawk rules and the same permission check.
        for (DeferralListPanel *list : std::initializer_list<DeferralListPanel *>{
                 new SquawksPanel(m_dm, m_options), new DmisPanel(m_dm, m_options),
                 new CarryoversPanel(m_dm, m_options)}) {
            list->attach(m_squawks, permission);
            m_window->addPanel(list->tabCaption(), list);
            QObject::connect(list, &DeferralListPanel::tabCaptionChanged, m_window,
                             [window = m_window.data(), list](const QString &caption) {
                window->setPanelCaption(list, caption);
            });
            // Returns false when the list has no open dialog, and true after closing one.
            m_window->addDialogCloser([list] {
                QDialog *dialog = list->openDialog();
                if (!dialog)
                    return false;
                dialog->close();
                return true;
            });
        }
        // Called once every tab is in place, so the enabling covers the new panels too.
        m_window->EnableControls();
    }

    core::mainwindow::TfrmMain &m_main;
    core::TdmOps &m_dm;
    core::options::OptionsRecord &m_options;
    aircraft::AircraftOps &m_ops;
    aircraft::MaintItemRules &m_maintenance;
    aircraft::SquawkRules &m_squawks;
    // Becomes null by itself when the window is destroyed, which tells open to build a new one.
    QPointer<aircraft::window::TfrmAircraft> m_window;
};

}  // namespace

void InstallAircraftCommands(core::mainwindow::TfrmMain &main, core::TdmOps &dm, core::options::OptionsRecord &options,
                             aircraft::AircraftOps &ops, aircraft::MaintItemRules &maintenance,
                             aircraft::SquawkRules &squawks)
{
    auto *commands = new AircraftCommands(main, dm, options, ops, maintenance, squawks);
    // The holder is the handler's context, so the command stops calling open once the holder is
    // gone.
    main.onCommand(MainCommand::Aircraft, commands, [commands] { commands->open(); });
    // The main window switches its commands off and on at each log-on; this one is live.
    QObject::connect(&main, &core::mainwindow::TfrmMain::loggedOn, commands,
                     [&main](bool connected) { main.setCommandEnabled(MainCommand::Aircraft, connected); });
}

// Searches only the direct children of the main window, matching the name set in the constructor.
aircraft::window::TfrmAircraft *aircraftWindow(const core::mainwindow::TfrmMain &main)
{
    const auto *commands
        = main.findChild<AircraftCommands *>(QString::fromLatin1(holderName), Qt::FindDirectChildrenOnly);
    return commands ? commands->window() : nullptr;
}

}  // namespace twq::apps
