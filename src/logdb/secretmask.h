#ifndef SECRETMASK_H
#define SECRETMASK_H

#include <QString>
#include <QStringList>
#include <QStringView>

// The secrets the program holds (activation codes, the proxy, Wi-Fi and cellular passwords), known
// by their text, so that whatever is recorded (a log line, a driver request or answer, a debug
// message) is masked wherever a secret shows, whatever the shape of the text around it.
//
// Field positions cannot be trusted alone: a driver may echo a code back in any field, and a
// text can hold a secret in a form the recorder does not parse. Thread-safe.
class SecretMask
{
public:
    // What takes the place of a secret.
    static const QString kMask;
    // Texts shorter than this are not searched for: a one- or two-character password would mask
    // every digit of every record. They are still masked where their field is known.
    static const int kMinimumLength = 3;

    // Remembers `secret` (and its XML-escaped form) from now on. Empty and short texts are ignored.
    static void remember(const QString& secret);
    // `text` with every remembered secret replaced by the mask.
    static QString mask(const QString& text);
    // Whether `text` holds any secret known so far, that is whether `mask` would change it.
    static bool occursIn(QStringView text);
    // Forgets every secret (tests).
    static void clear();

    // A text fit to go as one field of a "|"-separated request: no "|" and no control character.
    // Empty when it is; otherwise what is wrong, in words for the technician, naming the field.
    static QString fieldProblem(const QString& text, const QString& fieldName);
    // The same, without the field's name: "não pode ter ...".
    static QString textProblem(const QString& text);
};

#endif // SECRETMASK_H
