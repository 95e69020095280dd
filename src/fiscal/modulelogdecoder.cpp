#include "fiscal/modulelogdecoder.h"

#include "fiscal/statusrender.h"

#include <QByteArray>
#include <QDate>
#include <QTime>

#include <array>

namespace {
// The values of the Base64 alphabet; -1 for every other character, which is skipped (the
// padding "=" included, as the lenient decoding of the framework does).
const std::array<qint8, 128> kBase64 = [] {
    std::array<qint8, 128> table{};
    table.fill(-1);
    for (int i = 0; i < 26; ++i) {
        table[size_t('A' + i)] = qint8(i);
        table[size_t('a' + i)] = qint8(26 + i);
    }
    for (int i = 0; i < 10; ++i)
        table[size_t('0' + i)] = qint8(52 + i);
    table[size_t('+')] = 62;
    table[size_t('/')] = 63;
    return table;
}();

// Windows-1252 from 0x80 to 0x9F; the five bytes it leaves undefined keep their code points,
// as Windows itself reads them. From 0xA0 on it equals Latin-1.
const ushort kWindows1252[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

ushort windows1252(uchar byte)
{
    return byte >= 0x80 && byte < 0xA0 ? kWindows1252[byte - 0x80] : ushort(byte);
}

// The length of the well-formed UTF-8 character at `bytes` (no overlong forms, no surrogates,
// nothing above U+10FFFF), or 0 when there is none; `codePoint` receives its value.
int utf8Character(const uchar* bytes, int size, uint* codePoint)
{
    const uchar lead = bytes[0];
    int length = 0;
    uchar low = 0x80;
    uchar high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (size < length || bytes[1] < low || bytes[1] > high)
        return 0;
    uint value = lead & (0xFF >> (length + 1));
    for (int i = 1; i < length; ++i) {
        if (i > 1 && (bytes[i] & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (bytes[i] & 0x3F);
    }
    *codePoint = value;
    return length;
}

bool validUtf8(const uchar* bytes, int size)
{
    uint codePoint = 0;
    for (int i = 0; i < size;) {
        if (bytes[i] < 0x80) {
            ++i;
            continue;
        }
        const int length = utf8Character(bytes + i, size - i, &codePoint);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

// Feeds `byte` with every byte of the Base64 field in order, until it returns false.
template <typename ByteFunction> void forEachByte(QStringView base64, ByteFunction byte)
{
    uint buffer = 0;
    int bits = 0;
    for (const QChar c : base64) {
        const ushort u = c.unicode();
        if (u >= 128 || kBase64[u] < 0)
            continue;
        buffer = (buffer << 6) | uint(kBase64[u]);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            const char value = char(buffer >> bits);
            buffer &= (1u << bits) - 1;
            if (!byte(value))
                return;
        }
    }
}

bool isDigits(QStringView text)
{
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

int number(QStringView text)
{
    int n = 0;
    for (const QChar c : text)
        n = n * 10 + (c.unicode() - '0');
    return n;
}

// "dd/MM/yyyy" and "hh:mm:ss" of the makers' extended log layout.
bool isLongDate(QStringView text)
{
    return text.size() == 10 && text.at(2) == QLatin1Char('/') && text.at(5) == QLatin1Char('/') &&
           isDigits(text.mid(0, 2)) && isDigits(text.mid(3, 2)) && isDigits(text.mid(6, 4));
}

bool isLongTime(QStringView text)
{
    return text.size() == 8 && text.at(2) == QLatin1Char(':') && text.at(5) == QLatin1Char(':') &&
           isDigits(text.mid(0, 2)) && isDigits(text.mid(3, 2)) && isDigits(text.mid(6, 2));
}

// The field of `line` that starts at `from` (after a "|"), up to the next "|"; `next` receives
// where the field after it starts, or -1 when this is the last.
QStringView field(const QString& line, int from, int* next)
{
    if (from < 0) {
        *next = -1;
        return QStringView();
    }
    const int bar = line.indexOf(QLatin1Char('|'), from);
    *next = bar < 0 ? -1 : bar + 1;
    return QStringView(line).mid(from, (bar < 0 ? line.size() : bar) - from);
}
} // namespace

ModuleLogDecoder::ModuleLogDecoder(const QString& serialNumber) : m_serialNumber(serialNumber) {}

int ModuleLogDecoder::countLines(QStringView base64)
{
    int lines = 1;
    char last = '\0';
    forEachByte(base64, [&lines, &last](char byte) {
        if (byte == '\n')
            ++lines;
        if (byte != '\0')
            last = byte;
        return true;
    });
    // Nothing after the last line break is no line.
    return last == '\n' ? lines - 1 : lines;
}

int ModuleLogDecoder::decode(QStringView base64, int batchSize, const Sink& sink)
{
    batchSize = qMax(1, batchSize);
    LogRecords batch;
    batch.reserve(batchSize);
    QByteArray line;
    line.reserve(512);
    int delivered = 0;
    bool stopped = false;
    bool lineFeedSeen = false;

    auto deliver = [&]() {
        delivered += batch.size();
        stopped = !sink(batch);
        batch.clear();
        batch.reserve(batchSize);
    };
    auto endLine = [&]() {
        int size = line.size();
        if (size > 0 && line.at(size - 1) == '\r')
            --size;
        batch.append(record(lineText(line.constData(), size)));
        line.resize(0);
        if (batch.size() >= batchSize)
            deliver();
    };

    forEachByte(base64, [&](char byte) {
        // Some modules pad or separate their log with zero bytes; what follows one is still log.
        if (byte == '\0')
            return true;
        if (byte == '\n') {
            lineFeedSeen = true;
            endLine();
            return !stopped;
        }
        line.append(byte);
        return true;
    });
    // A log that ends with a line break (most do) has no empty last entry.
    if (!stopped && !(lineFeedSeen && line.isEmpty()))
        endLine();
    if (!stopped && !batch.isEmpty())
        deliver();
    return delivered;
}

LogRecords ModuleLogDecoder::decodeAll(QStringView base64, const QString& serialNumber)
{
    LogRecords all;
    ModuleLogDecoder decoder(serialNumber);
    decoder.decode(base64, 4096, [&all](LogRecords& batch) {
        all += batch;
        return true;
    });
    return all;
}

QString ModuleLogDecoder::lineText(const char* bytes, int size)
{
    const auto* data = reinterpret_cast<const uchar*>(bytes);
    int ascii = 0;
    while (ascii < size && data[ascii] < 0x80)
        ++ascii;
    if (ascii == size)
        return QString::fromLatin1(bytes, size);
    if (validUtf8(data + ascii, size - ascii))
        return QString::fromUtf8(bytes, size);

    QString text;
    text.reserve(size);
    text.append(QLatin1String(bytes, ascii));
    for (int i = ascii; i < size;) {
        if (data[i] < 0x80) {
            text.append(QChar(data[i++]));
            continue;
        }
        uint codePoint = 0;
        const int length = utf8Character(data + i, size - i, &codePoint);
        if (length == 0) {
            text.append(QChar(windows1252(data[i++])));
        } else if (QChar::requiresSurrogates(codePoint)) {
            text.append(QChar(QChar::highSurrogate(codePoint)));
            text.append(QChar(QChar::lowSurrogate(codePoint)));
            i += length;
        } else {
            text.append(QChar(ushort(codePoint)));
            i += length;
        }
    }
    return text;
}

LogRecord ModuleLogDecoder::record(const QString& line)
{
    LogRecord r;
    r.serialnumber = m_serialNumber;
    if (line.isEmpty())
        return r;
    int next = 0;
    const QStringView first = field(line, 0, &next);
    if (first.size() == 14 && isDigits(first)) {
        r.datetime = stampText(first);
        r.process = word(field(line, next, &next));
        r.type = word(field(line, next, &next));
        if (next >= 0)
            r.details = line.mid(next);
        return r;
    }
    if (isLongDate(first)) {
        const QStringView time = field(line, next, &next);
        if (isLongTime(time)) {
            const QDate date(number(first.mid(6, 4)), number(first.mid(3, 2)), number(first.mid(0, 2)));
            if (date.isValid() &&
                QTime::isValid(number(time.mid(0, 2)), number(time.mid(3, 2)), number(time.mid(6, 2))))
                r.datetime = first.toString() + QLatin1Char(' ') + time.toString();
            r.process = word(field(line, next, &next));
            r.type = word(field(line, next, &next));
            if (next >= 0)
                r.details = line.mid(next);
            return r;
        }
    }
    r.details = line;
    return r;
}

QString ModuleLogDecoder::word(QStringView text)
{
    if (text.isEmpty())
        return QString();
    for (const QString& known : qAsConst(m_words))
        if (known == text)
            return known;
    QString fresh = text.toString();
    if (m_words.size() < 64 && fresh.size() <= 32)
        m_words.append(fresh);
    return fresh;
}

QString ModuleLogDecoder::stampText(QStringView stamp)
{
    // Busy modules write several lines in one second.
    if (m_lastStamp != stamp) {
        m_lastStamp = stamp.toString();
        m_lastStampText = moduleDateTimeText(m_lastStamp);
    }
    return m_lastStampText;
}
