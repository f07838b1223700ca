/*
 * Checks the two data modules' component catalogues against the shipped structure file, which
 * initTestCase reads once into m_declared. Data-driven slots enumerate each module's entries and
 * fetch each one again through findComponent, so every row also exercises the lookup. The checks
 * cover table files, order and index tags, filter fields, master/detail link fields, unique
 * component names, what each kind of entry carries, and declared tables that no component opens.
 * The last few slots test findComponent and tableName directly with hand-picked values.
 */
#include "core/catalogue/TableCatalogue.h"
#include "dbmanage/structure/StructureFile.h"
#include "testsupport/TempFolder.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <exception>

using namespace Qt::Literals::StringLiterals;
using twq::core::CatalogueEntry;
using twq::core::currencyCatalogue;
using twq::core::findComponent;
using twq::core::opsCatalogue;

namespace {

const QString kOps = u"TdmOps"_s;
const QString kCurrency = u"TdmCurrency"_s;

// Any module other than kOps yields the currency catalogue; the rows only ever pass kOps or
// kCurrency.
const QList<CatalogueEntry> &catalogueOf(const QString &module)
{
    return module == kOps ? opsCatalogue() : currencyCatalogue();
}

// What the structure file declares for one table. Field and tag names are kept upper case:
// the engine matches field names regardless of case, and stores tag names upper case.
struct DeclaredTable
{
    QSet<QString> fields;
    // Tag names are stored as the structure file gives them, so catalogue tag names must match
    // them exactly.
    QHash<QString, QString> tagExpressions;  // tag name -> key expression, upper case
};

// Field names a standing filter refers to: its identifiers outside quoted literals, less the
// words of the filter language itself.
QStringList filterFields(const QString &filter)
{
    static const QRegularExpression quoted(u"\"[^\"]*\"|'[^']*'"_s);
    static const QRegularExpression identifier(u"[A-Za-z_][A-Za-z0-9_]*"_s);
    static const QSet<QString> words{u"TRUE"_s, u"FALSE"_s, u"AND"_s, u"OR"_s, u"NOT"_s, u"NULL"_s};
    QString text = filter;
    // Literals are blanked first so words inside them are not taken for fields. For example,
    // "Archived = 0 AND Kind = 'A'" becomes "Archived = 0 AND Kind =  ". The scan then finds
    // Archived, AND and Kind, and drops AND, giving [Archived, Kind]. Numbers never match, because
    // an identifier must start with a letter or '_'.
    text.replace(quoted, u" "_s);
    QStringList names;
    for (const QRegularExpressionMatch &m : identifier.globalMatch(text)) {
        // Keywords are compared upper case, so "and" or "And" is dropped as well; the kept names
        // keep their case.
        if (!words.contains(m.captured().toUpper()))
            names.append(m.captured());
    }
    return names;
}

QStringList upper(const QStringList &list)
{
    QStringList out;
    for (const QString &s : list)
        out.append(s.toUpper());
    return out;
}

}  // namespace

// The data modules open their tables from the catalogue; a tag, field or table it names that
// the structure file does not create fails only when a user opens that screen, so every name is
// checked here against the shipped structure file.
class TestCatalogue : public QObject
{
    Q_OBJECT

private:
    // Filled once in initTestCase before any test slot runs. Field names are upper case; tag names
    // are as read.
    QHash<QString, DeclaredTable> m_declared;  // by table name, upper case

    const DeclaredTable *declared(const CatalogueEntry &e) const
    {
        // Keys are upper-case table names, and tableName() upper-cases the file name without its
        // extension, so "Pilots.ADT" is looked up as "PILOTS".
        auto it = m_declared.constFind(e.tableName());
        return it == m_declared.constEnd() ? nullptr : &*it;
    }

    // Every table component whose file the structure file declares. The script store is left
    // out: it ships in the program folder, not in the data folder.
    static void addDeclaredTableRows()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("component");
        for (const QString &module : {kOps, kCurrency}) {
            for (const CatalogueEntry &e : catalogueOf(module)) {
                if (e.kind != CatalogueEntry::Table || e.component == u"tblSQL"_s)
                    continue;
                // Rows are named "module.component", e.g. "TdmOps.tblPilots", so a failure names
                // the entry.
                QTest::addRow("%s.%s", qPrintable(module), qPrintable(e.component)) << module << e.component;
            }
        }
    }

    // Every kind of entry and the script store are included, for checks that do not need the
    // structure file.
    static void addEveryEntryRow()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("component");
        for (const QString &module : {kOps, kCurrency}) {
            for (const CatalogueEntry &e : catalogueOf(module))
                QTest::addRow("%s.%s", qPrintable(module), qPrintable(e.component)) << module << e.component;
        }
    }

private slots:
    void initTestCase()
    {
        const QString path = twq::testsupport::binDir() + u"/tarnwickq.ads"_s;
        QVERIFY2(QFile::exists(path), qPrintable(u"no structure file at "_s + path));
        try {
            const auto file = twq::dbmanage::structure::StructureFile::read(path);
            for (const auto &block : file.tables) {
                DeclaredTable t;
                for (const auto &field : block.fieldDefs())
                    t.fields.insert(field.name.toUpper());
                for (const auto &tag : block.tags())
                    t.tagExpressions.insert(tag.name, tag.expression.toUpper());
                // A table declared twice keeps only its last block, since insert replaces by key.
                m_declared.insert(block.tableName().toUpper(), t);
            }
        } catch (const std::exception &e) {
            // A read failure arrives as an exception. QFAIL ends initTestCase there, and QtTest
            // then runs none of the slots against a half-filled m_declared.
            QFAIL(e.what());
        }
        // A file that parsed but declared nothing would otherwise fail every row with a misleading
        // "not in the structure file".
        QVERIFY(!m_declared.isEmpty());
    }

    void tableIsDeclared_data() { addDeclaredTableRows(); }
    void tableIsDeclared()
    {
        QFETCH(QString, module);
        QFETCH(QString, component);
        const CatalogueEntry *e = findComponent(module, component);
        QVERIFY(e);
        QVERIFY2(declared(*e), qPrintable(e->tableFile + u" is not in the structure file"_s));
    }

    void orderAndIndexTagsExist_data() { addDeclaredTableRows(); }
    void orderAndIndexTagsExist()
    {
        QFETCH(QString, module);
        QFETCH(QString, component);
        const CatalogueEntry *e = findComponent(module, component);
        QVERIFY(e);
        const DeclaredTable *t = declared(*e);
        QVERIFY(t);
        QStringList tags = e->indexes;
        // An empty order means the entry ranges on no tag, so only its index tags are checked.
        if (!e->order.isEmpty())
            tags.prepend(e->order);
        QStringList missing;
        for (const QString &tag : tags) {
            if (!t->tagExpressions.contains(tag))
                missing.append(tag);
        }
        QVERIFY2(missing.isEmpty(), qPrintable(e->tableName() + u" lacks tags: "_s + missing.join(u", "_s)));
    }

    void filterFieldsExist_data() { addDeclaredTableRows(); }
    void filterFieldsExist()
    {
        QFETCH(QString, module);
        QFETCH(QString, component);
        const CatalogueEntry *e = findComponent(module, component);
        QVERIFY(e);
        // An entry without a standing filter passes without needing its table to be declared.
        if (e->filter.isEmpty())
            return;
        const DeclaredTable *t = declared(*e);
        QVERIFY(t);
        const QStringList names = filterFields(e->filter);
        // A filter from which no field name survives cannot be checked, so it is refused.
        QVERIFY2(!names.isEmpty(), qPrintable(u"filter names no field: "_s + e->filter));
        for (const QString &name : names)
            QVERIFY2(t->fields.contains(name.toUpper()), qPrintable(e->tableName() + u" has no field "_s + name));
    }

    void masterLinkFieldsExist_data() { addDeclaredTableRows(); }
    void masterLinkFieldsExist()
    {
        QFETCH(QString, module);
        QFETCH(QString, component);
        const CatalogueEntry *e = findComponent(module, component);
        QVERIFY(e);
        if (e->master.isEmpty()) {
            // Without a master, link fields would be ignored, so any that are set are reported as
            // errors.
            QVERIFY(e->masterFields.isEmpty());
            QVERIFY(e->detailFields.isEmpty());
            return;
        }
        QVERIFY(!e->masterFields.isEmpty());
        // Master and detail fields pair up by position, so the two lists must be the same length.
        QCOMPARE(e->detailFields.size(), e->masterFields.size());

        const CatalogueEntry *master = findComponent(module, e->master);
        QVERIFY2(master, qPrintable(e->master + u" is not a component of "_s + module));
        QCOMPARE(master->kind, CatalogueEntry::Table);
        // An entry naming itself as master is refused.
        QVERIFY(master != e);
        const DeclaredTable *masterTable = declared(*master);
        QVERIFY2(masterTable, qPrintable(master->tableFile + u" is not in the structure file"_s));
        for (const QString &field : e->masterFields)
            QVERIFY2(masterTable->fields.contains(field.toUpper()),
                     qPrintable(master->tableName() + u" has no field "_s + field));

        const DeclaredTable *t = declared(*e);
        QVERIFY(t);
        for (const QString &field : e->detailFields)
            QVERIFY2(t->fields.contains(field.toUpper()), qPrintable(e->tableName() + u" has no field "_s + field));

        // The detail shows the master's records as a key range of its order, so the link fields
        // must lead that order's key.
        QVERIFY2(!e->order.isEmpty(), "a detail needs an order to range on");
        // Key expressions are upper case from initTestCase and split on ';'. For example, an order
        // key "LOG_NO;LEG" with detail fields [Log_No] gives the leading part ["LOG_NO"], which
        // equals upper([Log_No]). An order that is not a declared tag yields an empty text, which
        // splits into one empty part and fails the checks below.
        const QStringList key = t->tagExpressions.value(e->order).split(u';');
        QVERIFY(key.size() >= e->detailFields.size());
        QCOMPARE(key.mid(0, e->detailFields.size()), upper(e->detailFields));
    }

    // Components are looked up by name; a second one of the same name would never be opened.
    void componentNamesUnique_data()
    {
        QTest::addColumn<QString>("module");
        QTest::newRow("ops") << kOps;
        QTest::newRow("currency") << kCurrency;
    }
    void componentNamesUnique()
    {
        QFETCH(QString, module);
        QSet<QString> seen;
        for (const CatalogueEntry &e : catalogueOf(module)) {
            QVERIFY2(!e.component.isEmpty(), "component without a name");
            QVERIFY2(!seen.contains(e.component), qPrintable(u"duplicate component "_s + e.component));
            seen.insert(e.component);
        }
    }

    // Each kind carries what opening it needs and nothing that would mislead: a table has a file
    // and a connection, a query a connection only, a memory table neither.
    void entryMatchesItsKind_data() { addEveryEntryRow(); }
    void entryMatchesItsKind()
    {
        QFETCH(QString, module);
        QFETCH(QString, component);
        const CatalogueEntry *e = findComponent(module, component);
        QVERIFY(e);
        QCOMPARE(e->module, module);
        // "path" is allowed for tables only; a query is refused it below.
        static const QStringList connections{u"adcOps"_s, u"adcHome"_s, u"adcSession"_s, u"path"_s};
        switch (e->kind) {
        case CatalogueEntry::Table:
            // A table file must carry an extension, i.e. contain a dot.
            QVERIFY(e->tableFile.contains(u'.'));
            QVERIFY2(connections.contains(e->connection), qPrintable(e->connection));
            break;
        case CatalogueEntry::Query:
            QVERIFY(e->tableFile.isEmpty());
            QVERIFY2(connections.contains(e->connection) && e->connection != u"path"_s, qPrintable(e->connection));
            QVERIFY(e->order.isEmpty());
            QVERIFY(e->indexes.isEmpty());
            QVERIFY(e->master.isEmpty());
            QVERIFY(e->filter.isEmpty());
            break;
        case CatalogueEntry::InMemory:
            QVERIFY(e->tableFile.isEmpty());
            QVERIFY(e->connection.isEmpty());
            QVERIFY(e->indexes.isEmpty());
            QVERIFY(e->master.isEmpty());
            break;
        }
        // Every kind must carry a role.
        QVERIFY(!e->role.isEmpty());
    }

    // Every table the structure file creates is opened by some component, or is one of the
    // tables only other parts of the system use (version and definitions, code lists, the
    // flight, pilot and aircraft archives).
    void everyDeclaredTableIsCatalogued()
    {
        // Upper case, to match the keys of m_declared.
        static const QSet<QString> openedElsewhere{
            u"RDEF"_s,         u"REV"_s,         u"DELAY"_s,          u"PAYTYPE"_s,
            u"GAMA"_s,         u"FAULTCODE"_s,   u"CATEGORY"_s,       u"CLASS"_s,
            u"TYPES"_s,        u"ARCFLTLEG"_s,   u"ARCPASSENGER"_s,   u"ARCFLTSQK"_s,
            u"ARCPILOTLOG"_s,  u"ARCSHIFTLOG"_s, u"ARCSCHEDULE"_s,    u"ARCDUTYSCHEDULE"_s,
            u"ARCRATINGS"_s,   u"ARCCHKRIDES"_s, u"ARCPDLOG"_s,       u"ARCACFTLOG"_s,
            u"ARCACFTMAINT"_s, u"ARCSQUAWK"_s,   u"ARCDMICO"_s,       u"ARCACFTCOMP"_s,
            u"ARCACFTCRPT"_s,  u"ARCWORKCARD"_s, u"ARCWCPARTCHANGE"_s};
        QSet<QString> opened;
        for (const QString &module : {kOps, kCurrency}) {
            for (const CatalogueEntry &e : catalogueOf(module)) {
                // Only Table entries count; a query that reads a table does not count as opening
                // it.
                if (e.kind == CatalogueEntry::Table)
                    opened.insert(e.tableName());
            }
        }
        QStringList unopened;
        for (auto it = m_declared.constBegin(); it != m_declared.constEnd(); ++it) {
            if (!opened.contains(it.key()) && !openedElsewhere.contains(it.key()))
                unopened.append(it.key());
        }
        // Sorted so the failure message lists the same names in the same order on every run.
        unopened.sort();
        QVERIFY2(unopened.isEmpty(), qPrintable(u"no component opens: "_s + unopened.join(u", "_s)));
    }

    // Two cursors on one file that must show disjoint records: same file, same filter field,
    // different value.
    void sharedFileSplitByFilter_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("installed/stock") << u"tblAcftComp"_s << u"tblInventory"_s;
        QTest::newRow("dmi/carry-over") << u"tblDMI"_s << u"tblCarryOver"_s;
    }
    void sharedFileSplitByFilter()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        const CatalogueEntry *a = findComponent(kOps, first);
        const CatalogueEntry *b = findComponent(kOps, second);
        QVERIFY(a && b);
        QCOMPARE(a->tableName(), b->tableName());
        // Parentheses and spaces are stripped before splitting on '=', so "(Status = 'A')" gives
        // ["Status", "'A'"]. A filter with two comparisons gives more than two parts and fails the
        // size checks.
        auto split = [](const QString &filter) {
            QString text = filter;
            text.remove(u'(').remove(u')').remove(u' ');
            return text.split(u'=');
        };
        const QStringList fa = split(a->filter);
        const QStringList fb = split(b->filter);
        QCOMPARE(fa.size(), 2);
        QCOMPARE(fb.size(), 2);
        // The field is compared regardless of case, as the engine matches field names; the values
        // must differ so the two cursors never show the same record.
        QCOMPARE(fa.at(0).toUpper(), fb.at(0).toUpper());
        QVERIFY(fa.at(1).toUpper() != fb.at(1).toUpper());
    }

    void lookUpComponent_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("component");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("order");
        // The same name in the two modules is two different cursors.
        QTest::newRow("ops pilots") << kOps << u"tblPilots"_s << true << u"BYLAST_NAME"_s;
        QTest::newRow("currency pilots") << kCurrency << u"tblPilots"_s << true << u"PRIMARY"_s;
        QTest::newRow("ops-only table") << kCurrency << u"tblAcftComp"_s << false << QString();
        // The second cursor of a split pair is found under its own name, with its own order.
        QTest::newRow("split row, second") << kOps << u"tblPartOff"_s << true << u"PRIMARY"_s;
        QTest::newRow("query") << kOps << u"qrySession"_s << true << QString();
        QTest::newRow("name case matters") << kOps << u"tblpilots"_s << false << QString();
        QTest::newRow("unknown module") << u"TdmFlights"_s << u"tblPilots"_s << false << QString();
        QTest::newRow("no module") << QString() << u"tblPilots"_s << false << QString();
    }
    void lookUpComponent()
    {
        QFETCH(QString, module);
        QFETCH(QString, component);
        QFETCH(bool, found);
        QFETCH(QString, order);
        const CatalogueEntry *e = findComponent(module, component);
        QCOMPARE(e != nullptr, found);
        if (!e)
            return;
        QCOMPARE(e->component, component);
        QCOMPARE(e->module, module);
        QCOMPARE(e->order, order);
    }

    void tableName_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("name");
        QTest::newRow("upper extension") << u"Pilots.ADT"_s << u"PILOTS"_s;
        QTest::newRow("lower extension") << u"CurSync.adt"_s << u"CURSYNC"_s;
        QTest::newRow("underscore") << u"PS_Block.adt"_s << u"PS_BLOCK"_s;
        QTest::newRow("no extension") << u"Routes"_s << u"ROUTES"_s;
        // An empty file name gives an empty table name rather than an error.
        QTest::newRow("no file") << QString() << QString();
    }
    void tableName()
    {
        QFETCH(QString, file);
        QFETCH(QString, name);
        CatalogueEntry e;
        e.tableFile = file;
        QCOMPARE(e.tableName(), name);
    }
};

QTEST_GUILESS_MAIN(TestCatalogue)
#include "test_catalogue.moc"
