/*
 * Checks the NetworkForm helpers behind the network page. definePriority rebalances three priority
 * combos after one changes. The address and port validators return a message or an empty string.
 * wifiAvailable and gprsAvailable decide by state code and, for Wi-Fi, by maker. One NetworkForm
 * member serves every slot and row.
 */
#include "network/networkform.h"

#include <QtTest>

#include <algorithm>

class TestNetworkForm : public QObject
{
    Q_OBJECT

private slots:
    void definePriority_data();
    void definePriority();
    void everyChoiceKeepsAPermutation();
    void address_data();
    void address();
    void port_data();
    void port();
    void interfacesOfTheModule_data();
    void interfacesOfTheModule();

private:
    NetworkForm m_form;
};

// Indices as the combos hold them: 0 is priority 1. The first is the combo just chosen.
void TestNetworkForm::definePriority_data()
{
    // Rows give the combo indices before and after. The chosen combo never changes, the others are
    // adjusted only when one of them held the chosen index, and with no clash the list is returned
    // unchanged.
    QTest::addColumn<QVariantList>("before");
    QTest::addColumn<QVariantList>("after");
    QTest::newRow("1 chosen: the others become 2 and 3") << QVariantList{0, 2, 0} << QVariantList{0, 1, 2};
    QTest::newRow("1 chosen, already in order") << QVariantList{0, 1, 2} << QVariantList{0, 1, 2};
    // b held the chosen index 1, so b takes 0, the one index neither a nor c holds: {1,1,2}
    // becomes {1,0,2}.
    QTest::newRow("2 taken from b, c is 3") << QVariantList{1, 1, 2} << QVariantList{1, 0, 2};
    QTest::newRow("2 taken from b, c is 1") << QVariantList{1, 1, 0} << QVariantList{1, 2, 0};
    QTest::newRow("2 taken from c, b is 1") << QVariantList{1, 0, 1} << QVariantList{1, 0, 2};
    QTest::newRow("2 taken from c, b is 3") << QVariantList{1, 2, 1} << QVariantList{1, 2, 0};
    QTest::newRow("2 chosen again") << QVariantList{1, 2, 0} << QVariantList{1, 2, 0};
    QTest::newRow("3 taken from c") << QVariantList{2, 1, 2} << QVariantList{2, 0, 1};
    QTest::newRow("3 taken from b") << QVariantList{2, 2, 0} << QVariantList{2, 1, 0};
    QTest::newRow("3 chosen again") << QVariantList{2, 0, 1} << QVariantList{2, 0, 1};
    // -1 is the index of a combo with nothing selected; the list comes back unchanged.
    QTest::newRow("nothing chosen") << QVariantList{-1, 0, 1} << QVariantList{-1, 0, 1};
}

void TestNetworkForm::definePriority()
{
    QFETCH(QVariantList, before);
    QFETCH(QVariantList, after);
    QCOMPARE(m_form.definePriority(before.at(0).toInt(), before.at(1).toInt(), before.at(2).toInt()), after);
}

// From any order of the three, any choice in any combo leaves the three a permutation.
void TestNetworkForm::everyChoiceKeepsAPermutation()
{
    // Six orders, three combos and three values give 54 cases, including choices equal to the old
    // value.
    const QList<QList<int>> orders = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (const QList<int>& order : orders) {
        for (int chosen = 0; chosen < 3; ++chosen) {
            for (int value = 0; value < 3; ++value) {
                QList<int> combos = order;
                combos[chosen] = value;
                // b and c are the other two combos in their original order: chosen 0 gives 1 and
                // 2, chosen 1 gives 0 and 2, chosen 2 gives 0 and 1.
                const int b = chosen == 0 ? 1 : 0;
                const int c = chosen == 2 ? 1 : 2;
                const QVariantList result = m_form.definePriority(combos[chosen], combos[b], combos[c]);
                QList<int> sorted{result.at(0).toInt(), result.at(1).toInt(), result.at(2).toInt()};
                std::sort(sorted.begin(), sorted.end());
                QVERIFY2(sorted == (QList<int>{0, 1, 2}), qPrintable(QStringLiteral("order %1%2%3, combo %4 set to %5")
                                                                         .arg(order[0])
                                                                         .arg(order[1])
                                                                         .arg(order[2])
                                                                         .arg(chosen)
                                                                         .arg(value)));
                // The combo just chosen must keep the value picked.
                QCOMPARE(result.at(0).toInt(), value);
            }
        }
    }
}

void TestNetworkForm::address_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("problem");
    // Messages are compared as exact text, so a change of wording breaks these rows.
    const QString incomplete = QStringLiteral("endereço incompleto");
    QTest::newRow("complete") << "192.168.1.10"
                              << "";
    QTest::newRow("as the store's default") << "0.0.0.0"
                                            << "";
    QTest::newRow("top of the range") << "255.255.255.255"
                                      << "";
    QTest::newRow("left half typed") << "192.168.." << incomplete;
    QTest::newRow("only the mask") << "..." << incomplete;
    // Empty text and text with missing parts both count as incomplete, not out of range.
    QTest::newRow("empty") << "" << incomplete;
    QTest::newRow("three parts") << "10.0.1" << incomplete;
    // A number above 255 and a non-digit part share one message, separate from the incomplete one.
    QTest::newRow("beyond 255") << "192.168.300.1"
                                << "cada número do endereço vai de 0 a 255";
    QTest::newRow("letters") << "192.168.a.1"
                             << "cada número do endereço vai de 0 a 255";
}

void TestNetworkForm::address()
{
    QFETCH(QString, address);
    QFETCH(QString, problem);
    QCOMPARE(m_form.addressProblem(address), problem);
}

void TestNetworkForm::port_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("fine");
    QTest::newRow("3128") << "3128" << true;
    QTest::newRow("with leading zeros") << "03128" << true;
    QTest::newRow("highest") << "65535" << true;
    QTest::newRow("the store's default") << "00000" << true;
    QTest::newRow("too high") << "65536" << false;
    QTest::newRow("empty") << "" << false;
}

void TestNetworkForm::port()
{
    QFETCH(QString, port);
    QFETCH(bool, fine);
    // Only whether a message exists is checked. Leading zeros are accepted, 65535 is the upper
    // bound, and 65536 and empty text are rejected.
    QCOMPARE(m_form.portProblem(port).isEmpty(), fine);
}

void TestNetworkForm::interfacesOfTheModule_data()
{
    // Wi-Fi depends on state code and maker, cellular on state code alone. Code 35 offers neither.
    // Code 23 offers both unless the maker is the one in the second code-23 row, which loses
    // Wi-Fi. No state code offers both.
    QTest::addColumn<QString>("ufCode");
    QTest::addColumn<QString>("maker");
    QTest::addColumn<bool>("wifi");
    QTest::addColumn<bool>("gprs");
    QTest::newRow("SAT of São Paulo") << "35"
                                      << "Elgin" << false << false;
    QTest::newRow("SAT of São Paulo by NB-ORBITAL") << "35"
                                                    << "NB-ORBITAL" << false << false;
    QTest::newRow("MF-e of Ceará") << "23"
                                   << "Elgin" << true << true;
    QTest::newRow("MF-e by NB-ORBITAL") << "23"
                                        << "NB-ORBITAL" << false << true;
    QTest::newRow("no state chosen") << ""
                                     << "" << true << true;
}

void TestNetworkForm::interfacesOfTheModule()
{
    QFETCH(QString, ufCode);
    QFETCH(QString, maker);
    QFETCH(bool, wifi);
    QFETCH(bool, gprs);
    QCOMPARE(m_form.wifiAvailable(ufCode, maker), wifi);
    QCOMPARE(m_form.gprsAvailable(ufCode), gprs);
}

QTEST_GUILESS_MAIN(TestNetworkForm)
#include "tst_networkform.moc"
