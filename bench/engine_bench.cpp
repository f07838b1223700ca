// Runs the same work through the dataset layer and through plain SQLite prepared statements
// and prints one line per scenario:
//   scenario=<name> engine_s=<x> raw_s=<y> ratio=<x/y>

#include "dbmanage/engine/Connection.h"
#include "dbmanage/engine/EngineSettings.h"
#include "dbmanage/engine/Table.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace twq::dbmanage;

namespace {

// Rows filled, edit/post cycles per pass, and key look-ups per pass.
constexpr int kRows = 100000;
constexpr int kEdits = 10000;
constexpr int kFinds = 10000;

// Parsed by parseFieldList: each entry names a field and its type, then two numbers, and ends in a
// semicolon. The thirteen entries match the thirteen placeholders of the insert below.
const char *kFields
    = "Arpt_No,CHARACTER,15,0;Ident,CHARACTER,5,0;Name,CHARACTER,40,0;City,CHARACTER,30,0;State,CHARACTER,2,0;"
      "Country,CHARACTER,30,0;Lat,DOUBLE,8,6;Lng,DOUBLE,8,6;Elevation,INTEGER,4,0;Zone,INTEGER,4,0;"
      "Archived,LOGICAL,1,0;Modified,TIMESTAMP,8,0;ModifiedBy,CHARACTER,20,0;";

// The best of a few runs, after one untimed run that brings the pages into memory, so that
// neither side pays for a cold cache the other then enjoys.
double seconds(const std::function<void()> &work, int runs = 3)
{
    // Untimed warm-up run.
    work();
    double best = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        const double s = double(t.nsecsElapsed()) / 1e9;
        // The first timed run sets best and later runs can only lower it. With runs of 0 the
        // result is 0.
        best = i == 0 ? s : std::min(best, s);
    }
    return best;
}

void report(const char *name, double engine, double raw)
{
    // Ratio 0 when the raw time is 0, rather than a division by zero.
    std::printf("scenario=%s engine_s=%.4f raw_s=%.4f ratio=%.2f\n", name, engine, raw, raw > 0 ? engine / raw : 0.0);
    // Flushed so each line appears at once even when output is piped.
    std::fflush(stdout);
}

void fill(Connection &c)
{
    c.createTable(QStringLiteral("Airports"), parseFieldList(QString::fromLatin1(kFields)));
    // Both tags exist before any row is inserted: BYNO unique on Arpt_No, BYIDENT non-unique on
    // Ident.
    c.createTag(QStringLiteral("Airports"), {QStringLiteral("BYNO"), QStringLiteral("Arpt_No"), QString(), TagUnique});
    c.createTag(QStringLiteral("Airports"), {QStringLiteral("BYIDENT"), QStringLiteral("Ident"), QString(), 0});
    UnitOfWork uow(c);
    Statement ins = c.prepare(QStringLiteral("INSERT INTO Airports VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    auto *rng = QRandomGenerator::global();
    for (int i = 0; i < kRows; ++i) {
        // K plus a base-36 number below 17576, padded to four places and upper-cased; 35 gives
        // K000Z. With 100000 rows and 17576 values, duplicate Idents are certain, so BYIDENT must
        // allow them.
        const QString ident = QStringLiteral("K%1").arg(rng->bounded(26 * 26 * 26), 4, 36, QLatin1Char('0')).toUpper();
        // Arpt_No is i padded to 15 digits, so its text order follows insertion order. Every tenth
        // row is archived.
        ins.bindAll({QStringLiteral("%1").arg(i, 15, 10, QLatin1Char('0')), ident,
                     QStringLiteral("Airport number %1").arg(i), QStringLiteral("City %1").arg(i % 500),
                     QStringLiteral("ST"), QStringLiteral("United States"), 40.0 + (i % 1000) / 100.0,
                     -70.0 - (i % 900) / 100.0, qint64(i % 9000), qint64(-5), qint64(i % 10 == 0 ? 1 : 0), 46000.5 + i,
                     QStringLiteral("BENCH")});
        ins.exec();
        // Reset after each exec so the statement can run again with the next bindAll.
        ins.reset();
    }
    // One commit for all 100000 rows.
    uow.commit();
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    Connection c;
    // TWQ_BENCH_DIR keeps the filled data folder for a closer look.
    c.open(qEnvironmentVariableIsSet("TWQ_BENCH_DIR") ? qEnvironmentVariable("TWQ_BENCH_DIR") : dir.path());
    fill(c);
    // The raw side runs on the same SQLite handle, so both sides read the same data through the
    // same connection.
    sqlite3 *db = c.handle();
    // Workstations run with the data module's freshness interval (50 ms); TWQ_FRESH_MS overrides it.
    c.settings().setFreshnessIntervalMs(
        qEnvironmentVariableIsSet("TWQ_FRESH_MS") ? qEnvironmentVariableIntValue("TWQ_FRESH_MS") : 50);

    // (a) open with a filter and an index order, walk every record reading five fields.
    {
        // Read values are summed into sink and tested against 42 below, so the reads have a use.
        double sink = 0;
        const double engine = seconds([&] {
            // The table is built and opened inside the timed work, so every run pays for the open
            // as well as the walk.
            Table t(&c, QStringLiteral("Airports"));
            t.setIndexName(QStringLiteral("BYIDENT"));
            t.setFilter(QStringLiteral("Archived=false"));
            t.setFiltered(true);
            t.open();
            Field *f1 = t.fieldByName(QStringLiteral("Ident")), *f2 = t.fieldByName(QStringLiteral("Name")),
                  *f3 = t.fieldByName(QStringLiteral("City")), *f4 = t.fieldByName(QStringLiteral("Lat")),
                  *f5 = t.fieldByName(QStringLiteral("Elevation"));
            // Fields are looked up once before the walk, so the loop only reads values.
            for (t.first(); !t.eof(); t.next())
                sink += double(f1->asString().size() + f2->asString().size() + f3->asString().size()) + f4->asFloat()
                        + double(f5->asInteger());
        });
        const double raw = seconds([&] {
            sqlite3_stmt *s = nullptr;
            // IFNULL treats a null Archived as 0. The rowid tie-break gives rows with the same
            // Ident a fixed order.
            sqlite3_prepare_v2(
                db,
                "SELECT rowid, Ident, Name, City, Lat, Elevation FROM Airports WHERE IFNULL(Archived,0)=? ORDER BY Ident, rowid",
                -1, &s, nullptr);
            sqlite3_bind_int(s, 1, 0);
            while (sqlite3_step(s) == SQLITE_ROW) {
                const QString a = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 1)),
                                                    sqlite3_column_bytes(s, 1));
                const QString b = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 2)),
                                                    sqlite3_column_bytes(s, 2));
                const QString d = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 3)),
                                                    sqlite3_column_bytes(s, 3));
                sink += double(a.size() + b.size() + d.size()) + sqlite3_column_double(s, 4)
                        + double(sqlite3_column_int64(s, 5));
            }
            sqlite3_finalize(s);
        });
        report("walk_filtered_ordered", engine, raw);
        if (sink == 42)
            std::printf("\n");
    }

    // (b) edit/post cycles, each taking and releasing the record lock.
    if (!qEnvironmentVariableIsSet("TWQ_BENCH_SKIP_EDITS")) {
        Table t(&c, QStringLiteral("Airports"));
        t.setIndexName(QStringLiteral("BYNO"));
        t.open();
        int pass = 0;  // every pass writes new values, so no post is a no-op
        // runs = 1: one warm-up pass and one timed pass, each editing the first kEdits records in
        // BYNO order.
        const double engine = seconds(
            [&] {
            ++pass;
            t.first();
            for (int i = 0; i < kEdits; ++i) {
                t.edit();
                // Warm-up pass 1 writes 10000 to 19999 and timed pass 2 writes 20000 to 29999. The
                // raw side then continues with passes 3 and 4.
                t.fieldByName(QStringLiteral("Elevation"))->setValue(pass * kEdits + i);
                t.post();
                t.next();
            }
            },
            1);
        const double raw = seconds(
            [&] {
            sqlite3_stmt *s = nullptr;
            // Prepared inside each pass, so the raw timing includes one prepare.
            sqlite3_prepare_v2(db, "UPDATE Airports SET Elevation=? WHERE rowid=?", -1, &s, nullptr);
            ++pass;
            for (int i = 0; i < kEdits; ++i) {
                sqlite3_bind_int(s, 1, pass * kEdits + i);
                // Rowids 1 to kEdits are the first kEdits rows inserted into the fresh table, the
                // same rows the engine pass edits.
                sqlite3_bind_int64(s, 2, i + 1);
                sqlite3_step(s);
                sqlite3_reset(s);
            }
            sqlite3_finalize(s);
            },
            1);
        report("edit_post_locked", engine, raw);
    }

    // (c) find-key look-ups on an index.
    {
        QList<QString> keys;
        // Keys from 0 to kRows - 1, padded like Arpt_No, so each names an inserted row. Both sides
        // look up the same list.
        for (int i = 0; i < kFinds; ++i)
            keys << QStringLiteral("%1").arg(QRandomGenerator::global()->bounded(kRows), 15, 10, QLatin1Char('0'));
        Table t(&c, QStringLiteral("Airports"));
        t.setIndexName(QStringLiteral("BYNO"));
        t.open();
        qint64 found = 0;
        const double engine = seconds([&] {
            Field *name = t.fieldByName(QStringLiteral("Name"));
            for (const QString &k : keys)
                if (t.findKey({k}))
                    found += name->asString().size();
        });
        const double raw = seconds([&] {
            sqlite3_stmt *s = nullptr;
            // SQLITE_TRANSIENT makes SQLite copy the text, since u is destroyed at the end of each
            // iteration.
            sqlite3_prepare_v2(db, "SELECT Name FROM Airports WHERE Arpt_No=? ORDER BY Arpt_No LIMIT 1", -1, &s,
                               nullptr);
            for (const QString &k : keys) {
                const QByteArray u = k.toUtf8();
                sqlite3_bind_text(s, 1, u.constData(), int(u.size()), SQLITE_TRANSIENT);
                if (sqlite3_step(s) == SQLITE_ROW)
                    found += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)),
                                               sqlite3_column_bytes(s, 0))
                                 .size();
                // Reset so the next key can be bound and stepped.
                sqlite3_reset(s);
            }
            sqlite3_finalize(s);
        });
        report("find_key", engine, raw);
        if (found == 42)
            std::printf("\n");
    }
    return 0;
}
