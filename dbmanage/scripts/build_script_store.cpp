// Build step: turns the script source files into the script table of the program folder's
// database. Usage: build_script_store <program folder> <script.sql>...
#include "dbmanage/engine/EngineError.h"
#include "dbmanage/scripts/ScriptStore.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        err << "usage: build_script_store <program folder> <script.sql>...\n";
        return 2;
    }
    try {
        QList<twq::dbmanage::scripts::ScriptSource> scripts;
        for (const QString &path : args.mid(1))
            scripts << twq::dbmanage::scripts::readScriptFile(path);
        twq::dbmanage::scripts::buildScriptStore(args.first(), scripts);
    } catch (const twq::dbmanage::scripts::ScriptSourceError &e) {
        err << "build_script_store: " << e.message() << '\n';
        return 1;
    } catch (const twq::dbmanage::EngineError &e) {
        err << "build_script_store: " << e.message() << '\n';
        return 1;
    }
    return 0;
}
