#ifndef MODULELOGDECODER_H
#define MODULELOGDECODER_H

#include "models/logrecord.h"

#include <QPair>
#include <QString>
#include <QStringView>
#include <QVector>

#include <functional>

// Reads the module's own log as ExtrairLogs carries it: Base64 text (characters outside the
// alphabet, such as the line breaks some makers put in, are skipped) of lines
// "yyyyMMddhhmmss|process|type|text", cut at the first zero byte. The text of an entry keeps every
// "|" it holds. A line is read as UTF-8 where it is valid; bytes that are not part of a valid
// UTF-8 character (a Windows-1252 line, or a character the module cut in two) are read as
// Windows-1252, so no character turns into a replacement mark. A CR before the line feed is
// dropped.
//
// The log is decoded as it is read, a batch of records at a time: a log of a hundred thousand
// lines never exists as one decoded text.
class ModuleLogDecoder
{
public:
    // Takes one batch, in line order; returning false stops the decoding.
    using Sink = std::function<bool(LogRecords& batch)>;

    explicit ModuleLogDecoder(const QString& serialNumber = QString());

    // The number of records `decode` gives for this field: its lines up to the first zero byte.
    static int countLines(QStringView base64);

    // Decodes the whole field, calling `sink` with at most `batchSize` records at a time.
    // Returns the number of records handed over.
    int decode(QStringView base64, int batchSize, const Sink& sink);
    // During `decode`, how much of the field the records handed over so far stand for, from 0 to
    // 1 (1 with the last batch): the progress of a log whose lines were not counted first.
    double progress() const { return m_progress; }
    // During `decode`, from the sink: the most records the batches after this one may have. A
    // table that grows fast takes a long log best in batches that grow with it.
    void setBatchSize(int batchSize) { m_batchSize = qMax(1, batchSize); }

    // Every record of a field at once (small logs, and the fuzzer's way in).
    static LogRecords decodeAll(QStringView base64, const QString& serialNumber = QString());

    // One line's bytes as text: UTF-8 where valid, each remaining byte as Windows-1252.
    static QString lineText(const char* bytes, int size);

    // One line of text as a record. A line that does not start with a time stamp continues the
    // entry above it (the module wraps long texts): it is kept whole as the record's text.
    LogRecord record(const QString& line);

private:
    // One line's bytes (no line feed, no zero byte) as a record.
    LogRecord record(const char* bytes, int size);
    QString word(QStringView text);
    QString word(const char* bytes, int size);
    // `stamp` has 14 digits.
    QString stampText(QStringView stamp);
    QString stampText(const char* digits);

    QString m_serialNumber;
    // Process and type names repeat on almost every line; their rows share one copy.
    QVector<QString> m_words;
    QVector<QPair<QByteArray, QString>> m_byteWords;
    char m_lastStamp[14] = {};
    QString m_lastStampText;
    double m_progress = 0;
    int m_batchSize = 1;
};

#endif // MODULELOGDECODER_H
