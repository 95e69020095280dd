#ifndef MODULEFORM_H
#define MODULEFORM_H

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

// The rules behind the module settings form: the serial number's check digits, the CNPJ check,
// what each mandatory field needs before "Ok" may save it, what a paste leaves in a field, and
// the paths the form fills in. The page asks; nothing here touches the settings.
class ModuleForm : public QObject
{
    Q_OBJECT
    // The makers the form offers, in the order it offers them.
    Q_PROPERTY(QStringList makers READ makers CONSTANT)

public:
    explicit ModuleForm(QObject* parent = nullptr);

    // `digits` followed by one check digit, the weights starting at `positions` and falling to 2
    // before starting over at 9. Empty when `digits` holds anything but digits.
    Q_INVOKABLE QString calc_digitos_posicoes(const QString& digits, int positions) const;

    // The serial number field holding exactly nine digits (the mask's "-" aside) comes back
    // completed with both check digits, as "123456789-09"; any other text comes back empty.
    Q_INVOKABLE QString completeSerial(const QString& fieldText) const;

    // The published CNPJ rule; punctuation is ignored, fourteen zeros are refused.
    Q_INVOKABLE bool is_cnpj(const QString& text) const;

    // What keeps each mandatory field from being accepted, as the form says it; empty when the
    // field is fine.
    Q_INVOKABLE QString serialProblem(const QString& fieldText) const;
    Q_INVOKABLE QString activationCodeProblem(const QString& code) const;
    Q_INVOKABLE QString cnpjProblem(const QString& fieldText) const;

    // Kinds of field a paste can land in.
    enum PasteKind
    {
        SerialPaste,
        CnpjPaste,
        CodePaste,
        SignaturePaste
    };
    Q_ENUM(PasteKind)

    // What a pasted text becomes in a field of that kind: {"text": what goes in, "note": what the
    // technician is told}. A serial number or CNPJ replaces the whole field; a code or signature
    // goes in where the cursor is, with `room` characters left there. An empty "text" with a note
    // means the paste is refused whole, so a value is never cut short without a word.
    Q_INVOKABLE QVariantMap cleanPaste(int kind, const QString& pasted, int room) const;
    Q_INVOKABLE QString clipboardText() const;

    // A file or folder chosen in a dialog, as a path of this machine (blanks and accents kept).
    Q_INVOKABLE QString localPath(const QUrl& url) const;
    // Where a dialog should open for a path already chosen: its folder, or nothing.
    Q_INVOKABLE QUrl folderOf(const QString& path) const;

    // The library the SEFAZ-CE integrator installs beside the program.
    Q_INVOKABLE QString integratorDriverPath(const QString& applicationFolder) const;

    // The two paths after the maker changed: {"logDllPath", "dllPath"}. Makers with a known log
    // folder fill it in where such a folder exists (Windows) and keep the driver; the others
    // start both paths over.
    Q_INVOKABLE QVariantMap makerPaths(const QString& maker, const QString& logDllPath, const QString& dllPath) const;

    static QStringList makers();
    static QString onlyDigits(const QString& text);
};

#endif // MODULEFORM_H
