// The text cipher and its key setting.
#include <gtest/gtest.h>

#include <cstdlib>

#include "game_writer.h"
#include "text/text_cipher.h"

namespace {

using gw::Bytes;

Bytes ciphered(Bytes data, long length)
{
    decryptText(reinterpret_cast<char*>(data.data()), length);
    return data;
}

class TextCipher : public ::testing::Test {
protected:
    void TearDown() override
    {
        ::unsetenv("KRO_TEXT_KEY");
        loadTextKey();
    }
};

TEST_F(TextCipher, KeyPositionsAndLengths)
{
    ::unsetenv("KRO_TEXT_KEY");
    loadTextKey();
    ASSERT_EQ(TEXT_KEY, "Lorn Pethic");
    const Bytes zeros(24, 0);
    // A zero byte becomes the key byte itself, in key order, and the key
    // starts again at byte 11 and 22.
    Bytes eleven = ciphered(zeros, 11);
    EXPECT_EQ(Bytes(eleven.begin(), eleven.begin() + 11), gw::bytesOf("Lorn Pethic"));
    EXPECT_EQ(eleven[11], 0);
    Bytes twelve = ciphered(zeros, 12);
    EXPECT_EQ(twelve[11], 'L');
    EXPECT_EQ(twelve[12], 0) << "the byte behind the range keeps its value";
    Bytes all = ciphered(zeros, 23);
    EXPECT_EQ(all[22], 'L');
    EXPECT_EQ(all[23], 0);
    EXPECT_EQ(ciphered(zeros, 0), zeros);
    EXPECT_EQ(ciphered(zeros, -5), zeros);
    // A byte equal to its key byte becomes zero.
    EXPECT_EQ(ciphered(gw::bytesOf("Lorn"), 4), Bytes(4, 0));
}

TEST_F(TextCipher, TwiceGivesTheInputBack)
{
    Bytes text = gw::makeText(3, 1000);
    text[10] = 0;
    text[11] = 0x80;
    EXPECT_NE(ciphered(text, 1000), text);
    EXPECT_EQ(ciphered(ciphered(text, 1000), 1000), text);
}

TEST_F(TextCipher, KeyComesFromTheSettingWhenSet)
{
    ::setenv("KRO_TEXT_KEY", "ab", 1);
    loadTextKey();
    EXPECT_EQ(ciphered(Bytes(5, 0), 5), gw::bytesOf("ababa"));
    ::setenv("KRO_TEXT_KEY", "", 1);
    loadTextKey();
    EXPECT_EQ(TEXT_KEY, "Lorn Pethic") << "an empty setting keeps the built-in key";
}

}  // namespace
