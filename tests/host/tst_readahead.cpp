#include "host/files/readahead.h"

#include <QTest>

#include <atomic>

using host::HostError;
using host::TextSink;

namespace {

// Appends pieces numbered from 0, each its number's bytes, until count or
// the first refused append; then fails with failAt when that is not 0.
struct Producer {
    int count = 0;
    int failAt = 0;
    std::atomic<int> refused { 0 };

    HostError operator()(TextSink &sink)
    {
        for (int i = 0; i < count; ++i) {
            const QByteArray piece = QByteArray::number(i) + ' ';
            if (sink.append(piece).failed()) {
                ++refused;
                return HostError::ok();
            }
        }
        return failAt ? HostError::make(failAt, QStringLiteral("failed")) : HostError::ok();
    }
};

struct Collector : TextSink {
    QByteArray text;
    int pieces = 0;
    int refuseAfter = -1;
    HostError restart(qint64) override { return HostError::ok(); }
    HostError append(QByteArrayView utf8) override
    {
        if (pieces == refuseAfter)
            return HostError::standard(host::ErrOutOfMemory);
        text += utf8;
        ++pieces;
        return HostError::ok();
    }
};

QByteArray numbered(int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += QByteArray::number(i) + ' ';
    return text;
}

} // namespace

class TstReadAhead : public QObject {
    Q_OBJECT
private slots:
    void piecesInOrder();
    void producerFailsAfterItsPieces();
    void sinkFailureStopsProducer();
    void restartRefused();
};

// Many more pieces than are held ahead, each taken once, in order.
void TstReadAhead::piecesInOrder()
{
    Producer producer;
    producer.count = 1000;
    Collector sink;
    QVERIFY(!host::readAhead(std::ref(producer), sink).failed());
    QCOMPARE(sink.pieces, 1000);
    QVERIFY(sink.text == numbered(1000));
}

// A failure of the producer comes once every piece before it is taken.
void TstReadAhead::producerFailsAfterItsPieces()
{
    Producer producer;
    producer.count = 50;
    producer.failAt = host::ErrNotText;
    Collector sink;
    QCOMPARE(host::readAhead(std::ref(producer), sink).number, int(host::ErrNotText));
    QVERIFY(sink.text == numbered(50));
}

// The sink's failure wins; the producer's next append fails, so it ends
// rather than reading on.
void TstReadAhead::sinkFailureStopsProducer()
{
    Producer producer;
    producer.count = 1000;
    Collector sink;
    sink.refuseAfter = 3;
    QCOMPARE(host::readAhead(std::ref(producer), sink).number, int(host::ErrOutOfMemory));
    QCOMPARE(sink.pieces, 3);
    QVERIFY(sink.text == numbered(3));
    QCOMPARE(producer.refused.load(), 1);
}

void TstReadAhead::restartRefused()
{
    Collector sink;
    const HostError e = host::readAhead([](TextSink &to) { return to.restart(0); }, sink);
    QVERIFY(e.failed());
    QCOMPARE(sink.pieces, 0);
}

QTEST_GUILESS_MAIN(TstReadAhead)
#include "tst_readahead.moc"
