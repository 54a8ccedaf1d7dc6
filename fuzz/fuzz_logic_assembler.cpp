// Fuzz target: any bytes as a listing. The assembler never fails other than
// with a line and a reason, and a logic it writes lists and assembles back
// to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "logic/logic_assembler.h"
#include "logic/logic_listing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Up to 16 KiB: listings of every kind, and logics that stay small.
    if (size > 16384)
        size = 16384;
    const std::string_view key = "Lorn Pethic";
    const AssembledLogic logic = assembleLogic(std::string_view(reinterpret_cast<const char*>(data), size), key);
    if (!logic.ok) {
        if (logic.line < 1 || logic.reason.empty() || !logic.bytes.empty())
            std::abort();
        return 0;
    }
    if (logic.bytes.size() < 5 || logic.bytes.size() > 65535)
        std::abort();
    const LogicListing listing = listLogic(logic.bytes, "LOGIC.1", key);
    const AssembledLogic again = assembleLogic(listing.text, key);
    if (listing.damaged || !again.ok || again.bytes != logic.bytes)
        std::abort();
    return 0;
}
