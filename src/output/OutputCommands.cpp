#include "output/OutputCommands.h"

#include <QPrinter>

#include "gui/BusyWork.h"
#include "gui/Dialogs.h"
#include "nav/CurrentDir.h"
#include "output/ListenerRelay.h"
#include "output/OutputList.h"
#include "output/PrintForm.h"
#include "output/PrintSystemText.h"
#include "output/QtPrinter.h"
#include "platform/Cp932.h"
#include "platform/PrintSystem.h"
#include "platform/Task.h"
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

bool TOutputCommands::PrintSystemAnswers() {
    TPrintSystemAnswer answer;
    RunBusy(
        [&answer](TTaskContext& task) {
            answer = AskPrintSystem(PrintSystemBoundMs, [&task] { return task.Cancelled(); });
        },
        {});
    if (answer.State != TPrintSystemAnswer::Silent)
        return true; // none at all: the dialog still prints to a file
    Dialogs.ShowError(Sjis("印刷できません\n") + PrintSystemFailure(answer));
    return false;
}

void TOutputCommands::MMLPrintClick() {
    // Qt asks the print system for its default printer as the printer is made.
    if (!PrintSystemAnswers())
        return;
    QPrinter printer(QPrinter::HighResolution);
    if (Dialogs.ChoosePrinter(printer)) {
        TQtPrinter device(printer);
        Output(&device, {});
    }
}

// The rows are read and the pages made on a worker; the progress window is told on the GUI
// thread, its end only once the work is over (the export's end waits for OK).
void TOutputCommands::Output(TQtPrinter* device, const TOutputTarget& target) {
    const TListSource source = Source();
    const TOutputSettings settings = PrintSettings();
    TListenerRelay relay;
    auto tell = [this, &relay](bool final) {
        if (PrintForm)
            relay.Deliver(*PrintForm, final);
    };
    try {
        RunAnswering(
            PrintForm,
            [&](TTaskContext& task) {
                if (device)
                    device->SetCancelled([&task] { return task.Cancelled(); });
                ::OutputList(source, settings, target, device, PrintForm ? &relay : nullptr, &task);
            },
            [&tell](int) { tell(false); });
    } catch (...) {
        tell(true);
        throw;
    }
    tell(true);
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
    TOutputTarget file;
    file.Name = target.Dos.Str();
    file.Native = target.Native;
    Output(nullptr, file);
}
