#include "fiscal/modulelogdecoder.h"

#include "fiscal/statusrender.h"

#include <QByteArray>
#include <QDate>
#include <QTime>

#include <algorithm>
#include <array>
#include <cstring>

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
    m_batchSize = qMax(1, batchSize);
    m_progress = 0;
    LogRecords batch;
    batch.reserve(m_batchSize);
    // The part of a line that a chunk of the field ended in the middle of.
    QByteArray pending;
    // A line that held zero bytes, without them.
    QByteArray cleaned;
    int delivered = 0;
    bool stopped = false;
    bool lineFeedSeen = false;

    const QChar* const begin = base64.data();
    const QChar* const end = begin + base64.size();
    const double total = qMax<qsizetype>(1, base64.size());
    // The field is decoded a chunk at a time into this buffer, and its lines are cut there: no
    // byte is handled on its own, and the decoded log never exists whole.
    const int kChunkChars = 32 * 1024;
    QByteArray bytes(kChunkChars / 4 * 3 + 4, Qt::Uninitialized);
    uint buffer = 0;
    int bits = 0;
    // Where in the field the chunk being cut into lines begins and ends, and how many bytes it gave.
    const QChar* chunkBegin = begin;
    const QChar* in = begin;
    int decoded = 0;

    auto endLine = [&](const char* data, int size, const char* at) {
        // Some modules pad or separate their log with zero bytes; what follows one is still log.
        if (std::memchr(data, '\0', size_t(size))) {
            cleaned.resize(0);
            for (int i = 0; i < size; ++i)
                if (data[i] != '\0')
                    cleaned.append(data[i]);
            data = cleaned.constData();
            size = cleaned.size();
        }
        if (size > 0 && data[size - 1] == '\r')
            --size;
        batch.append(record(data, size));
        if (batch.size() < m_batchSize)
            return;
        // The share of the field read up to this line, taken where the line ends in the chunk.
        const double read =
            (chunkBegin - begin) + (decoded > 0 ? (in - chunkBegin) * double(at - bytes.constData()) / decoded : 0);
        m_progress = qMin(read / total, 1.0);
        delivered += batch.size();
        stopped = !sink(batch);
        // A new vector: the one handed over may be shared with a queued signal, and clearing it
        // would copy every record only to destroy them.
        batch = LogRecords();
        batch.reserve(m_batchSize);
    };

    while (in < end && !stopped) {
        chunkBegin = in;
        const QChar* const stop = end - in > kChunkChars ? in + kChunkChars : end;
        char* out = bytes.data();
        for (; in < stop; ++in) {
            const ushort u = in->unicode();
            if (u >= 128 || kBase64[u] < 0)
                continue; // line breaks and other characters outside the alphabet
            buffer = (buffer << 6) | uint(kBase64[u]);
            bits += 6;
            if (bits >= 8) {
                bits -= 8;
                *out++ = char(buffer >> bits);
                buffer &= (1u << bits) - 1;
            }
        }
        decoded = int(out - bytes.constData());
        const char* from = bytes.constData();
        const char* const last = out;
        while (from < last && !stopped) {
            const auto* lineFeed = static_cast<const char*>(std::memchr(from, '\n', size_t(last - from)));
            if (!lineFeed) {
                pending.append(from, int(last - from));
                break;
            }
            lineFeedSeen = true;
            if (pending.isEmpty()) {
                endLine(from, int(lineFeed - from), lineFeed);
            } else {
                pending.append(from, int(lineFeed - from));
                endLine(pending.constData(), pending.size(), lineFeed);
                pending.resize(0);
            }
            from = lineFeed + 1;
        }
    }
    if (stopped)
        return delivered;
    // A log that ends with a line break (most do) has no empty last entry.
    const bool textAfterLastBreak =
        std::any_of(pending.cbegin(), pending.cend(), [](char byte) { return byte != '\0'; });
    if (!lineFeedSeen || textAfterLastBreak) {
        chunkBegin = end;
        decoded = 0;
        endLine(pending.constData(), pending.size(), bytes.constData());
    }
    if (!stopped && !batch.isEmpty()) {
        m_progress = 1;
        delivered += batch.size();
        sink(batch);
    }
    m_progress = 1;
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

LogRecord ModuleLogDecoder::record(const char* bytes, int size)
{
    // Nearly every line starts "yyyyMMddhhmmss|": such a line is cut into its fields as bytes, and
    // only the fields become text ("|" is never part of a longer character, in UTF-8 or
    // Windows-1252, so each field reads as it would in the whole line's text).
    bool stamped = size > 14 && bytes[14] == '|';
    for (int i = 0; stamped && i < 14; ++i)
        stamped = bytes[i] >= '0' && bytes[i] <= '9';
    if (!stamped)
        return record(lineText(bytes, size));

    LogRecord r;
    r.serialnumber = m_serialNumber;
    r.datetime = stampText(bytes);
    const char* const end = bytes + size;
    const char* from = bytes + 15;
    const auto* bar = static_cast<const char*>(std::memchr(from, '|', size_t(end - from)));
    r.process = word(from, int((bar ? bar : end) - from));
    if (!bar)
        return r;
    from = bar + 1;
    bar = static_cast<const char*>(std::memchr(from, '|', size_t(end - from)));
    r.type = word(from, int((bar ? bar : end) - from));
    if (bar)
        r.details = lineText(bar + 1, int(end - bar - 1));
    return r;
}

QString ModuleLogDecoder::word(const char* bytes, int size)
{
    if (size == 0)
        return QString();
    for (const auto& known : qAsConst(m_byteWords))
        if (known.first.size() == size && std::memcmp(known.first.constData(), bytes, size_t(size)) == 0)
            return known.second;
    const QString fresh = word(lineText(bytes, size));
    if (m_byteWords.size() < 64 && size <= 32)
        m_byteWords.append(qMakePair(QByteArray(bytes, size), fresh));
    return fresh;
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
    char digits[14];
    for (int i = 0; i < 14; ++i)
        digits[i] = char(stamp.at(i).unicode());
    return stampText(digits);
}

QString ModuleLogDecoder::stampText(const char* digits)
{
    // Busy modules write several lines in one second.
    if (m_lastStampText.isNull() || std::memcmp(m_lastStamp, digits, sizeof m_lastStamp) != 0) {
        std::memcpy(m_lastStamp, digits, sizeof m_lastStamp);
        QChar stamp[sizeof m_lastStamp];
        for (size_t i = 0; i < sizeof m_lastStamp; ++i)
            stamp[i] = QLatin1Char(digits[i]);
        m_lastStampText = moduleDateTimeText(QStringView(stamp, int(sizeof m_lastStamp)));
        // A stamp that is no date reads as empty: it must still be known as read.
        if (m_lastStampText.isNull())
            m_lastStampText = QLatin1String("");
    }
    return m_lastStampText;
}
