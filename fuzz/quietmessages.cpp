// Linked into every fuzz program: the program's own warnings about bad input are expected by the
// million and would only slow the run down; a failed check aborts instead.
#include <QtGlobal>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}
