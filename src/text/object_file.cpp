// OBJECT to OBJECT.NEW: the whole object file through the text cipher.
#include "text/object_file.h"

#include "text/text_cipher.h"

const char* objectFileState(std::span<const std::uint8_t> object)
{
    static const char* const ctxt[2] = {"encrypted", "decrypted"};
    int flag = object.size() > 5 && object[5] != 0 ? 1 : 0;
    return ctxt[flag];
}

void convertObjectFile(std::span<std::uint8_t> object)
{
    decryptText(reinterpret_cast<char*>(object.data()), static_cast<long>(object.size()));
}
