#pragma once

#include "dbmanage/engine/Table.h"

namespace twq::dbmanage {

// An in-memory table with the whole dataset API (index tags, filters, find-key, locate),
// on a private in-memory database. Nothing is shared or locked; it is gone when closed.
class MemTable : public Table
{
    Q_OBJECT

public:
    explicit MemTable(const QList<FieldDef> &fields, QObject *parent = nullptr);
    ~MemTable() override { close(); }
    // Adds an index tag usable with setIndexName.
    void addIndex(const IndexTag &indexTag);
    // Removes every record.
    void clearRecords();

private:
    Connection m_memory;
};

}  // namespace twq::dbmanage
