/*
 * Backs a Table with a private in-memory connection holding one table named "mem", which index
 * tags and clearing then act on.
 */
#include "dbmanage/engine/MemTable.h"

namespace twq::dbmanage {

MemTable::MemTable(const QList<FieldDef> &fields, QObject *parent) : Table(nullptr, QStringLiteral("mem"), parent)
{
    m_memory.openInMemory();
    m_memory.createTable(QStringLiteral("mem"), fields);
    setConnection(&m_memory);
}

void MemTable::addIndex(const IndexTag &indexTag)
{
    m_memory.createTag(QStringLiteral("mem"), indexTag);
}

void MemTable::clearRecords()
{
    emptyTable();
}

}  // namespace twq::dbmanage
