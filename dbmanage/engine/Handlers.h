#pragma once

#include <QtGlobal>
#include <QVarLengthArray>

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace twq::dbmanage {

// What keeps a handler attached: move-only; the handler goes when it is destroyed or reset.
// Either side may die first — a subscription whose list is gone does nothing.
class [[nodiscard]] Subscription
{
public:
    Subscription() = default;
    Subscription(std::weak_ptr<void> list, void (*detach)(void *, quint64), quint64 id)
        : m_list(std::move(list)), m_detach(detach), m_id(id)
    {}
    Subscription(Subscription &&other) noexcept
        : m_list(std::move(other.m_list)), m_detach(other.m_detach), m_id(other.m_id)
    {
        other.m_detach = nullptr;
    }
    Subscription &operator=(Subscription &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_list = std::move(other.m_list);
            m_detach = other.m_detach;
            m_id = other.m_id;
            other.m_detach = nullptr;
        }
        return *this;
    }
    Subscription(const Subscription &) = delete;
    Subscription &operator=(const Subscription &) = delete;
    ~Subscription() { reset(); }

    void reset()
    {
        if (m_detach) {
            if (std::shared_ptr<void> list = m_list.lock())
                m_detach(list.get(), m_id);
            m_detach = nullptr;
        }
        m_list.reset();
    }
    // Whether the handler is still attached (its list alive and not detached).
    bool isAttached() const { return m_detach && !m_list.expired(); }

private:
    std::weak_ptr<void> m_list;
    void (*m_detach)(void *, quint64) = nullptr;
    quint64 m_id = 0;
};

// The handlers one owner has attached (`m_handlers << ds.afterPost.add(fn);`), all detached
// when it is destroyed or cleared.
class Subscriptions
{
public:
    Subscriptions &operator<<(Subscription s)
    {
        m_list.push_back(std::move(s));
        return *this;
    }
    void clear() { m_list.clear(); }
    bool isEmpty() const { return m_list.empty(); }

private:
    std::vector<Subscription> m_list;
};

template <typename Signature>
class HandlerList;

// The handlers of one event, run in the order they were added. A handler added or removed
// while the event runs takes effect from the next time; one detached while the event runs is
// not called any more.
//
// For an event whose handlers answer (R not void), the answer is that of the first handler
// that returns something other than R{} (for ErrorAction: other than Fail); the handlers after
// it do not run. No handler, or none with an answer, gives R{}.
template <typename R, typename... Args>
class HandlerList<R(Args...)>
{
public:
    using Function = std::function<R(Args...)>;

    HandlerList() = default;
    HandlerList(const HandlerList &) = delete;
    HandlerList &operator=(const HandlerList &) = delete;

    Subscription add(Function fn)
    {
        Q_ASSERT(fn);
        const quint64 id = m_core->nextId++;
        m_core->entries.push_back(std::make_shared<Entry>(Entry{id, std::move(fn), true}));
        return Subscription(std::weak_ptr<void>(m_core), &HandlerList::detach, id);
    }

    bool isEmpty() const { return m_core->entries.empty(); }
    explicit operator bool() const { return !isEmpty(); }

    R operator()(Args... args) const
    {
        if (m_core->entries.empty())
            return R();
        // A handler may add or remove handlers of this event: run over a copy (on the stack,
        // as events like scrolling come often).
        const std::shared_ptr<Core> core = m_core;
        const QVarLengthArray<std::shared_ptr<Entry>, 8> entries(core->entries.begin(), core->entries.end());
        for (const std::shared_ptr<Entry> &e : entries) {
            if (!e->attached)
                continue;
            if constexpr (std::is_void_v<R>) {
                e->fn(args...);
            } else {
                R answer = e->fn(args...);
                if (answer != R())
                    return answer;
            }
        }
        return R();
    }

private:
    struct Entry
    {
        quint64 id;
        Function fn;
        bool attached;
    };
    struct Core
    {
        std::vector<std::shared_ptr<Entry>> entries;
        quint64 nextId = 1;
    };

    static void detach(void *list, quint64 id)
    {
        auto &entries = static_cast<Core *>(list)->entries;
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if ((*it)->id == id) {
                (*it)->attached = false;
                entries.erase(it);
                return;
            }
        }
    }

    std::shared_ptr<Core> m_core = std::make_shared<Core>();
};

}  // namespace twq::dbmanage
