#pragma once
#include <QFont>
#include <QPainter>
#include <QString>
#include <memory>

#include "output/Printer.h"
#include "platform/AtomicFile.h"
#include "platform/PrintSystem.h"

class QPrinter;
class QTemporaryDir;

// The list printer over a Qt printer chosen in the print dialog. Qt keeps no page counter, so this
// does (of sheets); text is drawn from its top-left corner although Qt draws at the baseline.
// Printing to a file, Qt writes a file out of sight that takes the chosen name only once it is
// found whole. Printing to a printer, the pages go to a PDF document out of sight that is handed
// to the print system at the end (see PrintSystem.h): Qt's own hand-over has no bound and no
// cancel. All of a job runs on one thread, which need not be the window's.
class TQtPrinter : public TPrinter {
public:
    explicit TQtPrinter(QPrinter& printer);
    ~TQtPrinter() override;

    // Asked while the pages are handed over: the job is then taken back (TTaskCancelled).
    void SetCancelled(TCancelled cancelled) { Cancelled = std::move(cancelled); }

    void BeginDoc(const std::string& title) override;
    void EndDoc() override;
    void AbortDoc() noexcept override;
    void NewPage() override;
    int PageNumber() const override { return Page; }
    bool PrintsPage(int page) const override;
    int PageWidth() const override;
    int PageHeight() const override;
    int VerticalDpi() const override;

    void SetFont(const std::string& name, int points, bool fixedPitch) override;
    int TextWidth(const std::string& text) override;
    void TextOut(int x, int y, const std::string& text) override;

private:
    void Draws();
    void WriteForThePrintSystem();
    void StartSpool();
    void SubmitSpool();
    void StopSpool() noexcept;
    bool WasCancelled() const { return Cancelled && Cancelled(); }
    void StartFile();
    void StopFile() noexcept;
    int WriteFailure() const;
    [[noreturn]] void FailFile(int error);

    QPrinter& Printer;
    TAtomicFile File;  // what Qt writes when printing to a file
    QString FileName;  // the file chosen, given back to the printer when the job ends
    std::string Shown; // the same in errors (CP932)
    QPainter Painter;
    QFont Font;
    int Page = 0;
    std::unique_ptr<QTemporaryDir> Spool; // the document for the print system, while it is made
    TPrintJob Job;
    bool ForPrintSystem = false; // the printer was the print system's, and now writes PDF for it
    TCancelled Cancelled;
};
