/*
 * Implements the module form's checks and helpers. The check digits share one weighted-sum rule:
 * checkDigit turns a sum into a digit, calc_digitos_posicoes appends one, completeSerial applies
 * it twice, and is_cnpj recomputes both CNPJ digits. Paste handling cleans the text per field kind
 * and returns the text to insert together with a note on why it was refused or altered. The
 * kMakers table drives both the offered names and the log folders.
 */
#include "settings/moduleform.h"

#include "logdb/secretmask.h"
#include "settings/settingslog.h"

#include <QClipboard>
#include <QDebug>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>

namespace {
// The makers the form offers, and the folder each one's driver writes its log to on Windows
// (empty when not known).
struct Maker
{
    const char* name;
    const char* logFolder;
};
// makers() returns the names in this order. A maker with an empty folder gets both paths cleared
// by makerPaths.
const Maker kMakers[] = {
    {"Elgin", "C:\\DriverLinker\\logs"},
    {"NB-ORBITAL", "C:\\Central Orvo\\logs"},
    {"Tanca", ""},
    {"Sweda", ""},
};

// Eleven characters: the serial's nine digits plus its two check digits.
const int kSerialDigits = 11;
const int kCnpjDigits = 14;
const int kCodeMinimum = 8;
const int kCodeMaximum = 32;
const int kSignatureMaximum = 344;

bool allDigits(const QString& text)
{
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    // The loop alone would accept an empty string, so emptiness is refused here.
    return !text.isEmpty();
}

int digitAt(const QString& text, int i)
{
    return text.at(i).unicode() - '0';
}

// 0 when the remainder is below 2, else 11 minus it: the rule both check digits follow.
int checkDigit(int sum)
{
    const int r = sum % 11;
    // For a sum of 100, the remainder 1 is below 2, so the digit is 0. For a sum of 101, the
    // remainder is 2, so the digit is 9.
    return r < 2 ? 0 : 11 - r;
}

QVariantMap pasteResult(const QString& text, const QString& note = QString())
{
    return QVariantMap{{QStringLiteral("text"), text}, {QStringLiteral("note"), note}};
}

// A serial number or CNPJ as pasted from a document or a message: blanks and the usual
// punctuation mean nothing, anything else is worth a word.
QVariantMap pasteDigits(const QString& pasted, int length, const QString& name)
{
    static const QRegularExpression harmless(QStringLiteral("[\\s./-]"));
    const QString digits = ModuleForm::onlyDigits(pasted);
    QString rest = pasted;
    rest.remove(harmless);
    // The paste is compared with blanks and punctuation removed against its digits alone; a
    // difference means letters or other symbols were present. For example, "AB 123.456" leaves
    // "AB123456" against "123456", so the note is given.
    const bool dropped = rest.length() != digits.length();
    if (digits.isEmpty()) {
        if (pasted.trimmed().isEmpty())
            return pasteResult(QString());
        return pasteResult(QString(), QObject::tr("O texto colado não tem dígitos: %1 não foi alterado.").arg(name));
    }
    // Too many digits refuses the whole paste rather than cutting it; fewer digits than the length
    // are let through.
    if (digits.length() > length) {
        return pasteResult(QString(), QObject::tr("%1 tem %2 dígitos; o texto colado tem %3. Nada foi colado.")
                                          .arg(name)
                                          .arg(length)
                                          .arg(digits.length()));
    }
    if (dropped)
        return pasteResult(digits, QObject::tr("O texto colado tinha letras ou símbolos: só os dígitos foram usados."));
    return pasteResult(digits);
}

QVariantMap pasteText(const QString& text, int room, int maximum, const QString& name)
{
    // room is what the field can still take at the cursor; maximum only goes into the message.
    if (text.length() > room) {
        return pasteResult(QString(), QObject::tr("%1 tem no máximo %2 caracteres; o texto colado tem %3. "
                                                  "Nada foi colado.")
                                          .arg(name)
                                          .arg(maximum)
                                          .arg(text.length()));
    }
    return pasteResult(text);
}
} // namespace

ModuleForm::ModuleForm(QObject* parent) : QObject(parent) {}

QString ModuleForm::onlyDigits(const QString& text)
{
    static const QRegularExpression nonDigit(QStringLiteral("[^0-9]"));
    QString digits = text;
    return digits.remove(nonDigit);
}

QString ModuleForm::calc_digitos_posicoes(const QString& digits, int positions) const
{
    if (!allDigits(digits)) {
        qCDebug(lcSettings) << "not a number:" << digits;
        return QString();
    }
    int sum = 0;
    for (int i = 0; i < digits.length(); ++i) {
        sum += digitAt(digits, i) * positions;
        // The weights fall from positions to 2, then wrap to 9. For example, "123" with positions
        // 3 gives 1*3 + 2*2 + 3*9 = 34. The remainder is 1, so the result is "1230".
        if (--positions < 2)
            positions = 9;
    }
    return digits + QString::number(checkDigit(sum));
}

QString ModuleForm::completeSerial(const QString& fieldText) const
{
    QString text = fieldText;
    const int dash = text.indexOf(QLatin1Char('-'));
    // Only the first "-" is removed, so text with two dashes fails the digit check below.
    if (dash >= 0)
        text.remove(dash, 1);
    if (text.length() != 9 || !allDigits(text))
        return QString();
    // The first call weighs the nine digits from 10 and appends a digit. The second weighs all ten
    // from 11 and appends the second, leaving eleven characters.
    const QString complete = calc_digitos_posicoes(calc_digitos_posicoes(text, 10), 11);
    return complete.left(9) + QLatin1Char('-') + complete.mid(9);
}

bool ModuleForm::is_cnpj(const QString& text) const
{
    const QString c = onlyDigits(text);
    // Fourteen zeros give a sum of 0 and check digits of 0, so they would pass the sums and are
    // refused here.
    if (c.length() != kCnpjDigits || c == QString(kCnpjDigits, QLatin1Char('0')))
        return false;
    static const int weights[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    int n = 0;
    // The first check digit weighs the twelve base digits with the table from its second entry (5,
    // 4, 3, 2, 9, …, 2). The second weighs thirteen digits with the whole table.
    for (int i = 0; i < 12; ++i)
        n += digitAt(c, i) * weights[i + 1];
    if (checkDigit(n) != digitAt(c, 12))
        return false;
    n = 0;
    for (int i = 0; i < 13; ++i)
        n += digitAt(c, i) * weights[i];
    return checkDigit(n) == digitAt(c, 13);
}

QString ModuleForm::serialProblem(const QString& fieldText) const
{
    // The field holds nine digits, the mask's "-" and two check digits.
    if (fieldText.length() < kSerialDigits + 1)
        return tr("Número de série inválido!");
    return QString();
}

QString ModuleForm::activationCodeProblem(const QString& code) const
{
    // SecretMask's field check runs first, so its message takes precedence over the length
    // message.
    const QString unfit = SecretMask::fieldProblem(code, tr("O código de ativação"));
    if (!unfit.isEmpty())
        return unfit;
    if (code.length() < kCodeMinimum)
        return tr("Código de Ativação deve ser maior ou igual a oito caracteres alfanuméricos!");
    return QString();
}

QString ModuleForm::cnpjProblem(const QString& fieldText) const
{
    // An empty CNPJ is accepted: the software house's may come later.
    static const QRegularExpression punctuation(QStringLiteral("[./-]"));
    QString text = fieldText;
    // Punctuation is stripped before the empty test, so a field holding only the mask's dots and
    // dashes counts as empty and is accepted.
    text.remove(punctuation);
    if (!text.isEmpty() && !is_cnpj(text))
        return tr("CNPJ inválido!");
    return QString();
}

QVariantMap ModuleForm::cleanPaste(int kind, const QString& pasted, int room) const
{
    // kind arrives as an int. Values outside PasteKind fall to the default and give an empty text
    // with no note.
    switch (kind) {
    case SerialPaste:
        return pasteDigits(pasted, kSerialDigits, tr("Número de série"));
    case CnpjPaste:
        return pasteDigits(pasted, kCnpjDigits, tr("CNPJ"));
    case CodePaste:
        // A code copied from a message often brings the line's end or a blank with it.
        return pasteText(pasted.trimmed(), room, kCodeMaximum, tr("Código de Ativação"));
    case SignaturePaste: {
        // The signature is Base64: line breaks and blanks from a document are not part of it.
        static const QRegularExpression blanks(QStringLiteral("\\s"));
        QString text = pasted;
        // Blanks are removed before the room check, so a signature split over several lines fits
        // when its characters do.
        return pasteText(text.remove(blanks), room, kSignatureMaximum, tr("Código de Vinculação"));
    }
    default:
        qCDebug(lcSettings) << "unknown field kind" << kind;
        return pasteResult(QString());
    }
}

QString ModuleForm::clipboardText() const
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text() : QString();
}

QString ModuleForm::localPath(const QUrl& url) const
{
    if (url.isEmpty())
        return QString();
    if (!url.isLocalFile()) {
        // A path typed into a dialog may come back as a bare path rather than a URL.
        if (url.scheme().isEmpty())
            return url.path();
        qCDebug(lcSettings) << "not a local file:" << url;
        return QString();
    }
    return url.toLocalFile();
}

QUrl ModuleForm::folderOf(const QString& path) const
{
    if (path.isEmpty())
        return QUrl();
    const QFileInfo info(path);
    // A folder is its own answer; for a file its parent is taken. A folder that does not exist
    // gives an empty URL.
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    if (!QFileInfo(folder).isDir())
        return QUrl();
    return QUrl::fromLocalFile(folder);
}

QString ModuleForm::integratorDriverPath(const QString& applicationFolder) const
{
#if defined(Q_OS_WIN)
    const QString file = QStringLiteral("mfe.dll");
#elif defined(Q_OS_MACOS)
    const QString file = QStringLiteral("libmfe.dylib");
#else
    const QString file = QStringLiteral("libmfe.so");
#endif
    return applicationFolder + QLatin1Char('/') + file;
}

QStringList ModuleForm::makers()
{
    QStringList names;
    for (const Maker& maker : kMakers)
        names.append(QString::fromUtf8(maker.name));
    return names;
}

QVariantMap ModuleForm::makerPaths(const QString& maker, const QString& logDllPath, const QString& dllPath) const
{
    QString logFolder;
    for (const Maker& known : kMakers) {
        if (maker == QLatin1String(known.name))
            logFolder = QString::fromUtf8(known.logFolder);
    }

    QVariantMap paths;
    // Unknown makers and makers with an empty folder both clear the two paths.
    if (logFolder.isEmpty()) {
        paths.insert(QStringLiteral("logDllPath"), QString());
        paths.insert(QStringLiteral("dllPath"), QString());
        return paths;
    }
#if defined(Q_OS_WIN)
    Q_UNUSED(logDllPath)
    paths.insert(QStringLiteral("logDllPath"), logFolder);
#else
    // Those makers' log folders are Windows folders; elsewhere the technician's choice stands.
    paths.insert(QStringLiteral("logDllPath"), logDllPath);
#endif
    paths.insert(QStringLiteral("dllPath"), dllPath);
    return paths;
}
