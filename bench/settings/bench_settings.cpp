// How long the settings dialog's Ok and a start-up load take: the cipher alone, and the store
// round trips that open, parse and write the settings file for every value.
#include "network/networkconfig.h"
#include "process/identity.h"
#include "settings/register.h"
#include "settings/simplecrypt.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {
void encipherCnpj(benchmark::State& state)
{
    for (auto _ : state) {
        // The cipher is built inside the loop, so its setup is timed along with the encryption.
        SimpleCrypt crypto(Register::kSettingsKey);
        crypto.setIntegrityProtectionMode(SimpleCrypt::ProtectionHash);
        benchmark::DoNotOptimize(crypto.encryptToString(QStringLiteral("12.345.678/0001-95")));
    }
}
BENCHMARK(encipherCnpj);

void decipherCnpj(benchmark::State& state)
{
    // The ciphertext is made once before the loop, so only building the reader and decrypting are
    // timed.
    SimpleCrypt writer(Register::kSettingsKey);
    writer.setIntegrityProtectionMode(SimpleCrypt::ProtectionHash);
    const QString cypher = writer.encryptToString(QStringLiteral("12.345.678/0001-95"));
    for (auto _ : state) {
        SimpleCrypt crypto(Register::kSettingsKey);
        benchmark::DoNotOptimize(crypto.decryptToString(cypher));
    }
}
BENCHMARK(decipherCnpj);

void encipherLargeText(benchmark::State& state)
{
    // Texts of 1 KiB and 64 KiB. SetBytesProcessed turns the times into throughput.
    const QByteArray text(static_cast<int>(state.range(0)), 'x');
    SimpleCrypt crypto(Register::kSettingsKey);
    for (auto _ : state)
        benchmark::DoNotOptimize(crypto.encryptToByteArray(text));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(encipherLargeText)->Arg(1 << 10)->Arg(1 << 16);

void saveAndReadEncipheredValue(benchmark::State& state)
{
    for (auto _ : state) {
        Register::saveCnpjCompany(QStringLiteral("12.345.678/0001-95"));
        benchmark::DoNotOptimize(Register::readCnpjCompany());
    }
}
// Real time is used because these runs spend time in file reads and writes that CPU time would
// leave out.
BENCHMARK(saveAndReadEncipheredValue)->UseRealTime();

void saveEncipheredValue(benchmark::State& state)
{
    for (auto _ : state)
        Register::saveCnpjCompany(QStringLiteral("12.345.678/0001-95"));
}
BENCHMARK(saveEncipheredValue)->UseRealTime();

void readEncipheredValue(benchmark::State& state)
{
    // The value is written once beforehand so every read finds one.
    Register::saveCnpjCompany(QStringLiteral("12.345.678/0001-95"));
    for (auto _ : state)
        benchmark::DoNotOptimize(Register::readCnpjCompany());
}
BENCHMARK(readEncipheredValue)->UseRealTime();

void networkSaveAndRead(benchmark::State& state)
{
    NetworkConfig network;
    for (auto _ : state) {
        // Each iteration writes and then reads back the whole network configuration.
        network.saveData();
        network.readData();
    }
}
BENCHMARK(networkSaveAndRead)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    Identity::apply();
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    // The user-scope settings go into the temporary folder, so the runs write there and not to the
    // user's real settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    // The priority setters write a debug line on every read; keep the figures about the store.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
