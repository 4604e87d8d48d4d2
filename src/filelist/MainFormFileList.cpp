/*
 * Runs the window's list operations by handing the list the current folder, the mask and the check
 * marks of two menu items, which serve as sort direction and info layout. The view commands change
 * the mark or mask first, then the rows or info cells, and finally schedule the memos again. A
 * scan lists the folder anew, while a refresh brings the existing rows in line with it and may
 * then move the selection.
 */
#include <QApplication>

#include "app/Application.h"
#include "app/Dialogs.h"
#include "app/MainForm.h"
#include "app/WaitCursor.h"
#include "filelist/CompareNames.h"
#include "platform/Cp932.h"

void TMainForm::ClearList() {
    List.ClearList();
}

int TMainForm::AppendEntry(const TFoundFile& found) {
    return List.AppendEntry(found, MMVTime->isChecked());
}

int TMainForm::MergeEntry(const TFoundFile& found) {
    return List.MergeEntry(found, MMVTime->isChecked(), MMVOrder->isChecked());
}

int TMainForm::DeleteRow(int row) {
    return List.DeleteRow(row);
}

int TMainForm::FindRow(const std::string& name) const {
    return List.FindRow(name, MMVOrder->isChecked());
}

void TMainForm::SortRows() {
    List.SortRows(MMVOrder->isChecked());
}

void TMainForm::ReverseRows() {
    List.ReverseRows();
}

// The caption is set once the listing is complete: nothing is drawn while a scan runs, so the
// window system would never show the counts in between, and pushing a title per file costs more
// than the listing itself.
void TMainForm::ScanDirectory() {
    TWaitCursor wait;
    PendingSelection.clear();
    UpdateCaption();
    List.ScanDirectory(CurDirNative, FindMask, MMVTime->isChecked(), MMVOrder->isChecked());
    UpdateCaption();
}

void TMainForm::RefreshList() {
    TWaitCursor wait;
    List.RefreshList(CurDirNative, FindMask, MMVTime->isChecked(), MMVOrder->isChecked());
    UpdateCaption();
    // A waiting name that is still unlisted gives a negative row, such as ~5 = -6 for insertion
    // point 5, and is kept for a later refresh; a full scan drops it.
    if (!PendingSelection.empty()) {
        int row = FindRow(PendingSelection);
        if (row >= 0) {
            List.Select(row);
            PendingSelection.clear();
        }
    }
}

void TMainForm::UpdateCaption() {
    SetCaption(ApplicationTitle() + " - " + CurDir + FindMask + "  (" +
               std::to_string(List.FileCount()) + " Files)");
}

void TMainForm::MMVMaskClick() {
    std::string answer =
        Dialogs().InputBox(Sjis("ファイルマスクの変更"), Sjis("検索マスク:"), FindMask);
    if (CompareNames(answer, FindMask) != 0) {
        FindMask = answer;
        ScanDirectory();
        ScheduleMemos();
    }
}

void TMainForm::MMVOrderClick() {
    // The mark and the rows must turn together, because FindRow takes its search direction from
    // the mark and a binary search fails on rows in the opposite order.
    MMVOrder->setChecked(!MMVOrder->isChecked());
    ReverseRows();
    ScheduleMemos();
}

void TMainForm::ReorderInfo() {
    List.ReorderInfo(MMVTime->isChecked());
}

void TMainForm::MMVTimeClick() {
    MMVTime->setChecked(!MMVTime->isChecked());
    ReorderInfo();
    ScheduleMemos();
}
