// Codec throughput: the LZW expander and encoder and the picture expander
// over 64 KiB records.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include "codecs/lzw.h"
#include "codecs/picture.h"
#include "common/dump_file.h"
#include "game_writer.h"
#include "gamefiles/buffers.h"
#include "gamefiles/extract.h"

namespace {

void BM_expand(benchmark::State& state)
{
    const gw::Bytes text = gw::makeText(11, 65535);
    const gw::Bytes stream = gw::lzwEncode(text);
    LzwTables tables;
    // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores): the benchmark loop's idiom
    for (auto _ : state) {
        expand(tables, stream, outputBuf, static_cast<int>(text.size()));
        benchmark::DoNotOptimize(outputBuf.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_expand);

// The encoder on the same data: bytes of data encoded a second, beside the
// expander's bytes of data made a second.
void BM_lzwEncode(benchmark::State& state)
{
    const gw::Bytes text = gw::makeText(11, 65535);
    LzwEncoder encoder;
    std::vector<std::uint8_t> stream;
    // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores): the benchmark loop's idiom
    for (auto _ : state) {
        lzwEncode(encoder, text, stream);
        benchmark::DoNotOptimize(stream.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_lzwEncode);

gw::Bytes largePicture()
{
    gw::Bytes v3 = gw::compressPicture(gw::makePicture(12, 90000));
    v3.resize(65535);
    return v3;
}

void BM_expandPicture(benchmark::State& state)
{
    const gw::Bytes v3 = largePicture();
    std::size_t written = 0;
    // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores): the benchmark loop's idiom
    for (auto _ : state) {
        written = expandPicture(v3, outputBuf);
        benchmark::DoNotOptimize(outputBuf.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * written));
}
BENCHMARK(BM_expandPicture);

// The same through dumpAGIv2PIC, written to /dev/null so that the figure is
// the expander's and one write call's, not the file system's.
void BM_dumpAGIv2PIC(benchmark::State& state)
{
    const gw::Bytes v3 = largePicture();
    const std::size_t written = expandPicture(v3, outputBuf);
    DumpFile sink;
    sink.fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores): the benchmark loop's idiom
    for (auto _ : state)
        dumpAGIv2PIC(v3.data(), static_cast<int>(v3.size()), sink);
    ::close(sink.fd);
    sink.fd = -1;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * written));
}
BENCHMARK(BM_dumpAGIv2PIC);

}  // namespace

BENCHMARK_MAIN();
