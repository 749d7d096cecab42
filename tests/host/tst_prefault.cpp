/*
 * Checks that host::prefault maps a block's pages before anything touches them, and that large
 * allocations come mapped while a PrefaultedBlocks object is alive. The evidence comes from the
 * kernel: wholePages trims a block to its page-aligned inside, and mappedPages asks mincore how
 * many of those pages are resident. Counts are taken before the test itself reads or writes the
 * block, since a touch would map the page. Where prefault reports failure, the test is skipped.
 */
#include "host/system/prefault.h"

#include <QTest>

#include <memory>
#include <utility>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

const std::size_t kPage = std::size_t(::sysconf(_SC_PAGESIZE));

// The whole pages of [block, block + size).
std::pair<std::uintptr_t, std::uintptr_t> wholePages(const void *block, std::size_t size)
{
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    // Start rounds up and end rounds down. With 4096-byte pages, a block at 5000 of 10000 bytes
    // gives 8192 to 12288, one page. Blocks here span three pages or more, so the end does not
    // fall below the start.
    return { (start + kPage - 1) / kPage * kPage, (start + size) / kPage * kPage };
}

std::size_t wholePageCount(const void *block, std::size_t size)
{
    const auto [from, to] = wholePages(block, size);
    return (to - from) / kPage;
}

// How many of those are mapped.
std::size_t mappedPages(const void *block, std::size_t size)
{
    const auto [from, to] = wholePages(block, size);
    std::vector<unsigned char> in((to - from) / kPage);
    if (::mincore(reinterpret_cast<void *>(from), to - from, in.data()) != 0)
        return 0;
    std::size_t mapped = 0;
    for (const unsigned char page : in)
        mapped += page & 1;
    return mapped;
}

} // namespace

class TstPrefault : public QObject {
    Q_OBJECT
private slots:
    void mapsEveryPage_data();
    void mapsEveryPage();
    void largeBlocksOnlyWhileAsked();
};

void TstPrefault::mapsEveryPage_data()
{
    QTest::addColumn<unsigned>("threads");
    QTest::addColumn<std::size_t>("pages");
    QTest::newRow("one thread") << 1u << std::size_t(300);
    // 301 pages do not divide evenly by four, so a lost remainder would show.
    QTest::newRow("four threads") << 4u << std::size_t(301);
    QTest::newRow("more threads than pages") << 8u << std::size_t(3);
}

void TstPrefault::mapsEveryPage()
{
    QFETCH(unsigned, threads);
    QFETCH(std::size_t, pages);
    const std::size_t size = pages * kPage;
    void *const block = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    QVERIFY(block != MAP_FAILED);
    const auto unmap = qScopeGuard([&] { ::munmap(block, size); });
    QCOMPARE(mappedPages(block, size), std::size_t(0));
    if (!host::prefault(block, size, threads))
        QSKIP("this system cannot map pages up front");
    QCOMPARE(mappedPages(block, size), pages);
    // The pages are the block's own: zero, and writable.
    const auto *bytes = static_cast<const unsigned char *>(block);
    // The OR is zero only if the first, middle and last bytes all are.
    QCOMPARE(bytes[0] | bytes[size / 2] | bytes[size - 1], 0);
    static_cast<unsigned char *>(block)[size - 1] = 1;
}

// A large block made while a PrefaultedBlocks is alive comes mapped; the
// same block made without one does not, and neither does a small one.
void TstPrefault::largeBlocksOnlyWhileAsked()
{
    const std::size_t large = 2 * host::kPrefaultFrom;
    {
        char probe[1];
        if (!host::prefault(probe, sizeof probe, 1))
            QSKIP("this system cannot map pages up front");
    }
    std::unique_ptr<char[]> plain(new char[large]);
    // new char[] without an initialiser leaves the memory untouched; the margin allows for a few
    // pages mapped by other means.
    QVERIFY(mappedPages(plain.get(), large) < large / kPage / 2);
    std::unique_ptr<char[]> mapped;
    std::unique_ptr<char[]> small;
    {
        const host::PrefaultedBlocks scope;
        mapped.reset(new char[large]);
        small.reset(new char[64 * kPage]);
    }
    QCOMPARE(mappedPages(mapped.get(), large), wholePageCount(mapped.get(), large));
    QVERIFY(mappedPages(small.get(), 64 * kPage) < 32);
}

QTEST_GUILESS_MAIN(TstPrefault)
#include "tst_prefault.moc"
