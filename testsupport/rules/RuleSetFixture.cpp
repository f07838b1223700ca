/*
 * Adds the program's rule set to a module fixture, acting for an unrestricted session that reports
 * through the module's own callbacks.
 */
#include "testsupport/rules/RuleSetFixture.h"

namespace twq::testsupport {

RuleSetFixture::RuleSetFixture(ModuleFixture::Setup setup) : m_module(std::move(setup))
{
    // On an invalid module, neither the session nor the rules are made.
    if (!m_module.isValid())
        return;
    m_user = std::make_unique<core::login::UserSession>(m_module.dm().ui());
    // The session is made unrestricted before the rule set is built on it.
    m_user->setUnrestricted();
    m_rules = std::make_unique<apps::ruleset::RuleSet>(m_module.dm(), m_module.options(), *m_user);
}

RuleSetFixture::~RuleSetFixture() = default;

}  // namespace twq::testsupport
