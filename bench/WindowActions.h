#pragma once
#include <QObject>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "FolderChurn.h"
#include "LatenessProbe.h"
#include "WindowDialogs.h"

class QApplication;
class QSocketNotifier;
class TMainForm;
class TMainFormProbe;

// The window under measure and the actions the driver asks for over standard input, one command
// a line, each answered by one line of key=value figures on standard output:
//   leave                   the application is switched away from (the lateness counts from here)
//   activate ROWS           ... and back to, ROWS files listed in the end
//   mask MASK ROWS          the mask box answered with MASK
//   find TEXT ROWS          the find in memos for TEXT (ASCII), ROWS files found in the end; its
//                           "shown" is the time to the first file found in the list
//   time ROWS               the date-first toggle
//   copy ENTRIES            the copy command's file dialog, shown with ENTRIES listed, then closed
//   settle ROWS             until the list has stayed settled for 1.5 s, ROWS files listed
//   save ROWS               a visible file written anew, as the editor saves it, until its new
//                           memo shows (the window shown, not active)
//   churn SECONDS ROWS      100 changes a second to the folder for SECONDS (FolderChurn.h),
//                           until the list shows the folder as it is again
//   parent ROWS             the parent folder chosen in the folder list (Up, Return)
//   abandon FOLDER BY ROWS  FOLDER chosen in the folder list and its scan, once under way, left by
//                           BY: "parent" (the parent folder chosen as above), "mask MASK" (the mask
//                           command answered with MASK) or "close" (the close box); the answer's
//                           input_to_shown is from that input to the window showing the new state
//                           (the new folder's or mask's caption, or the window gone)
//   block MS                the GUI thread held for MS milliseconds (the probe's own check)
//   idle SECONDS            CPU time and wake-ups of the idle event loop
//   quit
// An action runs from its trigger until its end (the listing complete with the visible memos
// filled, or the dialog shown with its folder listed); the lateness covers a short tail after it.
class TWindowActions : public QObject {
public:
    TWindowActions(TBenchDialogs& dialogs);
    ~TWindowActions() override;

    // Creates the window over drive C: at root, in folder, as the program starts; answered by the
    // line "started ...".
    bool StartWindow(const std::string& root, const std::string& folder, int rows);

private:
    struct TAction {
        std::string Name;
        std::function<void()> Trigger;
        std::function<bool()> Done;
        std::function<void()> OnDone; // closes what the action opened
    };

    void Run(TAction action);
    void Check();
    void Finish();
    void ReadInput();
    void NextCommand();
    bool Command(const std::string& line);
    void Idle(double seconds);
    bool Listed(int rows) const;
    bool FileDialogListed(int entries);
    TAction SettleAction(int rows);
    TAction SaveAction(int rows);
    TAction ChurnAction(double seconds, int rows);
    void ChooseFolder(const std::string& name);
    void ChooseParent();
    bool Abandon(std::istringstream& words);
    void LeaveWhenUnderWay();
    void Reply(const std::string& line);

    TBenchDialogs& Dialogs;
    std::unique_ptr<TMainForm> Window;
    std::unique_ptr<TMainFormProbe> Form;
    TLatenessProbe Probe;
    QSocketNotifier* Input = nullptr;
    std::string Pending; // input not yet taken as commands
    bool Busy = false;
    bool InputClosed = false;

    TAction Current;
    bool Triggered = false;
    bool Ended = false;
    double TriggeredAt = 0;
    double EndedAt = 0;
    double ShownAt = 0;
    long UpdatesAt = 0; // the window's live updates when the action was triggered
    std::unique_ptr<TFolderChurn> Churn;
    int Saves = 0;
    bool Failed = false; // a change the action made to the folder failed
    // Leaving a scan: the input that leaves it, once it is under way, and the new state it shows.
    std::function<void()> LeavingInput;
    std::function<bool()> NewStateShown;
    double BusySince = 0;
    double LeftAt = 0;
    bool LeftWhileBusy = false;
};
