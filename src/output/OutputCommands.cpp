#include "output/OutputCommands.h"

#include <QPrinter>

#include "gui/Dialogs.h"
#include "nav/CurrentDir.h"
#include "output/OutputList.h"
#include "output/PrintForm.h"
#include "output/QtPrinter.h"
#include "platform/Cp932.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"

TOutputCommands::TOutputCommands(const TFileList& list, const TCurrentDir& dir, TDialogs& dialogs,
                                 std::function<const TIniFile&()> ini, const TSettings& settings)
    : List(list), Dir(dir), Dialogs(dialogs), Ini(std::move(ini)), Settings(settings) {}

TListSource TOutputCommands::Source() const {
    return {&List, Dir.Dos, Dir.Native, Settings.Logical(), Settings.MemoLimit()};
}

TOutputSettings TOutputCommands::PrintSettings() const {
    return LoadPrintSettings(Ini(), Settings.Font().Name, Settings.Font().Size);
}

void TOutputCommands::MMLPrintClick() {
    QPrinter printer(QPrinter::HighResolution);
    if (Dialogs.ChoosePrinter(printer)) {
        TQtPrinter device(printer);
        ::OutputList(Source(), PrintSettings(), {}, &device, PrintForm);
    }
}

void TOutputCommands::MMLFileClick() {
    TOpenDialogSetup setup;
    setup.Title = Sjis("一覧表出力先");
    setup.Filter = Sjis("テキストファイル(*.txt;*.text)|*.txt;*.text|全てのファイル(*.*)|*.*");
    setup.FilterIndex = 1;
    TChosenFile target;
    if (Dialogs.OpenFile(setup, target))
        OutputList(target);
}

void TOutputCommands::OutputList(const TChosenFile& target) {
    const TOutputSettings settings = PrintSettings();
    TOutputTarget file;
    file.Name = target.Dos.Str();
    file.Native = target.Native;
    ::OutputList(Source(), settings, file, nullptr, PrintForm);
}
