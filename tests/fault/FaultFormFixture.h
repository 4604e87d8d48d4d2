#pragma once
#include <string>
#include <vector>

#include "platform/Cp932.h"
#include "support/GuiEditorFormFixture.h"

// The window with the editor script, and what the fault tests look at.
class TFaultFormFixture : public TEditorFormFixture {
protected:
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
};
