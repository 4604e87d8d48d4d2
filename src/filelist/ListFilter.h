#pragma once
#include <memory>
#include <string>

class TDialogs;
class TFileList;
class TListCommands;
class TMemoScheduler;
class TSettings;
struct TCurrentDir;
struct TRefreshPlan;

// Find in memos: while a text is given, the list holds only the files whose name or memo text
// holds it. The text lives as long as the window and is never saved. Matches come into the list
// as the search finds them, in list order, a batch at a time; the search can be left as a
// listing can.
class TListFilter {
public:
    TListFilter(TFileList& list, const TCurrentDir& dir, const TSettings& settings,
                TDialogs& dialogs, TMemoScheduler& memos, TListCommands& listing);
    ~TListFilter();
    TListFilter(const TListFilter&) = delete;
    TListFilter& operator=(const TListFilter&) = delete;

    bool On() const { return !FindText.empty(); }
    const std::string& Text() const { return FindText; }
    // Whether the last search read HTML files without their tags.
    bool ReadsLogical() const { return Logical; }
    // What the caption adds while the filter is on.
    std::string CaptionPart() const;

    // Asks for a text and filters the list shown; when on, ends the filter instead.
    void MMVFindClick();
    // The logical view changes what an HTML file's text is.
    void LogicalChanged();

    // The list shown gets the rows of all (a list no view follows) that hold the text, as they
    // are found; false when the search was left (the list is then empty).
    bool Search(TFileList& all);
    // Off the GUI thread, inside the refresh's work: the new and changed files of a refresh that
    // don't hold the text are left out of the list.
    void Sieve(TRefreshPlan& plan) const;

private:
    struct TJob;
    void Deliver(TJob& job, bool all);
    void Rescan();

    TFileList& List;
    const TCurrentDir& Dir;
    const TSettings& Settings;
    TDialogs& Dialogs;
    TMemoScheduler& Memos;
    TListCommands& Listing;
    std::string FindText;
    bool Logical = false; // as the last search read HTML files
};
