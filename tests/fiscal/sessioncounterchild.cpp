// Takes session numbers the way the program does, on the settings below a given folder, and
// prints each one as soon as it has it: a number printed is a number used. Stops after `count`
// numbers (writing back the last one used, as a run that ends in order does), or runs until it
// is killed when `count` is 0.
//   sessioncounterchild <settings folder> <block size> <count>
#include "fiscal/sessioncounter.h"

#include <QCoreApplication>
#include <QSettings>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4)
        return 2;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromLocal8Bit(argv[1]));
    SessionCounter counter(QByteArray(argv[2]).toInt());
    const int count = QByteArray(argv[3]).toInt();
    for (int i = 0; count == 0 || i < count; ++i) {
        const uint number = counter.next();
        if (number == 0) {
            std::printf("FAIL\n");
            return 1;
        }
        std::printf("%u\n", number);
        std::fflush(stdout);
    }
    counter.release();
    return 0;
}
