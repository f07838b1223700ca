#pragma once

// Lets Qt Test carry calc values in data tables and print them when a comparison fails.

#include "calc/Moment.h"

#include <QMetaType>
#include <QtTest>

namespace twq::calc {

inline char *toString(const Moment &m)
{
    if (m.isEmpty())
        return qstrdup("Moment(empty)");
    return qstrdup(qPrintable(QStringLiteral("Moment(%1, %2)")
                                  .arg(m.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")))
                                  .arg(m.days(), 0, 'g', 17)));
}

}  // namespace twq::calc

Q_DECLARE_METATYPE(twq::calc::Moment)
