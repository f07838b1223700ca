/*
 * Installs the record rules on the airports table, if the data module has one. After an insert,
 * the rules give the new row a fresh record key in Arpt_No. Before a post, they normalise the ID
 * and refuse an empty one. On a post error, they turn a unique-key failure into the duplicate-ID
 * message. The handlers live in m_handlers as long as this object does.
 */
#include "flights/Airports.h"

#include "core/catalogue/Components.h"
#include "core/datamodule/TdmOps.h"
#include "dbmanage/engine/EngineError.h"
#include "dbmanage/engine/Table.h"
#include "dbmanage/structure/Schema.h"
#include "flights/NewFlights.h"

using namespace Qt::StringLiterals;
namespace field = twq::schema::field;
namespace component = twq::core::component;

namespace twq::flights {

const QString AirportRules::duplicateIdMessage = u"ID is already in the Airport List."_s;
const QString AirportRules::missingIdMessage = u"Please enter the airport ID."_s;

AirportRules::AirportRules(core::TdmOps &dm) : m_dm(dm)
{
    dbmanage::Table *airports = m_dm.table(component::tblAirports);
    // Without the table, no handler is installed and the object does nothing.
    if (!airports)
        return;
    m_handlers << airports->afterInsert.add(
        [this](dbmanage::Dataset &ds) { ds[field::Arpt_No].setValue(m_dm.NewRecordKey()); });
    m_handlers << airports->beforePost.add([](dbmanage::Dataset &ds) {
        dbmanage::Field &id = ds[field::ID];
        const QString normal = NormaliseAirportId(id.asString());
        // Throwing here stops the post, so a blank or all-blank ID never reaches the table.
        if (normal.isEmpty())
            throw core::DataModuleError(missingIdMessage);
        // The field is written only when normalising changed it, so an already normal ID leaves
        // the field untouched.
        if (normal != id.asString())
            id.setValue(normal);
    });
    m_handlers << airports->onPostError.add([this](dbmanage::Dataset &, const dbmanage::EngineError &e) {
        // Any error that is neither a unique-key failure nor one whose message carries this text
        // is passed on as a failure.
        if (e.code() != dbmanage::ErrorCode::UniqueKey && !e.message().contains(u"Error 7057"_s))
            return dbmanage::ErrorAction::Fail;
        // The record stays in edit so that the identifier can be corrected.
        m_dm.reportError(duplicateIdMessage);
        return dbmanage::ErrorAction::Abort;
    });
}

AirportRules::~AirportRules() = default;

}  // namespace twq::flights
