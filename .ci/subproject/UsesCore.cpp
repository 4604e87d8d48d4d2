/*
 * Prints one string after passing it through both Cp932 helpers.
 */
#include <cstdio>

#include "platform/Cp932.h"

int main() {
    std::printf("%s\n", Cp932ToUtf8(Sjis("ヴェリトル")).c_str());
    return 0;
}
