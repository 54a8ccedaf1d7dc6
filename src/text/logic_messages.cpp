// Version-2 logics: the message text enciphered with the text key.
#include "text/logic_messages.h"

#include "text/text_cipher.h"

void convertLogicMessages(std::uint8_t* logBuf, int logLen)
{
    if (logLen < 2)
        return;
    long startPos = logBuf[0] + logBuf[1] * 256L + 2;
    // The three bytes of the section header must lie inside the logic.
    if (startPos + 3 > logLen)
        return;
    long numMessages = logBuf[startPos];
    long endPos = logBuf[startPos + 1] + logBuf[startPos + 2] * 256L;
    long textBase = startPos + 3;
    long first = textBase + 2 * numMessages;
    long end = textBase + endPos;
    if (end > logLen)
        end = logLen;
    if (end > first)
        decryptText(reinterpret_cast<char*>(logBuf + first), end - first);
}
