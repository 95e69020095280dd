/*
 * Encodes and decodes the frames that carry driver calls and answers between the program and its
 * host. Each frame is a little-endian 32-bit body size, then the body: id, kind, a length-prefixed
 * name, and, for calls, the arguments. callFrame and answerFrame build frames. takeMessage reads
 * one complete frame at a time from a buffer that keeps growing, moves the caller's offset past
 * it, and reports a damaged stream through `bad`.
 */
#include "fiscal/driverhostprotocol.h"

#include <cstring>

namespace {

void putU32(QByteArray& out, quint32 value)
{
    // Little-endian: 0x01020304 is appended as the bytes 04 03 02 01.
    const char bytes[4] = {char(value & 0xff), char((value >> 8) & 0xff), char((value >> 16) & 0xff),
                           char((value >> 24) & 0xff)};
    out.append(bytes, 4);
}

quint32 getU32(const char* data)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    return quint32(bytes[0]) | (quint32(bytes[1]) << 8) | (quint32(bytes[2]) << 16) | (quint32(bytes[3]) << 24);
}

// Reads the fields of one body, never past its end.
class Reader
{
public:
    Reader(const char* data, int size) : m_data(data), m_size(size) {}
    bool u32(quint32& value)
    {
        // Compares what remains rather than adding to m_at, so a short body fails here instead of
        // reading past its end.
        if (m_size - m_at < 4)
            return false;
        value = getU32(m_data + m_at);
        m_at += 4;
        return true;
    }
    bool byte(char& value)
    {
        if (m_size - m_at < 1)
            return false;
        value = m_data[m_at++];
        return true;
    }
    bool bytes(QByteArray& value)
    {
        quint32 size = 0;
        // The length comes from the stream, so it is checked against what remains before any byte
        // is copied.
        if (!u32(size) || quint32(m_size - m_at) < size)
            return false;
        value = QByteArray(m_data + m_at, int(size));
        m_at += int(size);
        return true;
    }
    bool atEnd() const { return m_at == m_size; }

private:
    const char* m_data;
    int m_size;
    int m_at = 0;
};

} // namespace

DriverHostProtocol::Argument DriverHostProtocol::Argument::of(int value)
{
    Argument argument;
    argument.type = Number;
    argument.number = value;
    return argument;
}

DriverHostProtocol::Argument DriverHostProtocol::Argument::of(const char* value)
{
    Argument argument;
    argument.type = value ? String : NullString;
    if (value)
        argument.text = QByteArray(value);
    return argument;
}

QByteArray DriverHostProtocol::callFrame(quint32 id, const QByteArray& function, const QVector<Argument>& arguments)
{
    // Body size: id (4), kind (1), name length (4), the name, and the argument count (1). Each
    // argument adds its type (1) and 4 bytes, which hold either the number or the text length
    // before the text. Example: "Foo" with one number argument gives 4+1+4+3+1 + 1+4 = 18.
    int size = 4 + 1 + 4 + function.size() + 1;
    for (const Argument& argument : arguments)
        size += 1 + 4 + argument.text.size();
    QByteArray frame;
    frame.reserve(4 + size);
    putU32(frame, quint32(size));
    putU32(frame, id);
    frame.append(char(Call));
    putU32(frame, quint32(function.size()));
    frame.append(function);
    // The count is a single byte; takeMessage reads it back unsigned.
    frame.append(char(arguments.size()));
    for (const Argument& argument : arguments) {
        frame.append(char(argument.type));
        if (argument.type == Argument::Number) {
            putU32(frame, quint32(argument.number));
        } else {
            putU32(frame, quint32(argument.text.size()));
            frame.append(argument.text);
        }
    }
    return frame;
}

QByteArray DriverHostProtocol::answerFrame(quint32 id, Kind kind, const char* text, int size)
{
    QByteArray frame;
    frame.reserve(4 + 4 + 1 + 4 + size);
    // For an answer, the text travels in the name field, so the reader puts it in `message.name`.
    putU32(frame, quint32(4 + 1 + 4 + size));
    putU32(frame, id);
    frame.append(char(kind));
    putU32(frame, quint32(size));
    if (size > 0)
        frame.append(text, size);
    return frame;
}

bool DriverHostProtocol::takeMessage(const QByteArray& buffer, int& offset, Message& message, bool& bad)
{
    bad = false;
    if (buffer.size() - offset < 4)
        return false;
    const quint32 size = getU32(buffer.constData() + offset);
    // A body under 5 bytes cannot hold an id and a kind, and a size over kMaxFrame is taken as
    // damage rather than waited for.
    if (size > kMaxFrame || size < 5) {
        bad = true;
        return false;
    }
    // The frame is not complete yet: false with `bad` unset and the offset unchanged, so the
    // caller waits for more bytes.
    if (quint32(buffer.size() - offset - 4) < size)
        return false;
    Reader reader(buffer.constData() + offset + 4, int(size));
    // The offset moves past the whole frame before its fields are parsed.
    offset += 4 + int(size);

    // Reset so no field of an earlier message remains.
    message = Message();
    char kind = 0;
    if (!reader.u32(message.id) || !reader.byte(kind) || !reader.bytes(message.name)) {
        bad = true;
        return false;
    }
    message.kind = Kind(kind);
    if (message.kind == Call) {
        char count = 0;
        if (!reader.byte(count)) {
            bad = true;
            return false;
        }
        for (int i = 0; i < int(quint8(count)); ++i) {
            Argument argument;
            char type = 0;
            bool ok = reader.byte(type);
            argument.type = Argument::Type(type);
            if (ok && argument.type == Argument::Number) {
                quint32 value = 0;
                ok = reader.u32(value);
                argument.number = int(value);
            } else if (ok && (argument.type == Argument::String || argument.type == Argument::NullString)) {
                ok = reader.bytes(argument.text);
            } else {
                ok = false;
            }
            if (!ok) {
                bad = true;
                return false;
            }
            message.arguments.append(argument);
        }
    }
    // Bytes left over inside the body also mark the stream as damaged.
    if (!reader.atEnd()) {
        bad = true;
        return false;
    }
    return true;
}
