/*
 * Times the GUI-thread work on one NTP answer, built once as a 48-byte-style buffer of
 * `NtpReply::PacketSize` bytes, and separately the building of request packets.
 */
#include "connectivity/ntpclient.h"
#include "connectivity/ntpreply.h"
#include "connectivity/ntptimestamp.h"

#include <QDateTime>
#include <QtEndian>

#include <benchmark/benchmark.h>

namespace {
QByteArray serverPacket()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    uchar packet[NtpReply::PacketSize] = {};
    packet[0] = 0x24;
    packet[1] = 2;
    // The four 64-bit timestamps are written big-endian as on the wire, each `offset` milliseconds
    // after `now`, so no two are equal.
    for (int offset : {16, 24, 32, 40})
        qToBigEndian<quint64>(NtpTimestamp::fromMSecsSinceEpoch(now + offset), packet + offset);
    return QByteArray(reinterpret_cast<const char*>(packet), NtpReply::PacketSize);
}
} // namespace

// What the GUI thread spends on one answer: wrap the datagram, derive what the header bar shows.
static void BM_ReplyDerivedValues(benchmark::State& state)
{
    const QByteArray packet = serverPacket();
    // Taken once outside the loop, so each iteration measures parsing and derivation, not reading
    // the clock.
    const QDateTime destination = QDateTime::currentDateTime();
    for (auto _ : state) {
        const NtpReply reply(packet, destination);
        benchmark::DoNotOptimize(reply.originTime().toString(QStringLiteral("hh:mm:ss dd/MM/yyyy")));
        benchmark::DoNotOptimize(reply.referenceTime().toString(QStringLiteral("hh:mm:ss dd/MM/yyyy")));
        benchmark::DoNotOptimize(reply.roundTripDelay());
        benchmark::DoNotOptimize(reply.localClockOffset());
    }
}
BENCHMARK(BM_ReplyDerivedValues);

static void BM_RequestPacket(benchmark::State& state)
{
    qint64 now = QDateTime::currentMSecsSinceEpoch();
    // `now` rises by one each iteration, so every request is built from a different time.
    for (auto _ : state)
        benchmark::DoNotOptimize(NtpClient::requestPacket(++now));
}
BENCHMARK(BM_RequestPacket);

BENCHMARK_MAIN();
