#ifndef DRIVERHOSTPROTOCOL_H
#define DRIVERHOSTPROTOCOL_H

#include <QByteArray>
#include <QVector>

// The frames the program and the driver host exchange over the host's standard streams. Every
// frame is a 32-bit little-endian body length, then the body: a 32-bit request number, a kind,
// and the kind's fields. Requests carry the driver function's name and arguments; each answer
// carries the number of its request, so answers may come back in any order.
class DriverHostProtocol
{
public:
    enum Kind : char
    {
        Call = 'C',            // function name, arguments
        Text = 'A',            // the driver's answer text
        Null = 'N',            // the driver returned a null pointer
        LoadFailure = 'F',     // the library could not be loaded; the reason
        MissingFunction = 'X', // the library lacks the function; the reason
    };

    // One argument of a driver function: a 32-bit integer, a text, or a null pointer.
    struct Argument
    {
        enum Type : char
        {
            Number = 'i',
            String = 's',
            NullString = 'n',
        };
        Type type = Number;
        int number = 0;
        QByteArray text;

        static Argument of(int value);
        static Argument of(const char* value);
    };

    struct Message
    {
        quint32 id = 0;
        Kind kind = Null;
        QByteArray name; // Call: the function; answers: the text or the reason
        QVector<Argument> arguments;
    };

    static QByteArray callFrame(quint32 id, const QByteArray& function, const QVector<Argument>& arguments);
    static QByteArray answerFrame(quint32 id, Kind kind, const char* text, int size);

    // Takes the first complete frame from `buffer` starting at `offset` and moves `offset` past
    // it. False when no complete frame is there yet; `bad` is set when the bytes cannot be a frame.
    static bool takeMessage(const QByteArray& buffer, int& offset, Message& message, bool& bad);

    // A frame larger than this is refused: a damaged stream, not an answer.
    static const quint32 kMaxFrame = 512u << 20;
};

#endif // DRIVERHOSTPROTOCOL_H
