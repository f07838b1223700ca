/*
 * Maps permission codes to flag names by position and keeps a user's grants as bits, ignoring any
 * code outside 1..54 on both read and write.
 */
#include "core/login/Permissions.h"

using namespace Qt::Literals::StringLiterals;

namespace twq::core::login {

const QStringList &permissionFlagNames()
{
    // Index equals code: position 0 is empty and 55 is "END", so the list has 56 entries, matching
    // the bitset width.
    static const QStringList names{
        QString(),   u"AROpn"_s,  u"ACOpn"_s,  u"ACIns"_s,  u"ACMod"_s,  u"ACDel"_s,  u"ALIns"_s, u"ALMod"_s,
        u"ALDel"_s,  u"AIIns"_s,  u"AIMod"_s,  u"AIDel"_s,  u"APIns"_s,  u"APMod"_s,  u"APDel"_s, u"ASIns"_s,
        u"ASMod"_s,  u"ASDel"_s,  u"WCIns"_s,  u"WCMod"_s,  u"WCCL"_s,   u"WCDel"_s,  u"MROpn"_s, u"MLOpn"_s,
        u"MLIns"_s,  u"MLMod"_s,  u"MLDel"_s,  u"IROpn"_s,  u"ILOpn"_s,  u"ILIns"_s,  u"ILMod"_s, u"ILDel"_s,
        u"PROpnS"_s, u"PROpnO"_s, u"PLOpnS"_s, u"PLOpnO"_s, u"PLModS"_s, u"PLModO"_s, u"FROpn"_s, u"FLOpn"_s,
        u"FLIns"_s,  u"FlMod"_s,  u"FLDel"_s,  u"FLFCL"_s,  u"FLFOP"_s,  u"CROpn"_s,  u"CRIns"_s, u"CRMod"_s,
        u"CRDel"_s,  u"DMRFB"_s,  u"DMMDP"_s,  u"LIOpn"_s,  u"OPOpn"_s,  u"DMOpn"_s,  u"UUOpn"_s, u"END"_s,
    };
    return names;
}

QString permissionFlagName(int code)
{
    // Also keeps the blank entry 0 and "END" at 55 from being returned as flag names.
    if (code < Permission::First || code > Permission::Last)
        return {};
    return permissionFlagNames().at(code);
}

PermissionSet PermissionSet::all()
{
    PermissionSet s;
    // Bits 0 and 55 stay clear, so all() compares equal to a set built flag by flag.
    for (int code = Permission::First; code <= Permission::Last; ++code)
        s.set(code);
    return s;
}

bool PermissionSet::has(int code) const
{
    if (code < Permission::First || code > Permission::Last)
        return false;
    return m_bits.test(std::size_t(code));
}

void PermissionSet::set(int code, bool on)
{
    if (code < Permission::First || code > Permission::Last)
        return;
    m_bits.set(std::size_t(code), on);
}

}  // namespace twq::core::login
