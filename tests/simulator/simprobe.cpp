// Loads the substitute driver in a process of its own and makes one call, printing the answer:
// the module seen after a restart of the program. Usage: simprobe <library> <function> <args...>
// (ConsultarSAT takes any number of session numbers and prints the last answer).
#include "fiscal/satabi.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QStringList>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    QLibrary library(args.at(1));
    if (!library.load())
        return 3;
    const QByteArray function = args.at(2).toUtf8();
    const QList<QByteArray> a = [&args] {
        QList<QByteArray> list;
        for (int i = 3; i < args.size(); ++i)
            list << args.at(i).toUtf8();
        return list;
    }();
    const char* answer = nullptr;
    if (function == "ConsultarSAT" && !a.isEmpty()) {
        // Several sessions in a row: the later ones come too fast to be saved one by one.
        for (const QByteArray& session : a)
            answer = reinterpret_cast<ConsultarSATFn>(library.resolve("ConsultarSAT"))(session.toInt());
    } else if (function == "AtivarSAT" && a.size() == 5) {
        answer = reinterpret_cast<AtivarSATFn>(library.resolve("AtivarSAT"))(
            a.at(0).toInt(), a.at(1).toInt(), a.at(2).constData(), a.at(3).constData(), a.at(4).toInt());
    } else if (function == "ConsultarNumeroSessao" && a.size() == 3) {
        answer = reinterpret_cast<ConsultarNumeroSessaoFn>(library.resolve("ConsultarNumeroSessao"))(
            a.at(0).toInt(), a.at(1).constData(), a.at(2).toInt());
    } else if (a.size() == 2 && function != "ConsultarNumeroSessao") {
        // Every function taking a session and an activation code has the shape of BloquearSAT.
        auto fn = reinterpret_cast<BloquearSATFn>(library.resolve(function.constData()));
        if (!fn)
            return 4;
        answer = fn(a.at(0).toInt(), a.at(1).constData());
    } else {
        return 2;
    }
    std::fputs(answer ? answer : "(null)", stdout);
    return 0;
}
