/*
 * Builds one lookup code list and keeps its editing rules. lookupListInfo gives each TItemType its
 * table, index, columns and pick key, and build turns that into either a read-only query of names
 * (mechanics or vendors) or a Table with handlers: locked rows refuse edit and delete, new
 * airports get a record key, a post needs a non-blank key, customer inserts pass only through
 * InsertCustomer, and a duplicate customer ID becomes a message. EditCurrent, DeleteCurrent and
 * InsertCustomer check the same rules up front, so the user gets the message through the data
 * module rather than from a throwing handler. SetVendorNames rebuilds the query and reopens it
 * when it was open.
 */
#include "aircraft/LookupLists.h"

#include "dbmanage/engine/EngineError.h"
#include "dbmanage/engine/Query.h"
#include "dbmanage/engine/Table.h"
#include "dbmanage/structure/Schema.h"

#include <QHash>
#include <QScopedValueRollback>

using namespace Qt::Literals::StringLiterals;
namespace field = twq::schema::field;

namespace twq::aircraft {

const QString LookupList::lockedEditMessage = u"Item cannot be edited."_s;
const QString LookupList::lockedEraseMessage = u"Item cannot be erased."_s;
const QString LookupList::customerInUseMessage = u"Customer ID already in use."_s;

const LookupListInfo &lookupListInfo(TItemType kind)
{
    // Indexed by TItemType, so the rows must stay in the enum's order. The mechanics/vendors row
    // has no table or index because build reads it with a query.
    static const LookupListInfo lists[ItemTypeCount] = {
        {u"Categories"_s, u"CATEGORY"_s, u"PRIMARY"_s, {u"Category"_s, u"Description"_s}, u"Category"_s},
        {u"Classes"_s, u"CLASS"_s, u"PRIMARY"_s, {u"Class"_s, u"Description"_s}, u"Class"_s},
        {u"Types"_s,
         u"TYPES"_s,
         u"PRIMARY"_s,
         {u"Acft_Type"_s, u"Manufacturer"_s, u"Model"_s, u"No_Engines"_s},
         u"Acft_Type"_s},
        {u"Airports"_s, u"AIRPORTS"_s, u"BYID"_s, {u"ID"_s, u"Name"_s, u"City"_s, u"State"_s}, u"ID"_s},
        {u"Maintenance Actions"_s, u"ACTION"_s, u"PRIMARY"_s, {u"Action"_s, u"Description"_s}, u"Action"_s},
        {u"ATA Code/GAMA Index"_s, u"GAMA"_s, u"PRIMARY"_s, {u"Index"_s, u"Chapter"_s, u"Section"_s}, u"Index"_s},
        {u"Delay Codes"_s, u"Delay"_s, u"PRIMARY"_s, {u"Delay"_s, u"Description"_s}, u"Delay"_s},
        {u"Customers"_s,
         u"Customers"_s,
         u"PRIMARY"_s,
         {u"Customer_No"_s, u"Customer_Name"_s, u"Phone_1"_s, u"Phone_2"_s, u"Contact"_s, u"Billing"_s},
         u"Customer_No"_s},
        {u"Payment Types"_s, u"PayType"_s, u"PRIMARY"_s, {u"PayType"_s}, u"PayType"_s},
        {u"Malfunction Codes"_s, u"FAULTCODE"_s, u"PRIMARY"_s, {u"Fault_ID"_s, u"Fault_Desc"_s}, u"Fault_ID"_s},
        {u"Mechanics/Vendors"_s, QString(), QString(), {u"name"_s}, u"name"_s},
        {u"Day Off Types"_s, u"DAYOFFTYPE"_s, u"PRIMARY"_s, {u"DayOff_ID"_s, u"DayOff_Desc"_s}, u"DayOff_ID"_s},
    };
    const int i = int(kind);
    // A kind outside 0..ItemTypeCount-1 falls back to the first row: a kind of 12 gives the
    // Categories list.
    return lists[(i >= 0 && i < ItemTypeCount) ? i : 0];
}

QStringList splitItemString(const QString &text)
{
    QStringList items;
    // For example " AIR, ,ROT," gives ["AIR", "ROT"]: blanks are trimmed and empty items are
    // dropped.
    for (const QString &part : text.split(u','))
        if (const QString item = part.trimmed(); !item.isEmpty())
            items << item;
    return items;
}

QString joinItemString(const QStringList &items)
{
    // No spaces are added, so splitting " AIR , ROT" and joining it again gives "AIR,ROT".
    return items.join(u',');
}

LookupList::LookupList(core::TdmOps &dm, TItemType kind, QObject *parent) : QObject(parent), m_dm(dm), m_kind(kind)
{
    build();
}

LookupList::~LookupList() = default;

void LookupList::build()
{
    // Dropping the old subscriptions first keeps handlers of the replaced dataset from firing. A
    // null m_table makes isEditable false for the names list.
    m_handlers = {};
    m_table = nullptr;
    const LookupListInfo &i = info();
    if (m_kind == itMechVend) {
        // Names only, to pick from; the lists themselves are kept in their own windows.
        auto q = std::make_unique<dbmanage::Query>(&m_dm.adcOps);
        // Both selects call their single column "name", which is the column and key field of the
        // itMechVend info row. A mechanic's name is the right-trimmed first name, a space and the
        // last name, with nulls read as empty.
        q->setSql(m_vendors ? u"SELECT \"Vendor_Name\" AS name FROM VENDORS ORDER BY \"Vendor_Name\""_s
                            : u"SELECT RTRIM(IFNULL(\"First_Name\", '')) || ' ' || IFNULL(\"Last_Name\", '') AS name "
                              "FROM MECHANICS ORDER BY \"Last_Name\""_s);
        m_dataset = std::move(q);
        return;
    }
    auto t = std::make_unique<dbmanage::Table>(&m_dm.adcOps, i.table);
    t->setIndexName(i.index);
    m_table = t.get();
    // The rule is a handler, so an edit started anywhere, a grid included, is refused, not only
    // one that comes through EditCurrent.
    m_handlers << t->beforeEdit.add([this](dbmanage::Dataset &) {
        if (isLocked())
            throw core::DataModuleError(lockedEditMessage);
    });
    m_handlers << t->beforeDelete.add([this](dbmanage::Dataset &) {
        if (isLocked())
            throw core::DataModuleError(lockedEraseMessage);
    });
    // Any append that InsertCustomer has not flagged through m_inserting is aborted, Insert's
    // included.
    m_handlers << t->beforeInsert.add([this](dbmanage::Dataset &) {
        // Customers come only with their typed ID.
        if (m_kind == itCustomers && !m_inserting)
            throw AbortError();
    });
    m_handlers << t->afterInsert.add([this](dbmanage::Dataset &ds) {
        if (m_kind == itAirport)
            ds[field::Arpt_No].setValue(m_dm.NewRecordKey());
        // Locked is looked up rather than required, because not every list's table has it.
        if (dbmanage::Field *locked = ds.findField(field::Locked))
            locked->setValue(false);
    });
    m_handlers << t->beforePost.add([this](dbmanage::Dataset &ds) {
        const dbmanage::Field &key = ds[info().keyField];
        // A key of only spaces counts as missing. The message names the key field with underscores
        // shown as spaces, for example "Please enter the Customer No.".
        if (key.isNull() || key.asString().trimmed().isEmpty())
            throw core::DataModuleError(u"Please enter the %1."_s.arg(QString(info().keyField).replace(u'_', u' ')));
    });
    m_handlers << t->onPostError.add([this](dbmanage::Dataset &ds, const dbmanage::EngineError &e) {
        // Only customer posts that fail on a unique key, or whose message carries "Error 7057",
        // are turned into the in-use message. Every other error fails the post as usual.
        if (m_kind != itCustomers
            || (e.code() != dbmanage::ErrorCode::UniqueKey && !e.message().contains(u"Error 7057"_s)))
            return dbmanage::ErrorAction::Fail;
        m_dm.reportError(customerInUseMessage);
        // Cancelling drops the rejected new row, and Abort ends the post without the engine's own
        // error, so the user sees only customerInUseMessage.
        ds.cancel();
        return dbmanage::ErrorAction::Abort;
    });
    m_dataset = std::move(t);
}

namespace {

// Column titles of the lists: what a clerk reads, not the stored names.
QString columnTitle(const QString &field)
{
    static const QHash<QString, QString> titles{
        {u"Acft_Type"_s, u"Type"_s},
        {u"No_Engines"_s, u"Engines"_s},
        {u"Customer_No"_s, u"Customer #"_s},
        {u"Customer_Name"_s, u"Name"_s},
        {u"PayType"_s, u"Payment Type"_s},
        {u"Fault_ID"_s, u"Code"_s},
        {u"Fault_Desc"_s, u"Description"_s},
        {u"DayOff_ID"_s, u"Code"_s},
        {u"DayOff_Desc"_s, u"Description"_s},
        {u"Index"_s, u"ATA Index"_s},
        {u"name"_s, u"Name"_s},
        {u"Delay"_s, u"Code"_s},
    };
    // Fields without a title show their stored name with underscores as spaces, for example
    // "Phone_1" becomes "Phone 1".
    return titles.value(field, QString(field).replace(u'_', u' '));
}

}  // namespace

void LookupList::open()
{
    // Opening an open list does nothing. The labels are set only after open, once the fields
    // exist.
    if (m_dataset->isActive())
        return;
    m_dataset->open();
    for (const QString &column : info().columns)
        if (dbmanage::Field *f = m_dataset->findField(column))
            f->displayLabel = columnTitle(column);
}

void LookupList::close()
{
    if (m_dataset->isActive()) {
        // Unsaved changes are cancelled, not posted, when the list closes.
        if (m_dataset->isEditing())
            m_dataset->cancel();
        m_dataset->close();
    }
}

void LookupList::SetVendorNames(bool vendors)
{
    // Only the names list switches, and switching to the current choice does nothing, so the list
    // is not reopened needlessly.
    if (m_kind != itMechVend || vendors == m_vendors)
        return;
    const bool wasOpen = m_dataset->isActive();
    close();
    m_vendors = vendors;
    // build replaces the dataset, so whether it was open has to be read before the close.
    build();
    if (wasOpen)
        open();
}

QString LookupList::currentKey() const
{
    // A negative recNo means there is no current row, for example on an empty list.
    if (!m_dataset->isActive() || m_dataset->recNo() < 0)
        return {};
    const dbmanage::Field *key = m_dataset->findField(info().keyField);
    return key ? key->asString().trimmed() : QString();
}

bool LookupList::isLocked() const
{
    if (!m_dataset->isActive() || m_dataset->recNo() < 0)
        return false;
    const dbmanage::Field *locked = m_dataset->findField(field::Locked);
    return locked && locked->asBoolean();
}

bool LookupList::EditCurrent()
{
    // Also false for the names list, which has no m_table.
    if (!m_table || !m_table->isActive() || m_table->recNo() < 0)
        return false;
    // A row already in edit counts as success without a new lock check.
    if (m_table->isEditing())
        return true;
    // Checked here so the refusal reaches the user through reportError; the beforeEdit handler
    // would otherwise throw the same text.
    if (isLocked()) {
        m_dm.reportError(lockedEditMessage);
        return false;
    }
    return m_dm.TryEdit(m_table, 2, core::Tell::User);
}

bool LookupList::DeleteCurrent()
{
    if (!m_table || !m_table->isActive() || m_table->recNo() < 0)
        return false;
    if (isLocked()) {
        m_dm.reportError(lockedEraseMessage);
        return false;
    }
    return m_dm.TryDelete(m_table, 2, core::Tell::User);
}

bool LookupList::Insert()
{
    // Customers are refused here: they need a typed ID and come only through InsertCustomer.
    if (!m_table || m_kind == itCustomers || !m_table->isActive())
        return false;
    // A pending edit is posted first so that the append does not drop it.
    if (m_table->isEditing())
        m_table->post();
    m_table->append();
    return true;
}

bool LookupList::customerExists(const QString &id) const
{
    dbmanage::Query q(&m_dm.adcOps);
    // Any returned row means the ID is taken.
    q.setSql(u"SELECT 1 AS Found FROM Customers WHERE \"Customer_No\" = :Id"_s);
    q.setParam(u"Id"_s, id, dbmanage::ParamType::String);
    q.open();
    return !q.isEmpty();
}

bool LookupList::InsertCustomer(const QString &customerId)
{
    if (m_kind != itCustomers || !m_table || !m_table->isActive())
        return false;
    // For example "  ab12 " becomes "AB12". This is the value checked, stored and located.
    const QString id = customerId.trimmed().toUpper();
    if (id.isEmpty())
        return false;
    // Checked before the append so that the usual duplicate gets its message without a failed
    // post. The onPostError handler covers a duplicate that still reaches the post.
    if (customerExists(id)) {
        m_dm.reportError(customerInUseMessage);
        return false;
    }
    if (m_table->isEditing())
        m_table->post();
    {
        // The rollback puts m_inserting back right after the append, so only this one append
        // passes the beforeInsert rule.
        const QScopedValueRollback allowed(m_inserting, true);
        m_table->append();
    }
    (*m_table)[field::Customer_No].setValue(id);
    m_table->post();
    // A post that did not finish leaves the table out of Browse state, and the customer is not put
    // into edit.
    if (m_table->state() != dbmanage::DatasetState::Browse)
        return false;
    // Relocating by the new ID makes the new customer the current row before the edit, whatever
    // position the post left the cursor in.
    if (!m_table->locate({u"Customer_No"_s}, {id}))
        return false;
    return m_dm.TryEdit(m_table, 2, core::Tell::User);
}

}  // namespace twq::aircraft
