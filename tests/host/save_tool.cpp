// A separate saving process for the save tests:
//   save_tool save PATH BYTE COUNT   saves COUNT bytes BYTE to PATH once and
//                                    prints the error number and description
//   save_tool churn PATH COUNT       saves COUNT bytes to PATH over and over,
//                                    'a' and 'b' in turn, until it is killed
#include "host/files/documentfile.h"

#include <QByteArray>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return 2;
    const QString path = args.at(2);
    if (args.at(1) == u"save" && args.size() == 5) {
        const QByteArray bytes(args.at(4).toLongLong(), args.at(3).toLatin1().at(0));
        const host::HostError e = host::writeDocumentFile(path, { QByteArrayView(bytes) });
        std::printf("%d\n%s\n", e.number, e.description.toUtf8().constData());
        return 0;
    }
    if (args.at(1) == u"churn") {
        const QByteArray a(args.at(3).toLongLong(), 'a');
        const QByteArray b(a.size(), 'b');
        std::puts("churning");
        std::fflush(stdout);
        for (unsigned n = 0;; ++n) {
            if (host::writeDocumentFile(path, { QByteArrayView(n % 2 ? b : a) }).failed())
                return 1;
        }
    }
    return 2;
}
