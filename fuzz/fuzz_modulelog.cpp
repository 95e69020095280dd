// The module's log field as ExtrairLogs may carry it (Base64 with stray characters, wrapped
// lines, "|" inside texts, cut or Windows-1252 characters, zero bytes): it always decodes, into as
// many records as it has lines, batch by batch into the same records as all at once, and into
// the records of its lines read one by one from the whole decoded field.
#include "fiscal/modulelogdecoder.h"

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <cstdlib>

namespace {

bool same(const LogRecord& a, const LogRecord& b)
{
    return a.serialnumber == b.serialnumber && a.datetime == b.datetime && a.process == b.process && a.type == b.type &&
           a.details == b.details;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString field = QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const QString serial = QStringLiteral("900004019");
    const LogRecords all = ModuleLogDecoder::decodeAll(field, serial);
    if (all.size() != ModuleLogDecoder::countLines(field))
        std::abort();

    ModuleLogDecoder decoder(serial);
    LogRecords batched;
    const int handed = decoder.decode(field, 3, [&batched](LogRecords& batch) {
        if (batch.isEmpty() || batch.size() > 3)
            std::abort();
        batched += batch;
        return true;
    });
    if (handed != all.size() || batched.size() != all.size())
        std::abort();
    for (int i = 0; i < all.size(); ++i)
        if (!same(all.at(i), batched.at(i)) || all.at(i).serialnumber != serial)
            std::abort();

    QByteArray bytes = QByteArray::fromBase64(field.toLatin1());
    bytes.replace('\0', QByteArray());
    QList<QByteArray> lines = bytes.split('\n');
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    if (lines.size() != all.size())
        std::abort();
    ModuleLogDecoder reader(serial);
    for (int i = 0; i < lines.size(); ++i) {
        QByteArray line = lines.at(i);
        if (line.endsWith('\r'))
            line.chop(1);
        if (!same(reader.record(ModuleLogDecoder::lineText(line.constData(), line.size())), all.at(i)))
            std::abort();
    }
    return 0;
}
