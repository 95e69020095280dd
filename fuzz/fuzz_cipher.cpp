// The settings cipher on damaged or hostile stored values: deciphering never crashes, and what is
// enciphered always comes back unchanged. The first eight bytes are the key, the ninth the modes.
#include "settings/simplecrypt.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 9)
        return 0;
    quint64 key = 0;
    std::memcpy(&key, data, sizeof key);
    const uint8_t modes = data[8];
    const QByteArray rest(reinterpret_cast<const char*>(data) + 9, static_cast<int>(size - 9));

    // A stored value as it is, and as the Base64 text the settings file holds.
    SimpleCrypt reader(key);
    reader.decryptToByteArray(rest);
    reader.decryptToString(QString::fromLatin1(rest));

    SimpleCrypt writer(key);
    writer.setCompressionMode(static_cast<SimpleCrypt::CompressionMode>(modes % 3));
    writer.setIntegrityProtectionMode(static_cast<SimpleCrypt::IntegrityProtectionMode>(modes / 3 % 3));
    const QByteArray cipher = writer.encryptToByteArray(rest);
    if (reader.decryptToByteArray(cipher) != rest || reader.lastError() != SimpleCrypt::ErrorNoError)
        std::abort();
    // Every character counts, a NUL included.
    const QString text = QString::fromUtf8(rest.constData(), rest.size());
    if (reader.decryptToString(writer.encryptToString(text)) != text)
        std::abort();
    return 0;
}
