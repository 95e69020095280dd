#include "cli/healthreport.h"
#include "health/healthfinding.h"
#include "health/healththresholds.h"

#include <QtTest>

// The two monitoring formats, read the way Nagios and Prometheus read them.
class TestHealthReport : public QObject
{
    Q_OBJECT

private:
    static HealthVerdict verdict()
    {
        HealthVerdict v;
        v.findings.append(HealthFinding(HealthFinding::Certificate, HealthLevel::Attention,
                                        QStringLiteral("vence em 20 dias | logo"), QStringLiteral("Renove.")));
        v.findings.append(HealthFinding(HealthFinding::Memory, HealthLevel::Ok, QStringLiteral("12 % usada")));
        v.figures.certificateDaysLeft = 20;
        v.figures.memoryUsedFraction = 0.125;
        v.figures.clockOffsetSeconds = -42;
        v.figures.pendingCfe = 1;
        return v;
    }

    static const QDateTime& when()
    {
        static const QDateTime at = QDateTime::fromSecsSinceEpoch(1797147113, Qt::UTC);
        return at;
    }

private slots:
    void nagiosLine()
    {
        const HealthReport report =
            HealthReport::judged(verdict(), QStringLiteral("900004019"), QStringLiteral("10000"), true, when());
        QCOMPARE(report.state(), HealthReport::Attention);
        const QStringList lines = report.nagiosText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        // Only the one "|" that starts the performance data: a figure's own is replaced.
        QCOMPARE(lines.at(0).count(QLatin1Char('|')), 1);
        QVERIFY(lines.at(0).startsWith(QStringLiteral("ORVO ATENÇÃO - 1 ponto pede atenção (Certificado: ")));
        QVERIFY(lines.at(1).endsWith(QStringLiteral(". Renove.")));
        QVERIFY(!lines.at(1).contains(QLatin1Char('|')));
    }

    // Each range alerts exactly where the judging's limit does, bounds included.
    void performanceRanges()
    {
        QCOMPARE(HealthThresholds::limit(HealthThresholds::CertificateDaysLeft).comparison, HealthThresholds::AtMost);
        QCOMPARE(HealthThresholds::limit(HealthThresholds::MemoryUsedPercent).comparison, HealthThresholds::AtLeast);
        const HealthReport report =
            HealthReport::judged(verdict(), QStringLiteral("900004019"), QStringLiteral("10000"), true, when());
        const QStringList items = report.performanceData().split(QLatin1Char(' '));
        const auto limit = [](HealthThresholds::Measure m) { return HealthThresholds::limit(m); };
        QVERIFY(items.contains(QStringLiteral("'certificado_dias'=20;@~:%1;@~:%2")
                                   .arg(limit(HealthThresholds::CertificateDaysLeft).attention)
                                   .arg(limit(HealthThresholds::CertificateDaysLeft).critical)));
        QVERIFY(items.contains(QStringLiteral("'memoria_usada'=12.5%;@%1:;@%2:;0;100")
                                   .arg(limit(HealthThresholds::MemoryUsedPercent).attention)
                                   .arg(limit(HealthThresholds::MemoryUsedPercent).critical)));
        const double clock = limit(HealthThresholds::ClockOffsetSeconds).attention;
        QVERIFY(items.contains(QStringLiteral("'diferenca_relogio'=-42s;%1:%2").arg(-clock).arg(clock)));
        QVERIFY(items.contains(
            QStringLiteral("'cfe_pendentes'=1;@%1:").arg(limit(HealthThresholds::PendingCfe).attention)));
        QVERIFY(items.contains(QStringLiteral("'codigo_retorno'=10000")));
    }

    void prometheusText()
    {
        const HealthReport report =
            HealthReport::judged(verdict(), QStringLiteral("9\"0\\0"), QStringLiteral("10000"), true, when());
        const QString text = report.prometheusText();
        QVERIFY(text.contains(QStringLiteral("orvo_module_memory_used_ratio{serial=\"9\\\"0\\\\0\"} 0.125\n")));
        QVERIFY(
            text.contains(QStringLiteral("orvo_module_check_timestamp_seconds{serial=\"9\\\"0\\\\0\"} 1797147113\n")));
        QVERIFY(text.contains(QStringLiteral("# TYPE orvo_module_clock_offset_seconds gauge\n")));
        // Figures the answer did not give are left out, never written as zero.
        QVERIFY(!text.contains(QStringLiteral("orvo_module_block_state")));

        const HealthReport unknown = HealthReport::unknown(QStringLiteral("sem driver"), QString(), when());
        QCOMPARE(unknown.state(), HealthReport::Unknown);
        QStringList names;
        for (const QString& line : unknown.prometheusText().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (!line.startsWith(QLatin1Char('#')))
                names << line.section(QLatin1Char('{'), 0, 0) + QLatin1Char(' ') + line.section(QLatin1Char(' '), 1);
        QCOMPARE(names, (QStringList{"orvo_module_up 0", "orvo_module_health_level 3",
                                     "orvo_module_check_timestamp_seconds 1797147113"}));
        QCOMPARE(unknown.nagiosText(), QStringLiteral("ORVO DESCONHECIDO - sem driver\n"));
    }
};

QTEST_GUILESS_MAIN(TestHealthReport)
#include "tst_healthreport.moc"
