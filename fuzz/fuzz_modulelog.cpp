// The module's log field as ExtrairLogs may carry it (Base64 with stray characters, wrapped
// lines, "|" inside texts, cut or Windows-1252 characters, zero bytes): it always decodes, into as
// many records as it has lines, and batch by batch into the same records as all at once.
#include "fiscal/modulelogdecoder.h"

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
    return 0;
}
