/*
 * Serves the window's dialog calls by script: an armed answer is spent on the first box that
 * matches it, and other boxes end in Tell, which counts and refuses them.
 */
#include "WindowDialogs.h"

#include <cstdio>

#include "platform/Cp932.h"

void TBenchDialogs::AnswerMask(const std::string& mask) {
    Mask = mask;
    MaskPending = true;
}

void TBenchDialogs::AnswerFind(const std::string& text) {
    Find = text;
    FindPending = true;
}

bool TBenchDialogs::InputQuery(const std::string& caption, const std::string&, std::string& value) {
    if (FindPending && caption == Sjis("メモの検索")) {
        FindPending = false;
        value = Find;
        return true;
    }
    if (!MaskPending || caption != Sjis("ファイルマスクの変更"))
        return Tell(caption);
    MaskPending = false;
    value = Mask;
    return true;
}

bool TBenchDialogs::OpenFile(const TOpenDialogSetup& setup, TChosenFile& chosen) {
    if (!RealFileDialog)
        return Tell(setup.Title);
    // Cleared before the call, so a second file dialog asked for meanwhile counts as unexpected.
    RealFileDialog = false;
    return Real.OpenFile(setup, chosen);
}

bool TBenchDialogs::Tell(const std::string& text) {
    ++Asked;
    std::fprintf(stderr, "box: %s\n", Cp932ToUtf8(text).c_str());
    return false;
}
