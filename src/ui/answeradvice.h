#ifndef ANSWERADVICE_H
#define ANSWERADVICE_H

#include <QObject>
#include <QString>

// What a technician can act on in a module answer: one plain sentence saying what to check or do
// for a time-out, a driver that failed and the module's known failure codes, and the answer told
// as a sentence for a notification. The answer itself is shown as it came.
class AnswerAdvice : public QObject
{
    Q_OBJECT

public:
    // The return code and message of an answer, wherever its shape puts them.
    struct Answer
    {
        QString code;
        QString message;
    };

    explicit AnswerAdvice(QObject* parent = nullptr);

    // `payload` is the answer as delivered: "|"-separated fields, or the status functions' JSON
    // rows. Empty when the answer needs no advice (a success, or a code with nothing to add).
    static QString hintFor(const QString& payload);
    // "Módulo 900004019-19: SAT em operação (08000)".
    static QString sentenceFor(const QString& serialNumber, const QString& payload);
    static Answer parse(const QString& payload);

    Q_INVOKABLE QString hint(const QString& payload) const { return hintFor(payload); }
    Q_INVOKABLE QString sentence(const QString& serialNumber, const QString& payload) const
    {
        return sentenceFor(serialNumber, payload);
    }
    // Whether this answer to "AtivarSAT" means the module is activated now.
    Q_INVOKABLE bool activated(const QString& function, const QString& payload) const;
};

#endif // ANSWERADVICE_H
