#include "dbmanage/engine/Connection.h"
#include "dbmanage/structure/StructureFile.h"
#include "dbmanage/structure/VerifyDatabase.h"
#include "testsupport/TempFolder.h"

#include <QtTest>

using namespace twq::dbmanage;
using namespace twq::dbmanage::structure;

// The structure file that ships with the programs builds a whole data folder, and a second
// look finds every table as declared.
class TestShippedStructure : public QObject
{
    Q_OBJECT

private slots:
    void buildsADataFolder()
    {
        const QString file = twq::testsupport::binDir() + QStringLiteral("/tarnwickq.ads");
        QVERIFY2(QFileInfo::exists(file), qPrintable(file));
        const StructureFile structure = StructureFile::read(file);
        QVERIFY(!structure.tables.isEmpty());

        twq::testsupport::TempFolder dir;
        QStringList lines;
        VerifyHooks hooks;
        hooks.status = [&](const QString &line) { lines << line; };
        {
            QVERIFY(VerifyDatabase(dir.path(), file, VerifyMode::Update, hooks));
        }
        Connection c;
        c.open(dir.path());
        for (const TableBlock &block : structure.tables) {
            QVERIFY2(c.tableExists(block.tableName()), qPrintable(block.fileName));
            QCOMPARE(formatFieldList(c.fieldDefs(block.tableName())), block.expectedFieldList());
            QCOMPARE(c.tags(block.tableName()).size(), block.tagEntries.size());
        }
        c.close();

        lines.clear();
        {
            QVERIFY(VerifyDatabase(dir.path(), file, VerifyMode::CheckOnly, hooks));
        }
        for (const QString &line : std::as_const(lines))
            QVERIFY2(line.startsWith(QLatin1String("Verifying ")), qPrintable(line));
        QCOMPARE(lines.size(), structure.tables.size());
    }
};

QTEST_GUILESS_MAIN(TestShippedStructure)
#include "test_shippedstructure.moc"
