#pragma once

// What a view hears of a TFileList's changes. A change of rows is announced before it happens and
// reported after, so a view over the list is never asked about rows that are half changed (Qt's
// model contract). Inside BeginUpdate/EndUpdate all changes of rows become one reset, announced at
// the first of them and reported at the outermost EndUpdate; changes of cells alone become one
// range of changed rows there. Every call does nothing unless overridden.
class TFileListObserver {
public:
    virtual ~TFileListObserver() = default;

    virtual void RowsAboutToBeInserted(int /*first*/, int /*last*/) {}
    virtual void RowsInserted() {}
    virtual void RowsAboutToBeRemoved(int /*first*/, int /*last*/) {}
    virtual void RowsRemoved() {}
    // Rows are about to be replaced, moved or sorted.
    virtual void AboutToReset() {}
    virtual void Reset() {}
    // Cells of the rows first..last changed.
    virtual void RowsChanged(int /*first*/, int /*last*/) {}
    // The selected row changed (and was scrolled into view).
    virtual void SelectionChanged() {}
    virtual void TopRowChanged() {}
};
