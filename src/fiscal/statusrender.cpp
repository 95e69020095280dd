/*
 * Turns the module's status answer, whose fields are split by "|", into an indented JSON array of
 * {name, value} rows for display. statusAnswerHead first cuts the raw driver string to a bounded
 * head and counts the fields it leaves out. statusToJson then walks that head field by field:
 * statusFieldLabel names each field, statusFieldValue rewrites codes and time stamps, and
 * network-configuration and Wi-Fi-list XML is unfolded into one indented row per element.
 * statusToJson takes the head's count as fieldsLeftOut, adds the fields it drops itself, and shows
 * the total in a last row.
 */
#include "fiscal/statusrender.h"

#include <QDateTime>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cstring>

namespace {
// xmlTokens turns each "><" into kTokenSeparator, which splits the text into tokens. Each
// remaining "<" or ">" becomes kPartSeparator, which splits one token into element, value and
// closing tag.
const QString kTokenSeparator = QStringLiteral("$$");
const QString kPartSeparator = QStringLiteral("$|");

// A hostile or broken driver may answer with millions of fields or one enormous field. What is shown
// stays small enough for the page to take at once: the known fields, a few more, and a count of the
// rest; long values cut with the number of characters left out.
const int kKnownFields = 58;
// Together with kKnownFields, this allows at most 100 fields of an answer to be read (positions 0
// to 99). statusFieldLabel names only the first 58; the rest show as "?".
const int kExtraFields = 42;
// Checked only before each field, so the last XML field may still add up to kMaxXmlRows + 1 rows
// beyond it.
const int kMaxRows = 1000;
const int kMaxXmlRows = 200;
// An XML field longer than this is not unfolded: it is shown as one plain value, cut by
// shownValue.
const int kMaxXmlChars = 64 * 1024;
const int kMaxValueChars = 500;
// The part of a raw answer that is decoded at all.
const int kMaxHeadBytes = 2 * 1024 * 1024;

// Cuts by QString size, which is in UTF-16 units: a 600-unit value shows its first 500 followed by
// "… (+100 caracteres)".
QString shownValue(const QString& value)
{
    if (value.size() <= kMaxValueChars)
        return value;
    return value.left(kMaxValueChars) + QStringLiteral("… (+%1 caracteres)").arg(value.size() - kMaxValueChars);
}

QJsonObject row(const QString& name, const QString& value)
{
    return QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("value"), value}};
}

// True only for exactly `count` ASCII digits; digits of other scripts fail.
bool isDigits(const QString& value, int count)
{
    if (value.size() != count)
        return false;
    for (const QChar c : value)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Codes are matched by their exact text, so "01" or " 1" given for "1" read as unknown and show,
// for example, as "desconhecido (01)".
QString decoded(const QString& value, const QHash<QString, QString>& words)
{
    const auto it = words.constFind(value);
    if (it != words.constEnd())
        return it.value();
    return QStringLiteral("desconhecido (%1)").arg(value);
}

// No XML parser: the module's XML is unfolded textually, so malformed text still shows something.
QStringList xmlTokens(QString xml)
{
    // Between two other tags, "<prioridade>1</prioridade>" becomes the token
    // "prioridade$|1$|/prioridade". The XML declaration and the outer opening and closing tags
    // become tokens of their own, which the callers skip.
    xml.replace(QStringLiteral("><"), kTokenSeparator);
    xml.replace(QLatin1Char('>'), kPartSeparator);
    xml.replace(QLatin1Char('<'), kPartSeparator);
    return xml.split(kTokenSeparator);
}

void appendElementRow(const QString& fieldLabel, const QString& token, QJsonArray& rows)
{
    // Only a token of exactly three parts is a simple element: "prioridade$|1$|/prioridade" gives
    // the row "  Prioridade da <field label>" with value "1". Any other token, such as each half
    // of an empty element or a stray bracket, is shown whole under "<field label>.?" with its
    // separators turned into spaces.
    const QStringList parts = token.split(kPartSeparator);
    if (parts.size() == 3) {
        rows.append(
            row(QStringLiteral("  %1 da %2").arg(networkTagLabel(parts.at(0)), fieldLabel), shownValue(parts.at(1))));
    } else {
        QString text = token;
        text.replace(kPartSeparator, QStringLiteral(" "));
        rows.append(row(QStringLiteral("  %1.?").arg(fieldLabel), shownValue(text)));
    }
}

// One field's XML gives at most kMaxXmlRows rows; the last one then counts the elements left out.
template <typename Skip>
bool xmlRowsFull(const QString& fieldLabel, int appended, const QStringList& tokens, int next, Skip skip,
                 QJsonArray& rows)
{
    // Returns false while fewer than kMaxXmlRows rows were appended. Once full, it counts the
    // tokens from `next` on that `skip` does not drop, the current one included, and appends them
    // as one closing row. The caller must stop when it returns true.
    if (appended < kMaxXmlRows)
        return false;
    int left = 0;
    for (int i = next; i < tokens.size(); ++i)
        if (!skip(tokens.at(i)))
            ++left;
    rows.append(
        row(QStringLiteral("  %1 …").arg(fieldLabel), QStringLiteral("mais %1 elementos não exibidos").arg(left)));
    return true;
}

// Drops the XML declaration, the opening "config" tag in any case, and any token holding
// "/config", which covers the closing tag.
bool skippedInConfig(const QString& token)
{
    const QString lower = token.toLower();
    return token.contains(QStringLiteral("?xml")) || lower == QLatin1String("config") ||
           lower.contains(QStringLiteral("/config"));
}

// Field `index` of an answer, found in place.
QStringView answerFieldView(const QString& answer, int index)
{
    // `index` counts from 0: the view starts after the index-th "|" and ends before the next one,
    // or at the end. For "a|b|c", index 2 gives "c" and index 3 gives a null view, which
    // answerHasAlertCode reads as no code.
    int from = 0;
    for (int i = 0; i < index; ++i) {
        from = answer.indexOf(QLatin1Char('|'), from);
        if (from < 0)
            return QStringView();
        ++from;
    }
    const int end = answer.indexOf(QLatin1Char('|'), from);
    return QStringView(answer).mid(from, (end < 0 ? answer.size() : end) - from);
}

// Drops the declaration, the "redes" tags and each network's closing "/rede". The opening "rede"
// tag is kept, because wifiListRows turns it into a numbered header row.
bool skippedInWifiList(const QString& token)
{
    const QString lower = token.toLower();
    return token.contains(QStringLiteral("?xml")) || lower == QLatin1String("redes") ||
           lower.contains(QStringLiteral("/redes")) || token.contains(QStringLiteral("/rede"));
}
} // namespace

QString alertCodeLabel()
{
    return QStringLiteral("Código CCCC");
}

QString notAvailable()
{
    return QStringLiteral("NÃO DISPONÍVEL");
}

// Both fields must agree: field 2 must be exactly four ASCII digits, and field 3 must hold at
// least one letter of any script. "1|2|1234|Texto" is read as having a code; "1|2|1234|5678" is
// not, so its field 2 keeps its usual label.
bool answerHasAlertCode(QStringView second, QStringView third)
{
    if (second.size() != 4)
        return false;
    for (const QChar c : second)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    // The message follows: words, never a bare number or nothing.
    for (const QChar c : third)
        if (c.isLetter())
            return true;
    return false;
}

// Reads "yyyyMMddhhmmss" and gives "dd/MM/yyyy hh:mm:ss". It returns an empty string for any other
// length, for a character that is not an ASCII digit, or for a date or time that QDate and QTime
// reject. Fourteen zeros (month 0) and an hour of 24 are both rejected.
QString moduleDateTimeText(QStringView value)
{
    // Read by hand: the module log can hold a hundred thousand of these, and the general date
    // parser is far slower than the fixed layout needs.
    if (value.size() != 14)
        return QString();
    int digits[14];
    for (int i = 0; i < 14; ++i) {
        const ushort c = value.at(i).unicode();
        if (c < '0' || c > '9')
            return QString();
        digits[i] = c - '0';
    }
    auto number = [&digits](int from, int count) {
        int n = 0;
        for (int i = from; i < from + count; ++i)
            n = n * 10 + digits[i];
        return n;
    };
    const QDate date(number(0, 4), number(4, 2), number(6, 2));
    if (!date.isValid() || !QTime::isValid(number(8, 2), number(10, 2), number(12, 2)))
        return QString();
    // The output copies the input digits rather than printing numbers, so leading zeros stay as
    // they came: day, month, year, then the time.
    const QChar text[19] = {QLatin1Char(char('0' + digits[6])),
                            QLatin1Char(char('0' + digits[7])),
                            QLatin1Char('/'),
                            QLatin1Char(char('0' + digits[4])),
                            QLatin1Char(char('0' + digits[5])),
                            QLatin1Char('/'),
                            QLatin1Char(char('0' + digits[0])),
                            QLatin1Char(char('0' + digits[1])),
                            QLatin1Char(char('0' + digits[2])),
                            QLatin1Char(char('0' + digits[3])),
                            QLatin1Char(' '),
                            QLatin1Char(char('0' + digits[8])),
                            QLatin1Char(char('0' + digits[9])),
                            QLatin1Char(':'),
                            QLatin1Char(char('0' + digits[10])),
                            QLatin1Char(char('0' + digits[11])),
                            QLatin1Char(':'),
                            QLatin1Char(char('0' + digits[12])),
                            QLatin1Char(char('0' + digits[13]))};
    return QString(text, 19);
}

// Maps a logical field position, taken after any alert-code shift, to its label. Positions 0 to 57
// are known; anything else, negative included, gives "?".
QString statusFieldLabel(int position)
{
    static const QStringList labels = {
        QStringLiteral("Numero da sessão"),
        QStringLiteral("Código EEEEE"),
        QStringLiteral("Mensagem EEEEE"),
        QStringLiteral("Código de referência"),
        QStringLiteral("Mensagem da Sefaz"),
        QStringLiteral("Número de Série "),
        QStringLiteral("Tipo de Lan"),
        QStringLiteral("IP da Lan"),
        QStringLiteral("MAC da Lan"),
        QStringLiteral("Mascara da sub-rede"),
        QStringLiteral("Endereço de gateway"),
        QStringLiteral("Endereço de DNS1"),
        QStringLiteral("Endereço de DNS2"),
        QStringLiteral("Status da rede"),
        QStringLiteral("Nível da bateria"),
        QStringLiteral("Memória total"),
        QStringLiteral("Memória usada"),
        QStringLiteral("Data hora atual"),
        QStringLiteral("Versão do Software Básico"),
        QStringLiteral("Versão do layout da tabela"),
        QStringLiteral("Último CF-e-SAT emitido"),
        QStringLiteral("Primeiro CF-e-SAT armazenado"),
        QStringLiteral("Último CF-e-SAT armazenado"),
        QStringLiteral("Ultima transmissão para Sefaz"),
        QStringLiteral("Última comunicação"),
        QStringLiteral("Emissão do certificado instalado"),
        QStringLiteral("Vencimento do certificado instalado"),
        QStringLiteral("Estado de operação do SAT"),
        QStringLiteral("Tipo de ambiente"),
        QStringLiteral("UF"),
        QStringLiteral("Nível da bateria"),
        QStringLiteral("Alimentação"),
        QStringLiteral("Canal de comunicação ativo"),
        QStringLiteral("Rede 1"),
        QStringLiteral("Rede 2"),
        QStringLiteral("Rede 3"),
        QStringLiteral("Rede 4"),
        QStringLiteral("Operadora de celular"),
        QStringLiteral("Tipo de rede celular"),
        QStringLiteral("Sim Card 1 (ICCID1)"),
        QStringLiteral("Assinante do Sim Card 1 (IMSI1)"),
        QStringLiteral("Sim Card 2 (ICCID2)"),
        QStringLiteral("Assinante do Sim Card 2 (IMSI2)"),
        QStringLiteral("Violação"),
        QStringLiteral("Impacto"),
        QStringLiteral("Endereço MAC Ethernet"),
        QStringLiteral("Endereço MAC Wifi"),
        QStringLiteral("IMEI do modem"),
        QStringLiteral("Latitude, Longitude via GPS"),
        QStringLiteral("Hora do último GPS"),
        QStringLiteral("Erro estimado do GPS"),
        QStringLiteral("Latitude, Longitude via LBS"),
        QStringLiteral("Hora do último LBS"),
        QStringLiteral("Erro estimado do LBS"),
        QStringLiteral("Quantidade de satélites GPS"),
        QStringLiteral("Nível do sinal celular"),
        QStringLiteral("Redes Wifi"),
        QStringLiteral("CFE pendentes"),
    };
    if (position < 0 || position >= labels.size())
        return QStringLiteral("?");
    return labels.at(position);
}

// Rewrites a raw field for display by its logical position. Positions not handled below come back
// unchanged, and so do values of an unexpected shape.
QString statusFieldValue(QString value, int position)
{
    switch (position) {
    // Digits that are no date (the zeros of a unit that never transmitted) say "never", not nothing.
    case 17:
    case 23:
    case 24:
        // For the current time (17), last transmission (23) and last communication (24): fourteen
        // digits that form no valid date or time show as not available, and anything else is kept
        // as sent.
        if (isDigits(value, 14)) {
            const QString text = moduleDateTimeText(value);
            return text.isEmpty() ? notAvailable() : text;
        }
        return value;
    case 25:
    case 26:
        // Certificate issue and expiry (25, 26): eight digits read as yyyyMMdd give dd/MM/yyyy,
        // and eight digits that are no date show as not available.
        if (isDigits(value, 8)) {
            const QDate date = QDate::fromString(value, QStringLiteral("yyyyMMdd"));
            return date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : notAvailable();
        }
        return value;
    case 27: {
        static const QHash<QString, QString> words = {
            {QStringLiteral("0"), QStringLiteral("DESBLOQUEADO (0)")},
            {QStringLiteral("1"), QStringLiteral("BLOQUEIO SEFAZ (1)")},
            {QStringLiteral("2"), QStringLiteral("BLOQUEIO CONTRIBUINTE (2)")},
            {QStringLiteral("3"), QStringLiteral("BLOQUEIO AUTÔNOMO (3)")},
            {QStringLiteral("4"), QStringLiteral("BLOQUEIO PARA DESATIVAÇÃO (4)")},
        };
        return decoded(value, words);
    }
    case 28: {
        static const QHash<QString, QString> words = {
            {QStringLiteral("0"), QStringLiteral("Não ativado (0)")},
            {QStringLiteral("1"), QStringLiteral("Produção (1)")},
            {QStringLiteral("2"), QStringLiteral("Testes (2)")},
        };
        return decoded(value, words);
    }
    case 29: {
        static const QHash<int, QString> states = {
            {11, QStringLiteral("RONDÔNIA")},
            {12, QStringLiteral("ACRE")},
            {13, QStringLiteral("AMAZONAS")},
            {14, QStringLiteral("RORAIMA")},
            {15, QStringLiteral("PARÁ")},
            {16, QStringLiteral("AMAPÁ")},
            {17, QStringLiteral("TOCANTINS")},
            {21, QStringLiteral("MARANHÃO")},
            {22, QStringLiteral("PIAUÍ")},
            {23, QStringLiteral("CEARÁ")},
            {24, QStringLiteral("RIO GRANDE DO NORTE")},
            {25, QStringLiteral("PARAÍBA")},
            {26, QStringLiteral("PERNAMBUCO")},
            {27, QStringLiteral("ALAGOAS")},
            {28, QStringLiteral("SERGIPE")},
            {29, QStringLiteral("BAHIA")},
            {31, QStringLiteral("MINAS GERAIS")},
            {32, QStringLiteral("ESPIRITO SANTO")},
            {33, QStringLiteral("RIO DE JANEIRO")},
            {35, QStringLiteral("SÃO PAULO")},
            {41, QStringLiteral("PARANÁ")},
            {42, QStringLiteral("SANTA CATARINA")},
            {43, QStringLiteral("RIO GRANDE DO SUL")},
            {50, QStringLiteral("MATO GROSSO DO SUL")},
            {51, QStringLiteral("MATO GROSSO")},
            {52, QStringLiteral("GOIÁS")},
            {53, QStringLiteral("DISTRITO FEDERAL")},
        };
        // UF code: "35" gives "SÃO PAULO (35)", and "035" also matches 35 but shows "(035)". A
        // value that is no integer, or is not in the table, reads as "Desativado" with its own
        // text in brackets.
        bool ok = false;
        const int code = value.toInt(&ok);
        if (ok && states.contains(code))
            return states.value(code) + QStringLiteral(" (%1)").arg(value);
        return QStringLiteral("Desativado (%1)").arg(value);
    }
    case 30: {
        static const QHash<QString, QString> words = {
            {QStringLiteral("0"), QStringLiteral("Removida ou em falha (0)")},
            {QStringLiteral("1"), QStringLiteral("Baixo (1)")},
            {QStringLiteral("2"), QStringLiteral("Médio (2)")},
            {QStringLiteral("3"), QStringLiteral("Alto (3)")},
        };
        return decoded(value, words);
    }
    case 31: {
        static const QHash<QString, QString> words = {
            {QStringLiteral("0"), QStringLiteral("Erro na leitura (0)")},
            {QStringLiteral("1"), QStringLiteral("Fonte AC (1)")},
            {QStringLiteral("2"), QStringLiteral("Bateria (2)")},
            {QStringLiteral("3"), QStringLiteral("USB (3)")},
        };
        return decoded(value, words);
    }
    case 43:
    case 44:
    case 49:
    case 52:
        // Violation, impact and the GPS and LBS fix times (43, 44, 49, 52): fourteen digits
        // starting with "0" show as not available. Other fourteen-digit values are formatted by
        // moduleDateTimeText.
        if (isDigits(value, 14))
            return value.startsWith(QLatin1Char('0')) ? notAvailable() : moduleDateTimeText(value);
        return value;
    default:
        return value;
    }
}

QString networkTagLabel(const QString& element)
{
    static const QHash<QString, QString> labels = {
        {QStringLiteral("name"), QStringLiteral("Nome")},
        {QStringLiteral("prioridade"), QStringLiteral("Prioridade")},
        {QStringLiteral("tipoInter"), QStringLiteral("Tipo da interface")},
        {QStringLiteral("tipoLan"), QStringLiteral("Tipo do IP")},
        {QStringLiteral("lanIP"), QStringLiteral("Endereço IP")},
        {QStringLiteral("lanMask"), QStringLiteral("Mascara")},
        {QStringLiteral("lanGW"), QStringLiteral("Gateway")},
        {QStringLiteral("lanDNS1"), QStringLiteral("DNS1")},
        {QStringLiteral("lanDNS2"), QStringLiteral("DNS2")},
        {QStringLiteral("proxy"), QStringLiteral("Tipo do proxy")},
        {QStringLiteral("proxy_ip"), QStringLiteral("Endereço do proxy")},
        {QStringLiteral("proxy_porta"), QStringLiteral("Porta do proxy")},
        {QStringLiteral("codigo"), QStringLiteral("Codigo de acesso ao roteador")},
        {QStringLiteral("wepAuthType"), QStringLiteral("Tipo de autenticação")},
        {QStringLiteral("wepDefTxKey"), QStringLiteral("Chave de autenticação")},
        {QStringLiteral("wepENC"), QStringLiteral("Encriptação")},
        {QStringLiteral("usuario"), QStringLiteral("Usuário")},
        {QStringLiteral("senha"), QStringLiteral("Senha")},
        {QStringLiteral("phone"), QStringLiteral("Telefone")},
        {QStringLiteral("APN"), QStringLiteral("Acesso (APN)")},
        {QStringLiteral("ssid"), QStringLiteral("Nome(SSID)")},
        {QStringLiteral("cripto"), QStringLiteral("Criptografia")},
        {QStringLiteral("sinal"), QStringLiteral("Sinal")},
        {QStringLiteral("seg"), QStringLiteral("Segurança")},
    };
    // Element names are matched with exact case; a name not in the table is shown as it stands.
    return labels.value(element, element);
}

void networkConfigRows(const QString& fieldLabel, QString xml, QJsonArray& rows)
{
    // One row per element of a "<config>" field, in document order. Skipped tokens neither make
    // rows nor count toward kMaxXmlRows.
    const QStringList tokens = xmlTokens(xml);
    int appended = 0;
    for (int i = 0; i < tokens.size(); ++i) {
        if (skippedInConfig(tokens.at(i)))
            continue;
        if (xmlRowsFull(fieldLabel, appended, tokens, i, skippedInConfig, rows))
            return;
        appendElementRow(fieldLabel, tokens.at(i), rows);
        ++appended;
    }
}

void wifiListRows(const QString& fieldLabel, QString xml, QJsonArray& rows)
{
    const QStringList tokens = xmlTokens(xml);
    // `network` numbers the networks from 1. Each opening "rede" tag gives a "REDE WIFI" row with
    // its number, followed by rows for that network's elements. Those header rows count toward
    // kMaxXmlRows too.
    int network = 1;
    int appended = 0;
    for (int i = 0; i < tokens.size(); ++i) {
        const QString& token = tokens.at(i);
        if (skippedInWifiList(token))
            continue;
        if (xmlRowsFull(fieldLabel, appended, tokens, i, skippedInWifiList, rows))
            return;
        ++appended;
        if (token.toLower() == QLatin1String("rede")) {
            rows.append(row(QStringLiteral("  REDE WIFI"), QString::number(network++)));
            continue;
        }
        appendElementRow(fieldLabel, token, rows);
    }
}

QString statusToJson(const QString& answer, qint64 fieldsLeftOut)
{
    // Walked in place, never split whole: an answer of a million fields costs no more than its text.
    QJsonArray rows;
    // Some makers put an alert code before the message of a busy or error answer: the fields after
    // it keep their own labels, one place later.
    const bool alertCode = answerHasAlertCode(answerFieldView(answer, 2), answerFieldView(answer, 3));
    // `position` is the raw field index in the answer, and `from` is where the current field
    // starts.
    int position = 0;
    int from = 0;
    for (;;) {
        int end = answer.indexOf(QLatin1Char('|'), from);
        const bool last = end < 0;
        if (last)
            end = answer.size();
        // Reaching a hundred fields or a thousand rows ends the walk. The current field and every
        // field after it are added to fieldsLeftOut, which comes to one more than the number of
        // "|" left from `from`.
        if (position >= kKnownFields + kExtraFields || rows.size() >= kMaxRows) {
            fieldsLeftOut += 1 + qint64(std::count(answer.cbegin() + from, answer.cend(), QLatin1Char('|')));
            break;
        }
        const QString field = answer.mid(from, end - from);
        // With an alert code, raw position 3 is shown as logical 2 (the message), and every later
        // field moves down the same way. For example, raw position 18 gets the label and
        // formatting of 17, the current time.
        const int logical = alertCode && position > 2 ? position - 1 : position;
        // The session, the code and the message are always rows of their own, whatever they hold.
        const bool isXml = logical > 2 && field.size() <= kMaxXmlChars && field.contains(QStringLiteral("<?xml"));
        // An XML field is unfolded only past the first three logical fields, only up to
        // kMaxXmlChars, and only if it holds "<config>" or "<redes>". `before` tells whether
        // unfolding gave any row.
        const int before = rows.size();
        if (alertCode && position == 2)
            rows.append(row(alertCodeLabel(), shownValue(field)));
        else if (isXml && field.contains(QStringLiteral("<config>")))
            networkConfigRows(statusFieldLabel(logical), field, rows);
        else if (isXml && field.contains(QStringLiteral("<redes>")))
            wifiListRows(statusFieldLabel(logical), field, rows);
        // A field whose XML gives no row at all (cut short, damaged) is shown as it came.
        if (rows.size() == before)
            rows.append(row(statusFieldLabel(logical), shownValue(statusFieldValue(field, logical))));
        if (last)
            break;
        from = end + 1;
        ++position;
    }
    // The total also includes the fields statusAnswerHead cut off before this text was built, so a
    // count shows even when the walk itself dropped nothing.
    if (fieldsLeftOut > 0)
        rows.append(row(QStringLiteral("Campos não exibidos"), QString::number(fieldsLeftOut)));
    return QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Indented));
}

QByteArray statusAnswerHead(const char* answer, qint64* fieldsLeftOut)
{
    *fieldsLeftOut = 0;
    // `answer` must be NUL-terminated. A null pointer gives an empty head and no fields left out.
    if (!answer)
        return QByteArray();
    const char* end = answer + std::strlen(answer);
    const char* cut = answer;
    // Steps past at most 100 separators. `cut` ends at the start of the 101st field, or at the end
    // when there are fewer fields.
    for (int fields = 0; cut < end && fields < kKnownFields + kExtraFields; ++fields) {
        const char* separator = static_cast<const char*>(std::memchr(cut, '|', size_t(end - cut)));
        if (!separator) {
            cut = end;
            break;
        }
        cut = separator + 1;
    }
    // The 2 MiB cap applies after the field cap. Stepping back over continuation bytes (10xxxxxx)
    // makes the head end just before the lead byte of the character that was cut.
    if (cut - answer > kMaxHeadBytes) {
        cut = answer + kMaxHeadBytes;
        // Never in the middle of a UTF-8 sequence.
        while (cut > answer && (static_cast<unsigned char>(*cut) & 0xC0) == 0x80)
            --cut;
    }
    // Example: with 102 fields, `cut` stops after the 100th "|". That separator is dropped from
    // the head, which keeps fields 0 to 99, and the count below starts on it, finding 2 fields
    // left out.
    const char* rest = cut;
    // The head ends on a separator when it stopped on a field count: that field is not shown.
    if (cut > answer && cut[-1] == '|' && cut < end) {
        --cut;
        rest = cut;
    }
    // Counts each "|" from `rest` on, one per field beyond the head. A field cut by the byte cap
    // is shown in part and is not counted.
    for (const char* p = rest; p < end;) {
        const char* separator = static_cast<const char*>(std::memchr(p, '|', size_t(end - p)));
        if (!separator)
            break;
        ++*fieldsLeftOut;
        p = separator + 1;
    }
    // The int cast holds, since the head is at most kMaxHeadBytes long.
    return QByteArray(answer, int(cut - answer));
}
