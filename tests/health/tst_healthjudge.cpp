/*
 * Tests the judge that reads a module's status answer and gives one finding per area, each with a
 * level, a figure text and advice, plus an overall verdict with numeric figures.
 * thresholdBoundaries checks each limit on both sides through HealthThresholds::levelOf.
 * findingsOfAnswers feeds whole answers built by HealthFixture, in raw and in JSON-row form, and
 * checks one area's finding. Later slots cover the all-ok answer and its figures, clock blame from
 * an NTP offset, the worst-level rule and summary, level names, and the human-readable spans and
 * sizes. Every answer is judged against HealthFixture::now(), so ages come out exact.
 */
#include "fiscal/statusrender.h"
#include "health/healthjudge.h"
#include "health/healththresholds.h"
#include "healthfixture.h"

#include <QtTest>

using HealthFixture::answer;
using HealthFixture::now;
using HealthFixture::stamp;

// Registers the enums with QMetaType, which QTest::addColumn and QFETCH need to use them as data
// columns.
Q_DECLARE_METATYPE(HealthThresholds::Measure)
Q_DECLARE_METATYPE(HealthLevel::Level)
Q_DECLARE_METATYPE(HealthFinding::Area)

namespace {
// The finding about `area`; an empty one (area Response, no figure) when there is none.
HealthFinding findingOf(const HealthVerdict& verdict, HealthFinding::Area area)
{
    // Returns the first finding of that area. When the verdict lacks the area, the empty finding
    // comes back and the case fails on its figure rather than crashing.
    for (const HealthFinding& finding : verdict.findings)
        if (finding.area() == area)
            return finding;
    return HealthFinding();
}

QString levelsText(const HealthVerdict& verdict)
{
    QStringList texts;
    // Writes findings as "key=level name" in the verdict's order, so comparing the string also
    // checks the order of the areas.
    for (const HealthFinding& f : verdict.findings)
        texts << HealthFinding::areaKey(f.area()) + QLatin1Char('=') + HealthLevel::name(f.level());
    return texts.join(QStringLiteral(", "));
}
} // namespace

// The judging of a module's health: every limit from both sides, then whole answers.
class TestHealthJudge : public QObject
{
    Q_OBJECT

private slots:
    void thresholdBoundaries_data()
    {
        // Each row gives a measure, a figure and the level levelOf must return. Limits are
        // inclusive on the worse side: 80 % memory is already attention and 95 % critical. The
        // certificate stays attention through day 0 and turns critical at −1.
        QTest::addColumn<HealthThresholds::Measure>("measure");
        QTest::addColumn<double>("figure");
        QTest::addColumn<HealthLevel::Level>("level");
        using T = HealthThresholds;
        const auto ok = HealthLevel::Ok, attention = HealthLevel::Attention, critical = HealthLevel::Critical;
        QTest::newRow("certificate, 31 days left") << T::CertificateDaysLeft << 31.0 << ok;
        QTest::newRow("certificate, 30 days left") << T::CertificateDaysLeft << 30.0 << attention;
        QTest::newRow("certificate, expires today") << T::CertificateDaysLeft << 0.0 << attention;
        QTest::newRow("certificate, expired yesterday") << T::CertificateDaysLeft << -1.0 << critical;
        QTest::newRow("memory, just under 80 %") << T::MemoryUsedPercent << 79.99 << ok;
        QTest::newRow("memory, 80 %") << T::MemoryUsedPercent << 80.0 << attention;
        QTest::newRow("memory, just under 95 %") << T::MemoryUsedPercent << 94.99 << attention;
        QTest::newRow("memory, 95 %") << T::MemoryUsedPercent << 95.0 << critical;
        QTest::newRow("communication, just under 5 days") << T::DaysWithoutCommunication << 4.999 << ok;
        QTest::newRow("communication, 5 days") << T::DaysWithoutCommunication << 5.0 << attention;
        QTest::newRow("communication, just under 10 days") << T::DaysWithoutCommunication << 9.999 << attention;
        QTest::newRow("communication, 10 days") << T::DaysWithoutCommunication << 10.0 << critical;
        QTest::newRow("transmission, just under 5 days") << T::DaysWithoutTransmission << 4.999 << ok;
        QTest::newRow("transmission, 5 days") << T::DaysWithoutTransmission << 5.0 << attention;
        QTest::newRow("transmission, 10 days") << T::DaysWithoutTransmission << 10.0 << critical;
        // The clock offset never goes past attention, even at a day. 300 s is the last ok value;
        // 301 s is not.
        QTest::newRow("clock, 5 minutes") << T::ClockOffsetSeconds << 300.0 << ok;
        QTest::newRow("clock, 5 minutes and a second") << T::ClockOffsetSeconds << 301.0 << attention;
        QTest::newRow("clock, a day") << T::ClockOffsetSeconds << 86400.0 << attention;
        QTest::newRow("pending, none") << T::PendingCfe << 0.0 << ok;
        QTest::newRow("pending, one") << T::PendingCfe << 1.0 << attention;
        // Signal measures run the other way: lower is worse, and −95 dBm, 25 % and CSQ 9 are the
        // last ok values.
        QTest::newRow("signal, -95 dBm") << T::CellularSignalDbm << -95.0 << ok;
        QTest::newRow("signal, -96 dBm") << T::CellularSignalDbm << -96.0 << attention;
        QTest::newRow("signal, 25 %") << T::CellularSignalPercent << 25.0 << ok;
        QTest::newRow("signal, 24 %") << T::CellularSignalPercent << 24.0 << attention;
        QTest::newRow("signal, CSQ 9") << T::CellularSignalCsq << 9.0 << ok;
        QTest::newRow("signal, CSQ 8") << T::CellularSignalCsq << 8.0 << attention;
    }

    void thresholdBoundaries()
    {
        QFETCH(HealthThresholds::Measure, measure);
        QFETCH(double, figure);
        QFETCH(HealthLevel::Level, level);
        QCOMPARE(HealthThresholds::levelOf(measure, figure), level);
    }

    // The same limits reached through whole answers: each field read and turned into its figure.
    void findingsOfAnswers_data()
    {
        // Each row gives an answer, the area to look at, and the level and figure text expected
        // there. Only the fields named in the row differ from the fixture's healthy module.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<HealthFinding::Area>("area");
        QTest::addColumn<HealthLevel::Level>("level");
        QTest::addColumn<QString>("figure");
        const auto ok = HealthLevel::Ok, attention = HealthLevel::Attention, critical = HealthLevel::Critical;
        const QDate today = now().date();
        // Sets the certificate expiry `days` from the fixture's today; the figure names both the
        // day count and the expiry day.
        auto expiry = [&](int days) {
            return answer({{StatusFields::CertificateExpiry, HealthFixture::day(today.addDays(days))}});
        };
        QTest::newRow("certificate, 31 days")
            << expiry(31) << HealthFinding::Certificate << ok << "válido até 13/01/2027 (31 dias)";
        QTest::newRow("certificate, 30 days")
            << expiry(30) << HealthFinding::Certificate << attention << "vence em 30 dias (12/01/2027)";
        QTest::newRow("certificate, 10 days")
            << expiry(10) << HealthFinding::Certificate << attention << "vence em 10 dias (23/12/2026)";
        QTest::newRow("certificate, today")
            << expiry(0) << HealthFinding::Certificate << attention << "vence hoje (13/12/2026)";
        QTest::newRow("certificate, expired")
            << expiry(-1) << HealthFinding::Certificate << critical << "vencido há 1 dia (12/12/2026)";
        // All zeros and an empty value both mean no known expiry, judged attention rather than
        // critical.
        QTest::newRow("certificate, zeros") << answer({{StatusFields::CertificateExpiry, "00000000"}})
                                            << HealthFinding::Certificate << attention << "sem data de vencimento";
        QTest::newRow("certificate, empty") << answer({{StatusFields::CertificateExpiry, ""}})
                                            << HealthFinding::Certificate << attention << "sem data de vencimento";

        // Total and used are free text with units, and the judge reads both. "820 Mbytes" of "1
        // Gbyte" is 820/1024 ≈ 80.1 %, shown as 80 %. A bare number counts as bytes, so 1030792151
        // of 1048576 KB is 983 MB of 1 GB, about 96 %.
        auto memory = [&](const QString& total, const QString& used) {
            return answer({{StatusFields::MemoryTotal, total}, {StatusFields::MemoryUsed, used}});
        };
        QTest::newRow("memory, 79 %") << memory("100 MB", "79 MB") << HealthFinding::Memory << ok
                                      << "79 % usada (79 MB de 100 MB)";
        QTest::newRow("memory, 80 % in mixed units")
            << memory("1 Gbyte", "820 Mbytes") << HealthFinding::Memory << attention << "80 % usada (820 MB de 1 GB)";
        QTest::newRow("memory, 96 %") << memory("4 GB", "3.84 GB") << HealthFinding::Memory << critical
                                      << "96 % usada (3,8 GB de 4 GB)";
        QTest::newRow("memory, bytes against KB") << memory("1048576 Kbytes", "1030792151") << HealthFinding::Memory
                                                  << critical << "96 % usada (983 MB de 1 GB)";
        // 11111 KB of 926016 KB is about 1.2 %; 11111/1024 ≈ 10.9 MB and 926016/1024 ≈ 904 MB.
        // Decimals are written with a comma.
        QTest::newRow("memory, real unit") << memory("926016 Kbytes", "11111 Kbytes") << HealthFinding::Memory << ok
                                           << "1,2 % usada (10,9 MB de 904 MB)";
        // A total that cannot be read, or that is zero, gives attention and quotes both raw texts
        // instead of a percentage.
        QTest::newRow("memory, unreadable") << memory("muita", "1 GB") << HealthFinding::Memory << attention
                                            << "não foi possível ler (usada \"1 GB\" de \"muita\")";
        QTest::newRow("memory, total zero") << memory("0 MB", "0 MB") << HealthFinding::Memory << attention
                                            << "não foi possível ler (usada \"0 MB\" de \"0 MB\")";

        // Puts the last communication `secondsAgo` before now; a negative value puts it in the
        // future.
        auto communication = [&](qint64 secondsAgo) {
            return answer({{StatusFields::LastCommunication, stamp(now().addSecs(-secondsAgo))}});
        };
        const qint64 day = 86400;
        // One second short of 5 days shows as 4 days and stays ok: the text counts whole days
        // down, while the limit compares the exact span.
        QTest::newRow("communication, a second short of 5 days")
            << communication(5 * day - 1) << HealthFinding::Communication << ok << "há 4 dias (08/12/2026 10:00:01)";
        QTest::newRow("communication, 5 days")
            << communication(5 * day) << HealthFinding::Communication << attention << "há 5 dias (08/12/2026 10:00:00)";
        QTest::newRow("communication, 12 days") << communication(12 * day) << HealthFinding::Communication << critical
                                                << "há 12 dias (01/12/2026 10:00:00)";
        QTest::newRow("communication, zeros") << answer({{StatusFields::LastCommunication, "00000000000000"}})
                                              << HealthFinding::Communication << attention << "nenhuma registrada";
        // A stamp later than this computer's time is attention and is reported as in the future,
        // not as a negative age.
        QTest::newRow("communication, in the future")
            << communication(-day) << HealthFinding::Communication << attention << "no futuro (14/12/2026 10:00:00)";
        QTest::newRow("transmission, 10 days")
            << answer({{StatusFields::LastTransmission, stamp(now().addSecs(-10 * day))}})
            << HealthFinding::Transmission << critical << "há 10 dias (03/12/2026 10:00:00)";
        // Never having transmitted is ok only when no CF-e was issued either; the next row keeps
        // the fixture's last issued CF-e, so the same absence gives attention.
        QTest::newRow("transmission, never, nothing issued")
            << answer({{StatusFields::LastTransmission, ""}, {StatusFields::LastCfeIssued, ""}})
            << HealthFinding::Transmission << ok << "nenhuma registrada";
        QTest::newRow("transmission, never, sales issued")
            << answer({{StatusFields::LastTransmission, "00000000000000"}}) << HealthFinding::Transmission << attention
            << "nenhuma registrada";

        // Sets the module's time `offset` seconds from now; a positive offset means the module is
        // ahead.
        auto clock = [&](qint64 offset) { return answer({{StatusFields::CurrentTime, stamp(now().addSecs(offset))}}); };
        QTest::newRow("clock, 5 minutes ahead")
            << clock(300) << HealthFinding::Clock << ok << "módulo 5 min adiantado em relação a este computador";
        QTest::newRow("clock, 10 minutes behind") << clock(-600) << HealthFinding::Clock << attention
                                                  << "módulo 10 min atrasado em relação a este computador";
        // Twenty seconds off counts as agreed, while 300 s ahead is still ok but named as ahead.
        QTest::newRow("clock, right") << clock(20) << HealthFinding::Clock << ok << "módulo e computador acertados";

        // The block state is read from either a numeric code or words. Codes 1 to 4 are critical,
        // "BLOQUEIO SEFAZ" reads like 1, and an unknown code is only attention.
        auto block = [&](const QString& state) { return answer({{StatusFields::OperationState, state}}); };
        QTest::newRow("unblocked") << block("0") << HealthFinding::Block << ok << "desbloqueado";
        QTest::newRow("blocked by SEFAZ") << block("1") << HealthFinding::Block << critical << "bloqueado pela SEFAZ";
        QTest::newRow("blocked by the taxpayer")
            << block("2") << HealthFinding::Block << critical << "bloqueado pelo contribuinte";
        QTest::newRow("autonomous block") << block("3") << HealthFinding::Block << critical << "bloqueio autônomo";
        QTest::newRow("blocked for deactivation")
            << block("4") << HealthFinding::Block << critical << "bloqueado para desativação";
        QTest::newRow("block in words") << block("BLOQUEIO SEFAZ") << HealthFinding::Block << critical
                                        << "bloqueado pela SEFAZ";
        QTest::newRow("unblocked in words") << block("DESBLOQUEADO") << HealthFinding::Block << ok << "desbloqueado";
        QTest::newRow("block unknown") << block("7") << HealthFinding::Block << attention
                                       << "estado não reconhecido (\"7\")";

        QTest::newRow("network down") << answer({{StatusFields::NetworkStatus, "NAO_CONECTADO"}})
                                      << HealthFinding::Network << attention << "não conectado";
        // Battery words: "BAIXO" gives attention, "MEDIO" stays ok.
        QTest::newRow("SAT battery low") << answer({{StatusFields::Battery, "BAIXO"}}) << HealthFinding::Battery
                                         << attention << "baixa";
        QTest::newRow("SAT battery medium")
            << answer({{StatusFields::Battery, "MEDIO"}}) << HealthFinding::Battery << ok << "média";

        // Builds the MF-e form of the answer and sets one field. Environment, pending CF-e,
        // cellular signal and power are areas only this form gets.
        auto mfe = [&](int field, const QString& value) { return answer({{field, value}}, true); };
        QTest::newRow("MF-e in production")
            << mfe(StatusFields::Environment, "1") << HealthFinding::Environment << ok << "produção";
        QTest::newRow("MF-e in tests") << mfe(StatusFields::Environment, "2") << HealthFinding::Environment << attention
                                       << "testes";
        QTest::newRow("MF-e not activated")
            << mfe(StatusFields::Environment, "0") << HealthFinding::Environment << critical << "não ativado";
        QTest::newRow("MF-e battery failed")
            << mfe(StatusFields::MfeBattery, "0") << HealthFinding::Battery << attention << "removida ou em falha";
        QTest::newRow("MF-e on battery") << mfe(StatusFields::Power, "2") << HealthFinding::Power << attention
                                         << "bateria";
        QTest::newRow("MF-e on USB") << mfe(StatusFields::Power, "3") << HealthFinding::Power << ok << "USB";
        QTest::newRow("MF-e pending CF-e") << mfe(StatusFields::PendingCfe, "12") << HealthFinding::PendingCfe
                                           << attention << "12 CF-e aguardando transmissão";
        QTest::newRow("MF-e nothing pending")
            << mfe(StatusFields::PendingCfe, "0") << HealthFinding::PendingCfe << ok << "nenhum";
        // Marks cellular as the active channel. The row using mfe() keeps the fixture's channel,
        // so the same weak "5" there is ok and noted as unused.
        auto cellular = [&](const QString& signal) {
            return answer({{StatusFields::ActiveChannel, "CELULAR"}, {StatusFields::CellularSignal, signal}}, true);
        };
        QTest::newRow("MF-e weak signal, cable in use")
            << mfe(StatusFields::CellularSignal, "5") << HealthFinding::CellularSignal << ok
            << "5 (de 0 a 31) (rede celular não usada)";
        // A bare number is read on the 0–31 scale, and 5 is below the CSQ 9 limit. "-101 dBm" is
        // below −95. The value 99 counts as no measure and is ok.
        QTest::newRow("MF-e weak signal")
            << cellular("5") << HealthFinding::CellularSignal << attention << "5 (de 0 a 31)";
        QTest::newRow("MF-e signal in dBm")
            << cellular("-101 dBm") << HealthFinding::CellularSignal << attention << "-101 dBm";
        QTest::newRow("MF-e signal unknown") << cellular("99") << HealthFinding::CellularSignal << ok << "sem medida";

        // Not a status: the answer itself is what is found.
        QTest::newRow("busy, with an alert code")
            << "000412|10098|0000|SAT em processamento. Tente novamente.||" << HealthFinding::Response << attention
            << "código 10098: SAT em processamento. Tente novamente.";
        // Error answers give a finding about the response itself. A refused activation code, a
        // time-out and an empty answer are critical, the busy code is attention, and a success too
        // short to hold status fields is attention, with its field count in the figure.
        QTest::newRow("activation code refused")
            << "000413|10001|Código de ativação inválido||" << HealthFinding::Response << critical
            << "código 10001: Código de ativação inválido";
        QTest::newRow("time-out") << "000414|EEEEE|TIMEOUT" << HealthFinding::Response << critical
                                  << "código EEEEE: TIMEOUT";
        QTest::newRow("nothing") << "" << HealthFinding::Response << critical << "sem resposta do módulo";
        QTest::newRow("success without status fields")
            << "000415|10000|Resposta com sucesso||" << HealthFinding::Response << attention
            << "resposta sem os campos do estado (5 campos)";
    }

    void findingsOfAnswers()
    {
        QFETCH(QString, answer);
        QFETCH(HealthFinding::Area, area);
        QFETCH(HealthLevel::Level, level);
        QFETCH(QString, figure);
        // Raw as the command line reads it, and as the rows the window shows: one verdict.
        for (const QString& form : {answer, statusToJson(answer)}) {
            // judgeAnswer must give the same finding from the raw pipe text and from the JSON rows
            // that statusToJson builds.
            const HealthVerdict verdict = HealthJudge::judgeAnswer(form, now());
            const HealthFinding finding = findingOf(verdict, area);
            QCOMPARE(finding.figure(), figure);
            QCOMPARE(finding.level(), level);
            // Any finding that is not ok must carry advice; when it has none, the figure is
            // printed with the failure.
            QVERIFY2(level == HealthLevel::Ok || !finding.advice().isEmpty(), qPrintable(figure));
        }
    }

    void healthyModuleIsAllOk_data()
    {
        QTest::addColumn<bool>("mfe");
        QTest::newRow("SAT") << false;
        QTest::newRow("MF-e") << true;
    }

    void healthyModuleIsAllOk()
    {
        QFETCH(bool, mfe);
        // Passing an NTP offset of 0 makes the clock finding run its NTP check as well.
        const HealthVerdict verdict = HealthJudge::judgeAnswer(answer({}, mfe), now(), qint64(0));
        QCOMPARE(verdict.overall(), HealthLevel::Ok);
        QCOMPARE(verdict.summary(), QStringLiteral("Módulo saudável"));
        QStringList areas;
        for (const HealthFinding& finding : verdict.findings)
            areas << HealthFinding::areaKey(finding.area());
        QStringList expected = {"block",        "certificate", "memory",  "communication",
                                "transmission", "clock",       "network", "battery"};
        if (mfe)
            expected = QStringList{"block",         "environment",     "certificate", "memory",
                                   "communication", "transmission",    "pending_cfe", "clock",
                                   "network",       "cellular_signal", "battery",     "power"};
        // The full list is compared, so the order of findings is fixed; MF-e slots its four extra
        // areas among the shared eight.
        QCOMPARE(areas, expected);
        // The figures come from the fixture: 1 GB of 4 GB gives 0.25; the certificate ends two
        // years ahead; communication one hour ago is 1/24 day, a double compared within 1e-9.
        // pendingCfe exists only for MF-e.
        QCOMPARE(*verdict.figures.memoryUsedFraction, 0.25);
        QCOMPARE(*verdict.figures.certificateDaysLeft, int(now().date().daysTo(now().date().addYears(2))));
        QCOMPARE(*verdict.figures.blockState, 0);
        QCOMPARE(*verdict.figures.clockOffsetSeconds, qint64(0));
        QVERIFY(qAbs(*verdict.figures.daysSinceCommunication - 1.0 / 24) < 1e-9);
        QCOMPARE(verdict.figures.pendingCfe.has_value(), mfe);
    }

    // With the NTP server's answer the clock finding says which side is wrong.
    void clockSideFromNtp_data()
    {
        // Both columns are offsets in seconds relative to this computer. The error is the module's
        // distance from NTP time: 600 − 0 = 600, 600 − 600 = 0, 0 − (−600) = 600, 30 − 10 = 20.
        // The level still follows the module-to-computer offset, so 600 s is attention even when
        // the computer is the one wrong.
        QTest::addColumn<qint64>("moduleAhead"); // of this computer
        QTest::addColumn<qint64>("ntpAhead");    // of this computer
        QTest::addColumn<HealthLevel::Level>("level");
        QTest::addColumn<QString>("adviceStart");
        QTest::addColumn<qint64>("error");
        QTest::newRow("module wrong") << qint64(600) << qint64(0) << HealthLevel::Attention
                                      << "Segundo o servidor NTP, o relógio errado é o do módulo (10 min adiantado)"
                                      << qint64(600);
        QTest::newRow("computer wrong") << qint64(600) << qint64(600) << HealthLevel::Attention
                                        << "Segundo o servidor NTP, o relógio errado é o deste computador (10 min "
                                           "atrasado)"
                                        << qint64(0);
        QTest::newRow("both wrong, computer and module agree")
            << qint64(0) << qint64(-600) << HealthLevel::Attention
            << "Segundo o servidor NTP, os dois relógios estão errados" << qint64(600);
        QTest::newRow("both right") << qint64(30) << qint64(10) << HealthLevel::Ok << "" << qint64(20);
    }

    void clockSideFromNtp()
    {
        QFETCH(qint64, moduleAhead);
        QFETCH(qint64, ntpAhead);
        QFETCH(HealthLevel::Level, level);
        QFETCH(QString, adviceStart);
        QFETCH(qint64, error);
        // The NTP offset is the third argument. clockOffsetSeconds stays module against computer,
        // while clockErrorSeconds comes from NTP.
        const HealthVerdict verdict = HealthJudge::judgeAnswer(
            answer({{StatusFields::CurrentTime, stamp(now().addSecs(moduleAhead))}}), now(), ntpAhead);
        const HealthFinding clock = findingOf(verdict, HealthFinding::Clock);
        QCOMPARE(clock.level(), level);
        if (adviceStart.isEmpty())
            QVERIFY2(clock.advice().isEmpty(), qPrintable(clock.advice()));
        else
            QVERIFY2(clock.advice().startsWith(adviceStart), qPrintable(clock.advice()));
        QCOMPARE(*verdict.figures.clockErrorSeconds, error);
        QCOMPARE(*verdict.figures.clockOffsetSeconds, moduleAhead);
    }

    // The worst finding is the verdict's; the summary counts what needs doing.
    void overallIsTheWorst()
    {
        // Three faults at once: block state 1 (critical), 3.5 GB used of the fixture's 4 GB (87.5
        // %, attention) and a low battery (attention).
        const HealthVerdict verdict =
            HealthJudge::judgeAnswer(answer({{StatusFields::OperationState, QStringLiteral("1")},
                                             {StatusFields::MemoryUsed, QStringLiteral("3.5 GB")},
                                             {StatusFields::Battery, QStringLiteral("BAIXO")}}),
                                     now());
        QCOMPARE(verdict.overall(), HealthLevel::Critical);
        // The summary counts critical and attention findings separately and uses the plural for 2.
        QCOMPARE(verdict.summary(), QStringLiteral("1 ponto crítico, 2 pontos pedem atenção"));
        QCOMPARE(levelsText(verdict), QStringLiteral("block=crítico, certificate=ok, memory=atenção, "
                                                     "communication=ok, transmission=ok, clock=ok, network=ok, "
                                                     "battery=atenção"));
        // toVariant carries the overall level's name, one entry per finding and a map of the
        // figures.
        const QVariantMap variant = verdict.toVariant();
        QCOMPARE(variant.value(QStringLiteral("overallName")).toString(), QStringLiteral("crítico"));
        QCOMPARE(variant.value(QStringLiteral("findings")).toList().size(), verdict.findings.size());
        QCOMPARE(variant.value(QStringLiteral("figures")).toMap().value(QStringLiteral("blockState")).toInt(), 1);
    }

    void levelNames()
    {
        // Every level's name maps back to the same level; an unknown name falls back to Ok rather
        // than failing.
        for (const HealthLevel::Level level : {HealthLevel::Ok, HealthLevel::Attention, HealthLevel::Critical})
            QCOMPARE(HealthLevel::fromName(HealthLevel::name(level)), level);
        QCOMPARE(HealthLevel::fromName(QStringLiteral("outro")), HealthLevel::Ok);
    }

    void spansAndSizesForPeople()
    {
        // spanText ignores the sign and rounds to the coarsest unit that fits: 599 s becomes 10
        // min, 3599 s becomes 1 h, and 3 h 5 min keeps its minutes. bytesText uses 1024-based
        // units with a decimal comma.
        QCOMPARE(HealthJudge::spanText(45), QStringLiteral("45 s"));
        QCOMPARE(HealthJudge::spanText(-600), QStringLiteral("10 min"));
        QCOMPARE(HealthJudge::spanText(599), QStringLiteral("10 min"));
        QCOMPARE(HealthJudge::spanText(3 * 3600 + 5 * 60), QStringLiteral("3 h 5 min"));
        QCOMPARE(HealthJudge::spanText(3599), QStringLiteral("1 h"));
        QCOMPARE(HealthJudge::spanText(86400), QStringLiteral("1 dia"));
        QCOMPARE(HealthJudge::bytesText(512), QStringLiteral("512 bytes"));
        QCOMPARE(HealthJudge::bytesText(1.5 * 1024 * 1024), QStringLiteral("1,5 MB"));
    }
};

// QTEST_GUILESS_MAIN supplies main() without a GUI; the .moc include builds the meta-object for
// the class declared here.
QTEST_GUILESS_MAIN(TestHealthJudge)
#include "tst_healthjudge.moc"
