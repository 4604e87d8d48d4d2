#pragma once
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/FileIo.h"
#include "support/EditorScript.h"
#include "support/GuiMainFormFixture.h"

// The window on temporary folders on 1998-03-15, with an editor script (C:\bin\ed) that records
// its arguments after its first option in the file that option names (C:\args).
class TEditorFormFixture : public TMainFormFixture {
protected:
    void SetUp() override {
        TMainFormFixture::SetUp();
        Clock = [] { return TLocalDate{1998, 3, 15}; };
        Temp.MakeDir("bin");
        MakeEditorScript(Temp, "bin/ed");
        Temp.Write("app/vellitor.INI", "[Config]\r\nEditor=C:\\bin\\ed C:\\args\r\n");
    }
    // What the editor got after its first option, once it has run; empty when it did not run.
    std::vector<std::string> EditorArgs(bool expected = true) {
        return RecordedEditorArgs(Temp.Join("args"), expected);
    }
    std::string Content(const std::string& rel) const {
        std::string text;
        ReadWholeFile(TNativePath(Temp.Join(rel)), text);
        return text;
    }
};
