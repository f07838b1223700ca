/*
 * Makes a data module on a fresh copied data folder, hooked so that tests can collect its messages
 * and set its clocks. The constructor fills in collecting callbacks, copies the data folder, then
 * connects the module; isValid is true only if every step succeeded. makeModule is also what
 * reopenModule runs after closeModule, on the same folder and set-up.
 */
#include "testsupport/module/ModuleFixture.h"

#include "dbmanage/engine/Rows.h"
#include "testsupport/DataFolders.h"

namespace twq::testsupport {

core::TdmOptions freshAtEveryMove()
{
    core::TdmOptions options;
    options.freshnessIntervalMs = 0;
    return options;
}

ModuleFixture::ModuleFixture(Setup setup) : m_setup(std::move(setup))
{
    // The lists are used only when all four callbacks are empty; a set-up that gives any one of
    // them keeps the others empty.
    if (!m_setup.ui.error && !m_setup.ui.info && !m_setup.ui.warning && !m_setup.ui.beep) {
        m_setup.ui.error = [this](const QString &m) { errors.append(m); };
        m_setup.ui.info = [this](const QString &m) { infos.append(m); };
        m_setup.ui.warning = [this](const QString &m) { warnings.append(m); };
        m_setup.ui.beep = [this] { ++beeps; };
    }
    // Short-circuits: no data folder is copied when the temporary folder failed, and no module is
    // made when the copy failed.
    m_valid = m_folder.isValid() && makeDataFolder(m_folder.path()) && makeModule();
}

bool ModuleFixture::makeModule()
{
    core::TdmOptions hooks;
    hooks.retryDelayMs = m_setup.retryDelayMs;
    hooks.freshnessIntervalMs = 0;  // every move sees what another connection committed
    // The hooks read the fixture's clock members at each call, so a test may set or clear them
    // after the module exists.
    hooks.localClock = [this] { return localClock ? localClock() : QDateTime::currentDateTime(); };
    hooks.utcClock = [this] { return utcClock ? utcClock() : QDateTime::currentDateTimeUtc(); };
    m_dm = std::make_unique<core::TdmOps>(m_setup.ui, hooks);
    if (!m_setup.workstationIni.isEmpty())
        m_dm->workstation().Bind(m_setup.workstationIni);
    // A connection failure throws; it is logged and turned into an invalid fixture.
    try {
        m_dm->ConnectOps(m_folder.path());
        if (m_setup.connectHome)
            m_dm->ConnectHome(binDir());
    } catch (const std::exception &e) {
        qWarning("ModuleFixture: %s", e.what());
        return false;
    }
    if (m_setup.optionsRecord)
        m_options = std::make_unique<core::options::OptionsRecord>(*m_dm);
    return true;
}

bool ModuleFixture::reopenModule(const QString &workstationIni)
{
    closeModule();
    // Without a new file, the previous workstation file is bound again.
    if (!workstationIni.isEmpty())
        m_setup.workstationIni = workstationIni;
    m_valid = makeModule();
    return m_valid;
}

ModuleFixture::~ModuleFixture()
{
    closeModule();
}

void ModuleFixture::closeModule()
{
    // The options record is built on the module, so it goes first.
    m_options.reset();
    m_dm.reset();
}

void ModuleFixture::exec(const QString &sql, const QVariantList &binds)
{
    m_dm->adcOps.execute(sql, binds);
}

QVariant ModuleFixture::scalar(const QString &sql, const QVariantList &binds)
{
    return dbmanage::scalar(m_dm->adcOps, sql, binds);
}

}  // namespace twq::testsupport
