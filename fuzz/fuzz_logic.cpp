// Fuzz target: any logic bytes. The conversion writes exactly logLen bytes,
// touches nothing outside them, and converting twice gives the input back.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "common/dump_file.h"
#include "gamefiles/extract.h"
#include "logic/logic_messages.h"
#include "text/text_cipher.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static bool ready = false;
    if (!ready) {
        loadTextKey();
        ready = true;
    }
    if (size > 65535)
        size = 65535;
    // A buffer of exactly the logic's length: any access past it is caught.
    std::vector<std::uint8_t> logic(data, data + size);
    int logLen = static_cast<int>(size);

    DumpFile sink;
    sink.fd = ::memfd_create("logic", MFD_CLOEXEC);
    if (sink.fd < 0)
        return 0;
    dumpAGIv2LOG(logic.data(), logLen, sink);
    struct stat st = {};
    ::fstat(sink.fd, &st);
    ::close(sink.fd);
    sink.fd = -1;
    if (static_cast<std::size_t>(st.st_size) != size || sink.failed)
        std::abort();

    convertLogicMessages(logic.data(), logLen);
    if (!std::equal(logic.begin(), logic.end(), data))
        std::abort();
    return 0;
}
