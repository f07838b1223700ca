#pragma once

#include "dbmanage/engine/Dataset.h"

namespace twq::dbmanage {

// The displays of a dataset frozen for a scope (disableControls), and released at its end
// whatever happens, so an operation that walks or writes many records repaints nothing meanwhile.
class FrozenControls
{
public:
    explicit FrozenControls(Dataset &ds) : m_ds(ds) { m_ds.disableControls(); }
    ~FrozenControls() { m_ds.enableControls(); }
    FrozenControls(const FrozenControls &) = delete;
    FrozenControls &operator=(const FrozenControls &) = delete;

private:
    Dataset &m_ds;
};

}  // namespace twq::dbmanage
