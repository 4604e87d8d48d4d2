#pragma once
#include <chrono>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/Clock.h"
#include "platform/Cp932.h"
#include "platform/FileIo.h"
#include "support/GuiMainFormFixture.h"

// The window on temporary folders, with an editor that is a small script: it writes its arguments,
// each ended by a NUL byte, to the file its first option names (C:\args).
class TFaultFormFixture : public TMainFormFixture {
protected:
    void SetUp() override {
        TMainFormFixture::SetUp();
        SetClockForTest(TLocalDate{1998, 3, 15});
        Temp.MakeDir("bin");
        Temp.Write("bin/ed", "#!/bin/sh\nout=\"$1\"; shift\n"
                             "printf '%s\\0' \"$@\" > \"$out.tmp\"\nmv \"$out.tmp\" \"$out\"\n");
        ::chmod(Temp.Join("bin/ed").c_str(), 0755);
        Temp.Write("app/vellitor.INI", "[Config]\r\nEditor=C:\\bin\\ed C:\\args\r\n");
    }
    void TearDown() override {
        SetClockForTest(std::nullopt);
        TMainFormFixture::TearDown();
    }

    // The arguments the editor got after its first option, once it has run (a bounded wait, a
    // short one when it is not expected to run); empty when it did not run.
    std::vector<std::string> EditorArgs(bool expected = true) {
        std::string text;
        for (int i = 0; i < (expected ? 500 : 20) && !ReadWholeFile(Temp.Join("args"), text); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ::unlink(Temp.Join("args").c_str());
        std::vector<std::string> args;
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find('\0', start);
            args.push_back(text.substr(start, end - start));
            start = end == std::string::npos ? text.size() : end + 1;
        }
        return args;
    }
    // The texts of the boxes of one kind, as UTF-8.
    std::vector<std::string> Texts(const std::string& kind) const {
        std::vector<std::string> texts;
        for (const auto& call : Dialogs.Of(kind))
            texts.push_back(Cp932ToUtf8(call.Text));
        return texts;
    }
    void SelectNative(const std::string& native) {
        for (int i = 0; i < Probe().List().FileCount(); ++i)
            if (Probe().List().Row(i).Native == native)
                return Probe().List().Select(i);
        ADD_FAILURE() << native << " is not listed";
    }
    std::string Content(const std::string& rel) const {
        std::string text;
        ReadWholeFile(Temp.Join(rel), text);
        return text;
    }
};
