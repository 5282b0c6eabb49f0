// Hand-written bytes of dictionary files for the tests: the signature string
// and the fixed head of a file.
#pragma once

#include <string>

#include "test_support.h"

namespace numora::test {

// CR LF, the signature text in Shift-JIS, CR LF: 163 bytes.
inline const char* const kSignatureHex =
    "0D 0A 5B 94 60 82 A2 82 C4 82 F1 82 B6 82 E1 82 CB 81 5B 82 E6 81 69 8F"
    "CE 81 6A 20 82 C8 82 F1 82 A9 8E BF 96 E2 82 AA 82 A0 82 C1 82 BD 82 E7"
    "20 8E 9F 82 CC 83 41 83 68 83 8C 83 58 82 C9 83 41 83 4E 83 5A 83 58 82"
    "B5 82 C8 82 B3 82 A2 81 42 20 44 6F 20 6E 6F 74 20 73 65 65 6B 20 74 68"
    "69 73 21 28 4C 4F 4C 29 20 49 66 20 79 6F 75 20 68 61 76 65 20 61 6E 79"
    "20 71 75 65 73 74 69 6F 6E 20 2C 61 63 63 65 73 73 20 74 68 65 20 66 6F"
    "6C 6C 6F 77 69 6E 67 20 61 64 64 72 65 73 73 2E 5D 0D 0A";

// Signature field, version and a short info line "i", ready for the carrier
// table.
inline std::string FileHead(const char* versionHex = "78 00 00 00") {
  return Hex(std::string("A3 ") + kSignatureHex + versionHex + "01 69");
}

// The map part of a dictionary with 03 -> 東京 and 06 -> 大阪, x.
inline const char* const kTwoKeyMapHex =
    "02 00"
    "02 30 33  FF FF 78 00 08 00 43 54 65 6C 49 74 65 6D  01 00 00 00  04 8B 9E 93 8C"
    "02 30 36  01 80  02 00 00 00  04 8D E3 91 E5  01 78";

}  // namespace numora::test
