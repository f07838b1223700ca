#pragma once

#include <QDateTime>

#include <memory>

namespace twq::testsupport {

// A clock for the data module's hooks (ModuleFixture::localClock) that moves one second at every
// reading, from `start`: records stamped one after another get distinct times in the order they
// were written, whatever the speed of the machine. Copies share the one time, so a test can
// keep one to read the time the module last saw.
class TickingClock
{
public:
    explicit TickingClock(const QDateTime &start) : m_now(std::make_shared<QDateTime>(start)) {}

    QDateTime operator()() const { return *m_now = m_now->addSecs(1); }
    // The time of the last reading, without moving the clock.
    QDateTime last() const { return *m_now; }

private:
    std::shared_ptr<QDateTime> m_now;
};

}  // namespace twq::testsupport
