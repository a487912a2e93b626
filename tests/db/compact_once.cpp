// Compacts the database file named on the command line, as the window does when it
// closes; the compaction tests run it under strace to fail or kill it at a chosen write.
#include "db/compaction.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        QTextStream(stderr) << "usage: compact_once FILE\n";
        return 2;
    }
    QString error;
    if (!dm::CompactDatabase(args[1], &error)) {
        QTextStream(stderr) << error << '\n';
        return 1;
    }
    return 0;
}
