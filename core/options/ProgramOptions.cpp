/*
 * Pairs each field of the options record with the ProgramOptions member it fills, in four static
 * lists (text, integer, floating-point and logical), and walks those lists in both directions.
 * load reads every listed field of the current record into the struct; writeDefaults writes a
 * default-constructed struct's values into a record being inserted. After copying the fields, load
 * turns the distance letter into a unit and rebuilds the medical validity table, which
 * medicalMonths then looks up by privilege, class and age group.
 */
#include "core/options/ProgramOptions.h"

#include "dbmanage/engine/Dataset.h"

using namespace Qt::Literals::StringLiterals;

namespace twq::core::options {

namespace {

// One list of field names and members serves both the defaults of a new record and the copy
// into memory, so the two cannot drift apart.
template <typename T>
struct Binding
{
    // Looked up by name with fieldByName on every load and every default write. Each name listed
    // must exist in the table, because the result is used without a check.
    QString field;
    // A pointer to member, so one entry is written through this->* when loading and read through
    // defaults.* when writing defaults.
    T ProgramOptions::*member;
};

// Built on the first call and reused after that; the other three lists work the same way.
const QList<Binding<QString>> &textFields()
{
    static const QList<Binding<QString>> list{
        {u"CompanyName"_s, &ProgramOptions::companyName},
        {u"Address1"_s, &ProgramOptions::address1},
        {u"Address2"_s, &ProgramOptions::address2},
        {u"Address3"_s, &ProgramOptions::address3},
        {u"Phone"_s, &ProgramOptions::phone},
        {u"DistUnits"_s, &ProgramOptions::distUnits},
        {u"DateFmt"_s, &ProgramOptions::dateFmt},
        {u"TimeFmt"_s, &ProgramOptions::timeFmt},
        {u"Med_DM"_s, &ProgramOptions::medDM},
        {u"F135293_DM"_s, &ProgramOptions::f135293DM},
        {u"F135297_DM"_s, &ProgramOptions::f135297DM},
        {u"F135299_DM"_s, &ProgramOptions::f135299DM},
        {u"TL_DM"_s, &ProgramOptions::tlDM},
        {u"ALT_TL_DM"_s, &ProgramOptions::altTlDM},
        {u"ALT_MinBlock_DM"_s, &ProgramOptions::altMinBlockDM},
        {u"VOT_DM"_s, &ProgramOptions::votDM},
        {u"LogFormTemplate"_s, &ProgramOptions::logFormTemplate},
        {u"FARGrace_DM"_s, &ProgramOptions::farGraceDM},
    };
    return list;
}

// Read with asInteger and narrowed to int when loading.
const QList<Binding<int>> &integerFields()
{
    static const QList<Binding<int>> list{
        {u"Zone"_s, &ProgramOptions::zone},
        {u"ZoneR"_s, &ProgramOptions::zoneR},
        {u"ZoneL"_s, &ProgramOptions::zoneL},
        {u"Med_P_1"_s, &ProgramOptions::medP1},
        {u"Med_C_1"_s, &ProgramOptions::medC1},
        {u"Med_A_1"_s, &ProgramOptions::medA1},
        {u"Med40_P_1"_s, &ProgramOptions::med40P1},
        {u"Med40_C_1"_s, &ProgramOptions::med40C1},
        {u"Med40_A_1"_s, &ProgramOptions::med40A1},
        {u"F135293_Cnt"_s, &ProgramOptions::f135293Cnt},
        {u"F135297_Cnt"_s, &ProgramOptions::f135297Cnt},
        {u"F135299_Cnt"_s, &ProgramOptions::f135299Cnt},
        {u"TL_Req"_s, &ProgramOptions::tlReq},
        {u"TL_Cnt"_s, &ProgramOptions::tlCnt},
        {u"ALT_TL_Req"_s, &ProgramOptions::altTlReq},
        {u"ALT_TL_Cnt"_s, &ProgramOptions::altTlCnt},
        {u"ALT_MinBlock_Req"_s, &ProgramOptions::altMinBlockReq},
        {u"ALT_MinBlock_Cnt"_s, &ProgramOptions::altMinBlockCnt},
        {u"MinRest"_s, &ProgramOptions::minRest},
        {u"MinRestHrs"_s, &ProgramOptions::minRestHrs},
        {u"F121Sup_DayOffIn"_s, &ProgramOptions::f121SupDayOffIn},
        {u"F121Sup_DayOffWarning"_s, &ProgramOptions::f121SupDayOffWarning},
        {u"isCycMin"_s, &ProgramOptions::isCycMin},
        {u"isDaysMin"_s, &ProgramOptions::isDaysMin},
        {u"isMosMin"_s, &ProgramOptions::isMosMin},
        {u"BlockPct"_s, &ProgramOptions::blockPct},
        {u"DBIdleMins"_s, &ProgramOptions::dbIdleMins},
        {u"APIdleMins"_s, &ProgramOptions::apIdleMins},
        {u"VOT_Cnt"_s, &ProgramOptions::votCnt},
        {u"RoundingFactor"_s, &ProgramOptions::roundingFactor},
        {u"ExpiredColor"_s, &ProgramOptions::expiredColor},
        {u"GraceMonthColor"_s, &ProgramOptions::graceMonthColor},
        {u"PreMonthColor"_s, &ProgramOptions::preMonthColor},
        {u"FARGrace_Cnt"_s, &ProgramOptions::farGraceCnt},
    };
    return list;
}

const QList<Binding<double>> &floatFields()
{
    static const QList<Binding<double>> list{
        {u"Max7D"_s, &ProgramOptions::max7D},
        {u"Max30D"_s, &ProgramOptions::max30D},
        {u"Max90D"_s, &ProgramOptions::max90D},
        {u"Max365D"_s, &ProgramOptions::max365D},
        {u"MaxM"_s, &ProgramOptions::maxM},
        {u"MaxCQ"_s, &ProgramOptions::maxCQ},
        {u"Max2Q"_s, &ProgramOptions::max2Q},
        {u"MaxYR"_s, &ProgramOptions::maxYR},
        {u"isHrsMin"_s, &ProgramOptions::isHrsMin},
        {u"MaxDuty"_s, &ProgramOptions::maxDuty},
        {u"MaxBlock"_s, &ProgramOptions::maxBlock},
        {u"PD_HRate_Dom"_s, &ProgramOptions::pdHRateDom},
        {u"PD_HRate_Intl"_s, &ProgramOptions::pdHRateIntl},
        {u"PD_Day_Rate"_s, &ProgramOptions::pdDayRate},
        {u"PD_Ov_Std"_s, &ProgramOptions::pdOvStd},
        {u"PD_Ov_High"_s, &ProgramOptions::pdOvHigh},
    };
    return list;
}

const QList<Binding<bool>> &logicalFields()
{
    static const QList<Binding<bool>> list{
        {u"PresetFuelPurchasedToZero"_s, &ProgramOptions::presetFuelPurchasedToZero},
        {u"EnforceCloseSequencing"_s, &ProgramOptions::enforceCloseSequencing},
        {u"ColorExpired"_s, &ProgramOptions::colorExpired},
        {u"UnderlineExpired"_s, &ProgramOptions::underlineExpired},
        {u"BoldExpired"_s, &ProgramOptions::boldExpired},
        {u"UnderlineGrace"_s, &ProgramOptions::underlineGrace},
        {u"BoldGrace"_s, &ProgramOptions::boldGrace},
        {u"UnderlinePre"_s, &ProgramOptions::underlinePre},
        {u"BoldPre"_s, &ProgramOptions::boldPre},
    };
    return list;
}

}  // namespace

// Only the class needs a bounds check: privilege and age group are enum values that index the
// table directly. For example, class 4 gives 0, and class 0 gives the entry fillMedicalValidity
// always leaves at 0.
int ProgramOptions::medicalMonths(MedicalPrivilege privilege, int medicalClass, MedicalAgeGroup age) const
{
    if (medicalClass < 0 || medicalClass > 3)
        return 0;
    return medicalValidity[std::size_t(privilege)][std::size_t(medicalClass)][std::size_t(age)];
}

void ProgramOptions::fillMedicalValidity()
{
    // Cleared first, so class 0 and every class a privilege does not accept read 0 again after
    // each reload.
    medicalValidity = {};
    auto set = [this](MedicalPrivilege p, int firstClassNotAccepted, int under40, int over40) {
        // Fills classes 1 up to firstClassNotAccepted less one. For example, Commercial with 3
        // gives classes 1 and 2 medC1 (12) under 40 and med40C1 (12) at 40 or older, and class 3
        // stays 0. Private with 4 fills classes 1 to 3 with 60 and 24 by default.
        for (int c = 1; c < firstClassNotAccepted; ++c) {
            medicalValidity[std::size_t(p)][std::size_t(c)][std::size_t(MedicalAgeGroup::Under40)] = under40;
            medicalValidity[std::size_t(p)][std::size_t(c)][std::size_t(MedicalAgeGroup::FortyOrOlder)] = over40;
        }
    };
    // A higher class of medical serves the lower privileges, never the other way round.
    set(MedicalPrivilege::AirlineTransport, 2, medA1, med40A1);
    set(MedicalPrivilege::Commercial, 3, medC1, med40C1);
    set(MedicalPrivilege::Private, 4, medP1, med40P1);
}

// All four lists are read before the derived members, so the derived members always see the values
// just loaded.
void ProgramOptions::load(const dbmanage::Dataset &options)
{
    for (const auto &b : textFields())
        this->*b.member = options.fieldByName(b.field)->asString();
    for (const auto &b : integerFields())
        this->*b.member = int(options.fieldByName(b.field)->asInteger());
    for (const auto &b : floatFields())
        this->*b.member = options.fieldByName(b.field)->asFloat();
    for (const auto &b : logicalFields())
        this->*b.member = options.fieldByName(b.field)->asBoolean();
    // Runs after the text loop so it reads the new letter; the unit already held is passed as the
    // fallback.
    distanceUnit = calc::distanceUnitFromLetter(distUnits, distanceUnit);
    // Must come after the integer loop, since it reads the Med and Med40 members.
    fillMedicalValidity();
}

void writeDefaults(dbmanage::Dataset &options)
{
    // Its values are ProgramOptions' member initialisers. distanceUnit and medicalValidity are in
    // no list, so they are never written to the record.
    const ProgramOptions defaults;
    for (const auto &b : textFields())
        options.fieldByName(b.field)->setValue(defaults.*b.member);
    for (const auto &b : integerFields())
        options.fieldByName(b.field)->setValue(defaults.*b.member);
    for (const auto &b : floatFields())
        options.fieldByName(b.field)->setValue(defaults.*b.member);
    for (const auto &b : logicalFields())
        options.fieldByName(b.field)->setValue(defaults.*b.member);
}

}  // namespace twq::core::options
