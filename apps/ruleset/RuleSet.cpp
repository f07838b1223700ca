/*
 * Builds each rule object in member order, handing later ones references to those built before. It
 * then links the pilot rules to the currency module; the destructor is defaulted here.
 */
#include "apps/ruleset/RuleSet.h"

namespace twq::apps::ruleset {

RuleSet::RuleSet(core::TdmOps &dm, core::options::OptionsRecord &options, core::login::UserSession &user)
    : m_legTimes(dm, options),
      m_flightLogs(dm, options, m_legTimes),
      m_pilots(dm, options),
      m_duty(dm, options, m_pilots),
      m_aircraft(dm, options),
      m_squawks(dm, options, m_aircraft),
      m_fuelPerDiem(dm, options),
      m_maintItems(dm, options, m_aircraft),
      m_aircraftOps(dm, options, m_aircraft),
      m_currency(dm, options),
      m_closing(dm, options, m_flightLogs, m_fuelPerDiem, m_pilots, m_aircraft, m_squawks, user)
{
    // Set after all members exist; the captured `this` ties the callback to this RuleSet's
    // lifetime.
    m_pilots.SetCurrencyInvalidator([this] { m_currency.Invalidate(); });
}

RuleSet::~RuleSet() = default;

}  // namespace twq::apps::ruleset
