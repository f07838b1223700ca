#pragma once

#include "core/datamodule/TdmOps.h"
#include "dbmanage/engine/Handlers.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace twq::aircraft {

// The code lists the lookup-list editor edits and picks from.
enum TItemType {
    itCategory = 0,
    itClass,
    itTypes,
    itAirport,
    itAction,
    itGama,
    itDelay,
    itCustomers,
    itPayType,
    itFaultCode,
    itMechVend,
    itDayOffType
};
inline constexpr int ItemTypeCount = 12;

struct LookupListInfo
{
    QString caption;
    QString table;  // empty for the mechanics/vendors names
    QString index;
    QStringList columns;
    QString keyField;  // what picking takes from a row
};
const LookupListInfo &lookupListInfo(TItemType kind);

// The selection of a list as comma text ("AIR,ROT"): blanks around items dropped, empty items
// left out; and back.
QStringList splitItemString(const QString &text);
QString joinItemString(const QStringList &items);

// One code list on the operations connection, with its rules: a row marked Locked can be neither
// edited ("Item cannot be edited.") nor deleted ("Item cannot be erased."); airports get their
// record key when inserted; customers are inserted only with a typed ID that is not in use.
// The mechanics/vendors names are a read-only list of names (mechanics first and last name, or
// vendor names).
class LookupList : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(LookupList)

public:
    LookupList(core::TdmOps &dm, TItemType kind, QObject *parent = nullptr);
    ~LookupList() override;

    TItemType kind() const { return m_kind; }
    const LookupListInfo &info() const { return lookupListInfo(m_kind); }
    dbmanage::Dataset &dataset() const { return *m_dataset; }
    // Whether the list itself can be changed (the names list cannot).
    bool isEditable() const { return m_table != nullptr; }

    void open();
    void close();
    // The names list: vendors instead of mechanics (reopens the list).
    void SetVendorNames(bool vendors);
    bool vendorNames() const { return m_vendors; }

    // The current row's pick key, trimmed; empty when there is none.
    QString currentKey() const;
    bool isLocked() const;

    // Editing, each refused with its message (false) where the rules say no.
    bool EditCurrent();
    bool DeleteCurrent();
    // A new row for the user to fill in (not customers).
    bool Insert();
    // A new customer with this ID (upper case, trimmed), posted and then put into edit. Empty: nothing.
    bool InsertCustomer(const QString &customerId);

    static const QString lockedEditMessage, lockedEraseMessage, customerInUseMessage;

private:
    void build();
    bool customerExists(const QString &id) const;

    core::TdmOps &m_dm;
    TItemType m_kind;
    bool m_vendors = false;
    bool m_inserting = false;
    dbmanage::Table *m_table = nullptr;
    std::unique_ptr<dbmanage::Dataset> m_dataset;
    dbmanage::Subscriptions m_handlers;
};

}  // namespace twq::aircraft
