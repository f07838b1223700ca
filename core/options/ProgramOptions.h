#pragma once

#include "calc/GreatCircle.h"

#include <QString>

#include <array>

namespace twq::dbmanage {
class Dataset;
}

namespace twq::core::options {

// Privileges a medical certificate is used for, in the order of the validity table.
enum class MedicalPrivilege { AirlineTransport = 0, Commercial = 1, Private = 2 };
enum class MedicalAgeGroup { Under40 = 0, FortyOrOlder = 1 };

// The options record in memory: what every other rule reads instead of the table. The member
// defaults are the values a new options record gets, so a copy made before the table opens
// already works to them.
struct ProgramOptions
{
    QString companyName = QStringLiteral("Generic Charter Inc");
    QString address1, address2, address3;
    QString phone;
    int zone = 0;   // default zone of flight and duty times
    int zoneR = 0;  // default report zone
    int zoneL = 0;  // zone of the computer clock
    QString distUnits = QStringLiteral("S");
    QString dateFmt = QStringLiteral("mm/dd/yyyy");
    QString timeFmt = QStringLiteral("hh:mm");
    int medP1 = 60, medC1 = 12, medA1 = 12;
    int med40P1 = 24, med40C1 = 12, med40A1 = 6;
    QString medDM = QStringLiteral("M");
    int f135293Cnt = 6;
    QString f135293DM = QStringLiteral("M");
    int f135297Cnt = 6;
    QString f135297DM = QStringLiteral("M");
    int f135299Cnt = 12;
    QString f135299DM = QStringLiteral("M");
    int tlReq = 3, tlCnt = 90;
    QString tlDM = QStringLiteral("D");
    int altTlReq = 3, altTlCnt = 6;
    QString altTlDM = QStringLiteral("M");
    int altMinBlockReq = 15, altMinBlockCnt = 90;
    QString altMinBlockDM = QStringLiteral("D");
    double max7D = 34, max30D = 120, max90D = 500, max365D = 1200;
    double maxM = 120, maxCQ = 500, max2Q = 800, maxYR = 1200;
    int minRest = 13;
    int minRestHrs = 10;
    int f121SupDayOffIn = 7;
    int f121SupDayOffWarning = 2;
    int isCycMin = 200, isDaysMin = 30, isMosMin = 2;
    double isHrsMin = 50;
    double maxDuty = 14, maxBlock = 10;
    int blockPct = 80;
    int dbIdleMins = 5;
    int apIdleMins = 15;
    int votCnt = 30;
    QString votDM = QStringLiteral("D");
    QString logFormTemplate = QStringLiteral("BASIC LOG SHEET");
    double pdHRateDom = 1.41, pdHRateIntl = 1.66;
    double pdDayRate = 150;
    double pdOvStd = 81, pdOvHigh = 151;
    int roundingFactor = 4;
    bool presetFuelPurchasedToZero = false;
    bool enforceCloseSequencing = true;
    bool colorExpired = true, underlineExpired = false, boldExpired = false;
    bool underlineGrace = false, boldGrace = false;
    bool underlinePre = false, boldPre = false;
    int expiredColor = 0, graceMonthColor = 0, preMonthColor = 0;
    int farGraceCnt = 1;
    QString farGraceDM = QStringLiteral("M");

    // "DistUnits" as the distance computations take it.
    calc::DistanceUnit distanceUnit = calc::InitialDistanceUnit;

    // Months a medical stays valid, by privilege, medical class 0 to 3 and age group. Filled
    // from the Med fields on every load; entries the privilege does not accept are 0.
    std::array<std::array<std::array<int, 2>, 4>, 3> medicalValidity{};
    // One entry of that table; 0 for a class outside 0 to 3.
    int medicalMonths(MedicalPrivilege privilege, int medicalClass, MedicalAgeGroup age) const;

    // Copies the current record of the options table. The distance unit keeps its previous
    // value when the letter is not one of "N", "S", "K"; the medical table is rebuilt.
    void load(const dbmanage::Dataset &options);
    void fillMedicalValidity();
};

// Writes every default above into the record being inserted (the after-insert rule).
void writeDefaults(dbmanage::Dataset &options);

}  // namespace twq::core::options
