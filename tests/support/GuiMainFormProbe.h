#pragma once
#include <array>
#include <memory>

#include "app/FormLayout.h"
#include "app/MainForm.h"
#include "commands/FileCommands.h"
#include "filelist/ListCommands.h"
#include "filelist/LiveUpdate.h"
#include "gui/BusyWork.h"
#include "gui/DirListBox.h"
#include "gui/DriveTabs.h"
#include "gui/FileGrid.h"
#include "gui/IdleHook.h"
#include "memo/MemoLoader.h"
#include "nav/Navigator.h"
#include "output/OutputCommands.h"
#include "settings/IniFile.h"

// What tests see of a main window beyond its public face: the shared state, the controls, the
// menu items and the parts that handle the window's events.
class TMainFormProbe {
public:
    explicit TMainFormProbe(TMainForm& form) : F(form) {}

    TFileList& List() const { return F.List; }
    TSettings& Settings() const { return F.Settings; }
    const TCurrentDir& CurDir() const { return F.CurDir; }
    TFormState FormState() const { return F.FormState; }
    TIniFile* Ini() const { return F.Ini.get(); }
    void SetIni(std::unique_ptr<TIniFile> ini) const { F.Ini = std::move(ini); }
    const std::string& HelpFile() const { return F.HelpFileName.Str(); }
    bool ActivationHooked() const { return F.ActivationHook; }

    QFrame* BasePanel() const { return F.BasePanel; }
    TDriveTabs* DrvTabs() const { return F.DrvTabs; }
    TDirListBox* DirList() const { return F.DirList; }
    TFileGrid* FileGrid() const { return F.FileGrid; }
    QFrame* SplitBar() const { return F.SplitBar; }
    TIdleHook* Idle() const { return F.Idle; }
    // Nothing of a listing or of the memos is still to come: what the benchmark waits for after an
    // action. Work handed to other threads counts until its result is in the list, and so does work
    // on a worker the window waits for (its loop runs meanwhile, so the old rows still show).
    bool Settled() const {
        return !IsBusy() && !F.ActivationAfterWork.Waiting() && !F.Idle->IsSet();
    }

    QMenu* MMFile() const { return F.MMFile; }
    QMenu* MMList() const { return F.MMList; }
    QMenu* MMView() const { return F.MMView; }
    QMenu* MMConfig() const { return F.MMConfig; }
    QMenu* MMHelp() const { return F.MMHelp; }
    QAction* MMFCopy() const { return F.MMFCopy; }
    QAction* MMLPrint() const { return F.MMLPrint; }
    QAction* MMLFile() const { return F.MMLFile; }
    QAction* MMVMask() const { return F.MMVMask; }
    QAction* MMVOrder() const { return F.MMVOrder; }
    QAction* MMVTime() const { return F.MMVTime; }
    QAction* MMVLogical() const { return F.MMVLogical; }
    QAction* MMCLength() const { return F.MMCLength; }
    QAction* MMHTopic() const { return F.MMHTopic; }
    QAction* MMHAbout() const { return F.MMHAbout; }

    TMemoLoader& Memos() const { return *F.Memos; }
    TListCommands& Listing() const { return *F.Listing; }
    TLiveUpdate& Live() const { return *F.Live; }
    TFormLayout& Layout() const { return *F.Layout; }
    TNavigator& Nav() const { return *F.Nav; }
    TFileCommands& Commands() const { return *F.Commands; }
    TOutputCommands& Output() const { return *F.Output; }

    // The borders as the layout holds them, 1 to 3 (0 unused), and a border made the dragged one.
    std::array<int, 4> Borders() const {
        const TFormLayout& l = Layout();
        return {0, l.Border(TBorder::GridLeft), l.Border(TBorder::NameEnd),
                l.Border(TBorder::InfoEnd)};
    }
    void SetBorders(const std::array<int, 4>& b) const { Layout().SetBorders(b[1], b[2], b[3]); }
    void SetDragBorder(int k) const { Layout().Dragged = static_cast<TBorder>(k); }
    int DragBorder() const { return static_cast<int>(Layout().DragBorder()); }
    int DragState() const { return static_cast<int>(Layout().DragState()); }
    void SetMemoRow(int row) const { Memos().Row = row; }

private:
    TMainForm& F;
};
