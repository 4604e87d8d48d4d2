/*
 * Connects the main form's print and file commands to the list output. Both handlers ask the user
 * first and do nothing on cancel, then load the layout settings and call the free OutputList with
 * the list, the current directory and the memo options. Printing passes a device and an empty
 * target; export passes a target and a null device.
 */
#include <QPrinter>

#include "app/Dialogs.h"
#include "app/MainForm.h"
#include "app/QtText.h"
#include "output/OutputList.h"
#include "output/PrintForm.h"
#include "output/QtPrinter.h"
#include "platform/Cp932.h"
#include "settings/IniFile.h"

void TMainForm::ConnectOutputHandlers() {
    OnTriggered(MMLPrint, &TMainForm::MMLPrintClick);
    OnTriggered(MMLFile, &TMainForm::MMLFileClick);
}

void TMainForm::MMLPrintClick() {
    QPrinter printer(QPrinter::HighResolution);
    if (Dialogs().ChoosePrinter(printer)) {
        TQtPrinter device(printer);
        TOutputSettings settings =
            LoadPrintSettings(*Ini, FromQt(font().family()), font().pointSize());
        ::OutputList({&List, CurDir, CurDirNative, MMVLogical->isChecked(), MemoLength}, settings,
                     {}, &device, PrintForm);
    }
}

void TMainForm::MMLFileClick() {
    TOpenDialogSetup setup;
    setup.Title = Sjis("一覧表出力先");
    setup.Filter = Sjis("テキストファイル(*.txt;*.text)|*.txt;*.text|全てのファイル(*.*)|*.*");
    setup.FilterIndex = 1;
    TChosenFile target;
    if (Dialogs().OpenFile(setup, target))
        OutputList(target);
}

// The global OutputList needs its "::" here, as this member hides it. StandardOutput keeps its
// default, so the export goes to the chosen file.
void TMainForm::OutputList(const TChosenFile& target) {
    TOutputSettings settings = LoadPrintSettings(*Ini, FromQt(font().family()), font().pointSize());
    TOutputTarget file;
    file.Name = target.Dos;
    file.Native = target.Native;
    ::OutputList({&List, CurDir, CurDirNative, MMVLogical->isChecked(), MemoLength}, settings, file,
                 nullptr, PrintForm);
}
