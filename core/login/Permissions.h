#pragma once

#include <QString>
#include <QStringList>

#include <bitset>

namespace twq::core::login {

// The permission codes: a user record's flag of that name sets the bit of that number. The
// numbers are fixed (commands test them by number), so the order never changes.
namespace Permission {
constexpr int AROpn = 1, ACOpn = 2, ACIns = 3, ACMod = 4, ACDel = 5;
constexpr int ALIns = 6, ALMod = 7, ALDel = 8;
constexpr int AIIns = 9, AIMod = 10, AIDel = 11;
constexpr int APIns = 12, APMod = 13, APDel = 14;
constexpr int ASIns = 15, ASMod = 16, ASDel = 17;
constexpr int WCIns = 18, WCMod = 19, WCCL = 20, WCDel = 21;
constexpr int MROpn = 22, MLOpn = 23, MLIns = 24, MLMod = 25, MLDel = 26;
constexpr int IROpn = 27, ILOpn = 28, ILIns = 29, ILMod = 30, ILDel = 31;
constexpr int PROpnS = 32, PROpnO = 33, PLOpnS = 34, PLOpnO = 35, PLModS = 36, PLModO = 37;
constexpr int FROpn = 38, FLOpn = 39, FLIns = 40, FlMod = 41, FLDel = 42, FLFCL = 43, FLFOP = 44;
constexpr int CROpn = 45, CRIns = 46, CRMod = 47, CRDel = 48;
constexpr int DMRFB = 49, DMMDP = 50, LIOpn = 51, OPOpn = 52, DMOpn = 53, UUOpn = 54;

constexpr int First = 1;
constexpr int Last = 54;
constexpr int End = 55;  // the "END" marker closing the list; no flag, never granted
}  // namespace Permission

// The flag names by number: position 0 is empty, 1..54 the flags, 55 "END".
const QStringList &permissionFlagNames();
// The flag name of a permission code; empty outside 1..54.
QString permissionFlagName(int code);

// The permissions of one user: bits 1..54 (bit 0 is never used; 56 bits are kept). Only the
// flags can be set, so a code outside 1..54 is never granted.
class PermissionSet
{
public:
    // Every flag granted: an unrestricted user or the support login.
    static PermissionSet all();

    bool has(int code) const;
    void set(int code, bool on = true);
    bool isEmpty() const { return m_bits.none(); }
    bool operator==(const PermissionSet &other) const = default;

private:
    std::bitset<56> m_bits;
};

}  // namespace twq::core::login
