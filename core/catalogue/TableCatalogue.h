#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace twq::core {

// One table or query component of a data module. Several components may open the same file
// with a different order or filter; each is its own entry.
struct CatalogueEntry
{
    enum Kind { Table, Query, InMemory };

    QString component;  // "tblPilots"
    QString tableFile;  // "Pilots.ADT", as the module names it; empty for queries and in-memory tables
    // The table's name in the data folder's database: the file name before its first dot, upper
    // case, so "CurSync.adt" and "CURSYNC.ADT" name the same table.
    QString tableName() const;
    QString order;             // index tag the component is ordered by; empty for natural order.
                               // For an in-memory table, the field it is kept sorted on.
    QStringList indexes;       // the other index tags the component declares
    QString master;            // master component in the same module, e.g. "tblPilots"; empty for none
    QStringList masterFields;  // fields of the master ...
    QStringList detailFields;  // ... matched by these fields of this component, pairwise; they
                               // lead its order tag, so the detail shows a key range
    QString filter;            // standing filter, exactly as the module sets it
    QString role;
    Kind kind = Table;
    QString connection;  // "adcOps", "adcHome", "adcSession", or "path" for a table opened by
                         // its path with no connection; empty for in-memory tables
    bool readOnly = false;
    QString module;  // "TdmOps" or "TdmCurrency"
};

// The operations data module's components, in the order the module declares them.
const QList<CatalogueEntry> &opsCatalogue();
// The currency data module's components. It has its own tblPilots, tblPilotLog … cursors:
// same files, different orders and links.
const QList<CatalogueEntry> &currencyCatalogue();

// The component of that module ("TdmOps" or "TdmCurrency"); nullptr when there is none. Names
// are matched exactly.
const CatalogueEntry *findComponent(const QString &module, const QString &component);

}  // namespace twq::core
