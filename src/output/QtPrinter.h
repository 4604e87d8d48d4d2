#pragma once
#include <QFont>
#include <QPainter>
#include <QString>

#include "output/Printer.h"
#include "platform/AtomicFile.h"

class QPrinter;

// The list printer over a Qt printer chosen in the print dialog. Qt keeps no page counter, so this
// does (of sheets); text is drawn from its top-left corner although Qt draws at the baseline.
// Printing to a file, Qt writes a file out of sight that takes the chosen name only once it is
// found whole.
class TQtPrinter : public TPrinter {
public:
    explicit TQtPrinter(QPrinter& printer) : Printer(printer) {}
    ~TQtPrinter() override;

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
    void CheckTaken() const;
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
};
