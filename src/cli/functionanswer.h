#ifndef FUNCTIONANSWER_H
#define FUNCTIONANSWER_H

#include <QJsonObject>
#include <QString>
#include <QVariantList>

// What the command line makes of one module answer: its return code and message, the labelled
// rows of the result dialog, and the exit status a script reads. Network passwords an answer may
// carry are masked before anything is shown.
class FunctionAnswer
{
public:
    enum ExitStatus
    {
        Success = 0,     // the module answered the function's success code
        OtherAnswer = 1, // the module answered something else
        NoAnswer = 2,    // time-out, or the driver failed ("EEEEE")
    };

    // `function` is the driver function's name ("ConsultarSAT"), `payload` the answer as
    // delivered (display rows for the status functions).
    static FunctionAnswer from(const QString& function, const QString& payload);

    QString function() const { return m_function; }
    QString returnCode() const { return m_returnCode; }
    QString message() const { return m_message; }
    QVariantList rows() const { return m_rows; }
    ExitStatus exitStatus() const { return m_exitStatus; }

    // "label: value" lines, as the result dialog copies them.
    QString text() const;
    // {"funcao", "codigo", "mensagem", "linhas": [{"name", "value"}, ...]}.
    QJsonObject json() const;

    // Whether `returnCode` is what `function` answers when it did its work.
    static bool isSuccess(const QString& function, const QString& returnCode);

private:
    QString m_function;
    QString m_returnCode;
    QString m_message;
    QVariantList m_rows;
    ExitStatus m_exitStatus = NoAnswer;
};

#endif // FUNCTIONANSWER_H
