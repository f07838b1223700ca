#pragma once

#include "apps/ruleset/RuleSet.h"
#include "core/login/UserSession.h"
#include "testsupport/module/ModuleFixture.h"

#include <memory>

namespace twq::testsupport {

// The module fixture with the program's whole rule set on it, made as the program makes it:
// after the options record, before the tables first open. The rules act for an unrestricted
// user whose messages go where the module's go; a test narrows it with user().setUser(...).
// Tests ask isValid() (QVERIFY) first; rules() and user() exist only then.
class RuleSetFixture
{
public:
    explicit RuleSetFixture(ModuleFixture::Setup setup);
    RuleSetFixture() : RuleSetFixture(ModuleFixture::Setup{}) {}
    ~RuleSetFixture();
    Q_DISABLE_COPY_MOVE(RuleSetFixture)

    bool isValid() const { return m_module.isValid(); }
    ModuleFixture &module() { return m_module; }
    core::TdmOps &dm() { return m_module.dm(); }
    core::options::OptionsRecord &options() { return m_module.options(); }
    core::login::UserSession &user() { return *m_user; }
    apps::ruleset::RuleSet &rules() { return *m_rules; }
    void exec(const QString &sql, const QVariantList &binds = {}) { m_module.exec(sql, binds); }
    QVariant scalar(const QString &sql, const QVariantList &binds = {}) { return m_module.scalar(sql, binds); }

private:
    ModuleFixture m_module;
    std::unique_ptr<core::login::UserSession> m_user;
    std::unique_ptr<apps::ruleset::RuleSet> m_rules;
};

}  // namespace twq::testsupport
