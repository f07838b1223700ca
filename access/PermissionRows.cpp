/*
 * Defines the fixed layout of the permission inspectors: their captions, their rows, the
 * users-file field each row edits, and where each row nests. permissionInspectors builds the list
 * once on first use and shares it. permissionFields flattens it into the field list, and
 * modifyChoices gives the letters stored by the Modify rows. The window builds its trees from this
 * data and finds rows again by field name.
 */
#include "access/PermissionRows.h"

using namespace Qt::Literals::StringLiterals;

namespace twq::access {

namespace {

// A check-box row. `group` names the heading it sits under; an empty group puts it at the top
// level.
PermissionRow row(const QString &caption, const QString &field, const QString &group = {})
{
    return PermissionRow{group, caption, field, false};
}

// A Modify row with the three-way choice, always at the top level. The window also uses its
// caption as a group key, so the rows that follow with the same caption as their group nest under
// it.
PermissionRow choice(const QString &caption, const QString &field)
{
    return PermissionRow{QString(), caption, field, true};
}

QList<PermissionInspector> makeInspectors()
{
    // These captions serve both as choice-row captions and as the group of the rows beneath them,
    // so the two uses must match character for character.
    const QString acm = u"Modify Aircraft Records"_s;
    const QString flm = u"Modify Flight Logs"_s;
    const QString mlm = u"Modify Mechanic Records"_s;
    const QString ilm = u"Modify Vendor Records"_s;
    // These are plain headings without a field. The window creates a heading item the first time a
    // row names one.
    const QString self = u"Self"_s;
    const QString others = u"Others"_s;
    const QString custom = u"Custom Reports"_s;
    const QString config = u"Configuration"_s;
    const QString admin = u"System Administration"_s;
    return {
        {u"Aircraft Permissions"_s,
         {row(u"Print Aircraft Reports"_s, u"AROpn"_s),
          row(u"View Aircraft Records"_s, u"ACOpn"_s),
          choice(acm, u"AC_Modify"_s),
          row(u"Add Aircraft"_s, u"ACIns"_s, acm),
          row(u"Modify Aircraft"_s, u"ACMod"_s, acm),
          row(u"Delete/Archive Aircraft"_s, u"ACDel"_s, acm),
          row(u"Add Log Entries"_s, u"ALIns"_s, acm),
          row(u"Modify Log Entries"_s, u"ALMod"_s, acm),
          row(u"Void Log Entries"_s, u"ALDel"_s, acm),
          row(u"Add Inspections"_s, u"AIIns"_s, acm),
          row(u"Modify Inspections"_s, u"AIMod"_s, acm),
          row(u"Delete Inspections"_s, u"AIDel"_s, acm),
          row(u"Add Components"_s, u"APIns"_s, acm),
          row(u"Modify Components"_s, u"APMod"_s, acm),
          row(u"Remove Components"_s, u"APDel"_s, acm),
          row(u"Add Squawks"_s, u"ASIns"_s, acm),
          row(u"Modify Squawks"_s, u"ASMod"_s, acm),
          row(u"Void Squawks"_s, u"ASDel"_s, acm),
          row(u"Add Work Cards"_s, u"WCIns"_s, acm),
          row(u"Modify Work Cards"_s, u"WCMod"_s, acm),
          row(u"Close Work Cards"_s, u"WCCL"_s, acm),
          row(u"Void Work Cards"_s, u"WCDel"_s, acm)}},
        {u"Flight Log Permissions"_s,
         {row(u"Print Flight Reports"_s, u"FROpn"_s), row(u"View Flight Logs"_s, u"FLOpn"_s),
          choice(flm, u"FL_Modify"_s), row(u"Add Flights"_s, u"FLIns"_s, flm),
          row(u"Modify Flights"_s, u"FlMod"_s, flm), row(u"Delete/Archive Flights"_s, u"FLDel"_s, flm),
          row(u"Close Flights"_s, u"FLFCL"_s, flm), row(u"Reopen Flights"_s, u"FLFOP"_s, flm)}},
        {u"Mechanic Permissions"_s,
         {row(u"Print Mechanic Reports"_s, u"MROpn"_s), row(u"View Mechanic Records"_s, u"MLOpn"_s),
          choice(mlm, u"ML_Modify"_s), row(u"Add Mechanics"_s, u"MLIns"_s, mlm),
          row(u"Modify Mechanics"_s, u"MLMod"_s, mlm), row(u"Delete Mechanics"_s, u"MLDel"_s, mlm)}},
        {u"Vendor Permissions"_s,
         {row(u"Print Vendor Reports"_s, u"IROpn"_s), row(u"View Vendor Records"_s, u"ILOpn"_s),
          choice(ilm, u"IL_Modify"_s), row(u"Add Vendors"_s, u"ILIns"_s, ilm),
          row(u"Modify Vendors"_s, u"ILMod"_s, ilm), row(u"Delete Vendors"_s, u"ILDel"_s, ilm)}},
        {u"Pilot Permissions"_s,
         {row(u"Print Pilot Reports"_s, u"PROpnS"_s, self), row(u"View Pilot Records"_s, u"PLOpnS"_s, self),
          row(u"Modify Pilot Records"_s, u"PLModS"_s, self), row(u"Print Pilot Reports"_s, u"PROpnO"_s, others),
          row(u"View Pilot Records"_s, u"PLOpnO"_s, others), row(u"Modify Pilot Records"_s, u"PLModO"_s, others)}},
        {u"Other Permissions"_s,
         {row(u"Print"_s, u"CROpn"_s, custom), row(u"Create"_s, u"CRIns"_s, custom),
          row(u"Modify"_s, u"CRMod"_s, custom), row(u"Delete"_s, u"CRDel"_s, custom),
          row(u"Modify Lists"_s, u"LIOpn"_s, config), row(u"Modify Options"_s, u"OPOpn"_s, config),
          row(u"Run Update Utility"_s, u"UUOpn"_s, admin), row(u"Run Data Manager"_s, u"DMOpn"_s, admin),
          row(u"Modify Data Path"_s, u"DMMDP"_s, admin), row(u"Restore from Backup"_s, u"DMRFB"_s, admin)}},
    };
}

}  // namespace

const QList<PermissionInspector> &permissionInspectors()
{
    // A function-local static: built on the first call, with thread-safe initialisation, and kept
    // for the program's lifetime, so the returned reference stays valid.
    static const QList<PermissionInspector> inspectors = makeInspectors();
    return inspectors;
}

// Includes the Modify choice fields, since they are rows too. There are 58 fields in all: 22
// aircraft, 8 flight log, 6 mechanic, 6 vendor, 6 pilot and 10 other, beginning "AROpn", "ACOpn",
// "AC_Modify".
QStringList permissionFields()
{
    QStringList fields;
    for (const PermissionInspector &inspector : permissionInspectors())
        for (const PermissionRow &r : inspector.rows)
            fields << r.field;
    return fields;
}

const QList<ModifyChoice> &modifyChoices()
{
    // The order matters: the window falls back to the third entry, "(None)", when a stored letter
    // matches none of them.
    static const QList<ModifyChoice> choices{{u"A"_s, u"(All)"_s}, {u"S"_s, u"(Selected)"_s}, {u"N"_s, u"(None)"_s}};
    return choices;
}

}  // namespace twq::access
