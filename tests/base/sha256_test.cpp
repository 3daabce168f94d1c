// SPDX-License-Identifier: MIT
#include "base/sha256.h"

#include <gtest/gtest.h>

// The published vectors, and lengths on each side of the padding's block
// boundaries.
TEST(Sha256, KnownDigests) {
  // Three runs of all 256 byte values make 768 bytes, exactly twelve blocks, and include zero
  // bytes and bytes that are negative as signed char.
  std::string bytes;
  for (int r = 0; r < 3; ++r)
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  // Padding adds at least 9 bytes, one marker and an eight-byte length. So 55 bytes fill one block
  // of 64 exactly, 56 spill into a second, and 119 fill two.
  struct Case {
    std::string in;
    const char* hex;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {std::string(119, 'a'), "31eba51c313a5c08226adf18d4a359cfdfd8d2e816b13f4af952f7ea6584dcfb"},
      {bytes, "f3a25aa93aa2fbba28d79260535bbd6a5eb0fc1c24a8b0f04e12b484c1dfe363"},
  };
  for (const auto& c : cases) EXPECT_EQ(lv::Sha256Hex(c.in), c.hex) << c.in.size() << " bytes";
}
