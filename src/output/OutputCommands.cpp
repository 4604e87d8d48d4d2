/*
 * Carries out the print and export commands on the file list. Each handler shows its dialog, and
 * only an accepted choice leads on to loading settings and calling the free OutputList. Directory,
 * memo options, font and settings file are looked up at that moment, so every output uses their
 * present state.
 */
#include "output/OutputCommands.h"

#include <QPrinter>
#include <QWidget>

#include "app/Dialogs.h"
#include "app/QtText.h"
#include "memo/MemoLoader.h"
#include "nav/CurrentDir.h"
#include "output/OutputList.h"
#include "output/PrintForm.h"
#include "output/QtPrinter.h"
#include "platform/Cp932.h"
#include "settings/IniFile.h"

TOutputCommands::TOutputCommands(const TFileList& list, const TCurrentDir& dir, TDialogs& dialogs,
                                 std::function<const TIniFile&()> ini, const QWidget& fonts,
                                 const TMemoLoader& memos)
    : List(list), Dir(dir), Dialogs(dialogs), Ini(std::move(ini)), Fonts(fonts), Memos(memos) {}

void TOutputCommands::MMLPrintClick() {
    // The margins and gaps in TOutputSettings are printer pixels, so the resolution mode set here
    // affects how large they come out on paper.
    QPrinter printer(QPrinter::HighResolution);
    if (Dialogs.ChoosePrinter(printer)) {
        TQtPrinter device(printer);
        TOutputSettings settings =
            LoadPrintSettings(Ini(), FromQt(Fonts.font().family()), Fonts.font().pointSize());
        ::OutputList({&List, Dir.Dos, Dir.Native, Memos.Logical(), Memos.MemoLength()}, settings,
                     {}, &device, PrintForm);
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
    TOutputSettings settings =
        LoadPrintSettings(Ini(), FromQt(Fonts.font().family()), Fonts.font().pointSize());
    TOutputTarget file;
    // The DOS form is for display and error texts; the file itself is created through the native
    // path.
    file.Name = target.Dos.Str();
    file.Native = target.Native;
    ::OutputList({&List, Dir.Dos, Dir.Native, Memos.Logical(), Memos.MemoLength()}, settings, file,
                 nullptr, PrintForm);
}
