/*
 * Keeps a process-wide list of secret texts under one mutex and replaces them in any text passed
 * to mask. remember adds a secret and its HTML-escaped form. insert skips texts that are short,
 * already held or equal to the mask. The list is kept longest first, so a longer secret is
 * replaced before a shorter one inside it. textProblem and fieldProblem are separate checks that a
 * field holds no separator or control character.
 */
#include "logdb/secretmask.h"

#include <QMutex>
#include <QVector>

#include <algorithm>

namespace {
// Enough for every code and password of a long session; past it the shortest goes.
const int kMaxSecrets = 64;

QMutex g_lock;
QVector<QString> g_secrets; // longest first, so a secret inside a longer one never leaves a piece

void insert(const QString& secret)
{
    if (secret.size() < SecretMask::kMinimumLength || secret == SecretMask::kMask || g_secrets.contains(secret))
        return;
    // The list is sorted longest first, so its last entry is the shortest, and a full list of 64
    // drops that entry to make room.
    if (g_secrets.size() >= kMaxSecrets)
        g_secrets.removeLast();
    g_secrets.append(secret);
    // stable_sort keeps secrets of equal length in arrival order. Example: with "abcdef" held,
    // adding "abc" gives ["abcdef", "abc"], so "xabcdefx" becomes "x********x" and no "def" is
    // left over.
    std::stable_sort(g_secrets.begin(), g_secrets.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
}
} // namespace

const QString SecretMask::kMask = QStringLiteral("********");

void SecretMask::remember(const QString& secret)
{
    if (secret.size() < kMinimumLength)
        return;
    QMutexLocker lock(&g_lock);
    insert(secret);
    // The network documents carry the passwords XML-escaped.
    const QString escaped = secret.toHtmlEscaped();
    if (escaped != secret)
        insert(escaped);
}

QString SecretMask::mask(const QString& text)
{
    QMutexLocker lock(&g_lock);
    if (g_secrets.isEmpty() || text.isEmpty())
        return text;
    QString masked = text;
    // Each secret is replaced in the text as masked so far, in list order, so longer secrets go
    // first.
    for (const QString& secret : qAsConst(g_secrets))
        if (masked.contains(secret))
            masked.replace(secret, kMask);
    return masked;
}

bool SecretMask::occursIn(QStringView text)
{
    QMutexLocker lock(&g_lock);
    // Same list and order as mask, without copying the text; returns at the first secret found.
    for (const QString& secret : qAsConst(g_secrets))
        if (text.contains(secret))
            return true;
    return false;
}

void SecretMask::clear()
{
    QMutexLocker lock(&g_lock);
    g_secrets.clear();
}

QString SecretMask::textProblem(const QString& text)
{
    // The pipe is checked first, so a text with both a pipe and a tab reports the pipe.
    if (text.contains(QLatin1Char('|')))
        return QStringLiteral("não pode ter o caractere \"|\": ele separa os campos enviados ao módulo.");
    // Other_Control covers tabs and line feeds; the line and paragraph separators are named
    // because they fall outside both categories.
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            return QStringLiteral("não pode ter quebras de linha, tabulações nem outros caracteres de controle.");
    return QString();
}

QString SecretMask::fieldProblem(const QString& text, const QString& fieldName)
{
    const QString problem = textProblem(text);
    // Example: a field named "Password" whose text has a pipe gives "Password", a space, then the
    // pipe message.
    return problem.isEmpty() ? QString() : fieldName + QLatin1Char(' ') + problem;
}
