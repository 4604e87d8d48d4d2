#include "output/QtPrinter.h"

#include <QFile>
#include <QFontMetrics>
#include <QPageRanges>
#include <QPrintEngine>
#include <QPrinter>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "gui/QtText.h"
#include "output/OutputError.h"
#include "output/PrintSystemText.h"
#include "platform/Cp932.h"
#include "platform/DosPath.h"
#include "platform/ErrorText.h"
#include "platform/Task.h"

namespace {

// Qt tells of no failed write: a PDF cut short lacks its end, and one that lost bytes on the way
// has its cross-reference table elsewhere than its end says ("startxref", the offset, "%%EOF").
bool IsWholePdf(const TAtomicFile& file) {
    const long long size = file.Size();
    // Also turns away the -1 that Size gives on failure, before it could become a length below.
    if (size < 16)
        return false;
    std::string tail(static_cast<size_t>(std::min(size, 1024LL)), '\0');
    if (!file.ReadAt(size - static_cast<long long>(tail.size()), tail.data(), tail.size()))
        return false;
    const size_t mark = tail.rfind("startxref");
    if (mark == std::string::npos || tail.find("%%EOF", mark) == std::string::npos)
        return false;
    long long offset = -1;
    size_t at = mark + 9;
    while (at < tail.size() && (tail[at] == '\r' || tail[at] == '\n' || tail[at] == ' '))
        ++at;
    // Stops once offset reaches size, so a long run of digits can't overflow. In a 5000-byte file
    // "4321" builds up as 4, 43, 432, 4321; without a digit offset stays -1 and the file is
    // refused.
    for (; at < tail.size() && tail[at] >= '0' && tail[at] <= '9' && offset < size; ++at)
        offset = std::max(offset, 0LL) * 10 + (tail[at] - '0');
    char xref[4];
    return offset >= 0 && offset + 4 <= size && file.ReadAt(offset, xref, sizeof xref) &&
           std::memcmp(xref, "xref", sizeof xref) == 0;
}

// The print dialog's choices as the print system takes them, as Qt itself would hand them over.
std::vector<std::pair<std::string, std::string>> JobOptions(QPrinter& printer) {
    std::vector<std::pair<std::string, std::string>> options;
    options.emplace_back("media", printer.pageLayout().pageSize().key().toStdString());
    if (printer.copyCount() > 1) {
        options.emplace_back("copies", std::to_string(printer.copyCount()));
        if (printer.collateCopies())
            options.emplace_back("Collate", "True");
    }
    const bool portrait = printer.pageLayout().orientation() == QPageLayout::Portrait;
    switch (printer.duplex()) {
    case QPrinter::DuplexNone:
        options.emplace_back("sides", "one-sided");
        break;
    case QPrinter::DuplexAuto:
        options.emplace_back("sides", portrait ? "two-sided-long-edge" : "two-sided-short-edge");
        break;
    case QPrinter::DuplexLongSide:
        options.emplace_back("sides", "two-sided-long-edge");
        break;
    case QPrinter::DuplexShortSide:
        options.emplace_back("sides", "two-sided-short-edge");
        break;
    }
    // The rest of the dialog's printer options, as name and value in turn.
    constexpr auto CupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);
    const QStringList more = printer.printEngine()->property(CupsOptions).toStringList();
    for (qsizetype i = 0; i + 1 < more.size(); i += 2)
        options.emplace_back(more[i].toStdString(), more[i + 1].toStdString());
    return options;
}

} // namespace

TQtPrinter::TQtPrinter(QPrinter& printer) : Printer(printer) {}

TQtPrinter::~TQtPrinter() {
    if (Painter.isActive())
        Painter.end();
    StopSpool();
    StopFile();
}

void TQtPrinter::BeginDoc(const std::string& title) {
    if (Printer.outputFormat() == QPrinter::NativeFormat)
        WriteForThePrintSystem();
    if (ForPrintSystem)
        StartSpool();
    else
        StartFile();
    Printer.setDocName(ToQt(title));
    Job.Title = Cp932ToUtf8(title);
    Page = 1;
}

// The printer becomes a PDF writer with the same page, resolution and range, for good: going back
// would ask the print system on this thread. What only the print system does (copies, sides, the
// printer's options) goes with each job.
void TQtPrinter::WriteForThePrintSystem() {
    Job.Printer = Printer.printerName().toStdString();
    Job.Options = JobOptions(Printer);
    const QPageLayout layout = Printer.pageLayout();
    const int dpi = Printer.resolution();
    const QPrinter::PrintRange range = Printer.printRange();
    const QPageRanges ranges = Printer.pageRanges();
    Printer.setOutputFormat(QPrinter::PdfFormat);
    Printer.setResolution(dpi);
    Printer.setPageLayout(layout);
    Printer.setCopyCount(1);
    Printer.setPrintRange(range);
    Printer.setPageRanges(ranges);
    ForPrintSystem = true;
}

void TQtPrinter::StartSpool() {
    StopSpool();
    Spool = std::make_unique<QTemporaryDir>();
    if (!Spool->isValid()) {
        Spool.reset();
        throw EOutputError(Sjis("印刷を開始できません"));
    }
    Printer.setOutputFileName(Spool->filePath("list.pdf"));
}

void TQtPrinter::StopSpool() noexcept {
    Spool.reset();
}

// The document goes to the print system; a refusal, a silence past the bound or a print system
// that is not there is reported with the printer, a cancel takes the job back.
void TQtPrinter::SubmitSpool() {
    Job.File = TNativePath(QFile::encodeName(Spool->filePath("list.pdf")).toStdString());
    const TPrintSystemAnswer answer = SubmitPrintJob(Job, PrintSystemBoundMs, Cancelled);
    StopSpool();
    if (answer.State == TPrintSystemAnswer::Cancelled)
        throw TTaskCancelled();
    const std::string failure = PrintSystemFailure(answer);
    if (!failure.empty())
        throw EOutputError(Utf8ToCp932(Job.Printer) + Sjis(" に印刷できません\n") + failure);
}

// The job reaches the printer only once something is drawn: a job with nothing on it sends
// nothing, not a blank sheet.
void TQtPrinter::Draws() {
    if (Painter.isActive())
        return;
    if (!Painter.begin(&Printer)) {
        if (!FileName.isEmpty())
            FailFile(WriteFailure());
        StopFile();
        throw EOutputError(Sjis("印刷を開始できません"));
    }
    Painter.setFont(Font);
}

void TQtPrinter::EndDoc() {
    if (!Painter.isActive()) {
        StopSpool();
        StopFile();
        return;
    }
    const bool ended = Painter.end();
    if (Spool) {
        if (!ended || Printer.printerState() == QPrinter::Error) {
            StopSpool();
            throw EOutputError(Sjis("印刷を続けられません"));
        }
        SubmitSpool();
        return;
    }
    if (!File.IsOpen())
        return;
    if (!ended || Printer.printerState() == QPrinter::Error || !IsWholePdf(File))
        FailFile(WriteFailure());
    Printer.setOutputFileName(FileName);
    if (TResult published = File.Publish(TPublish::Replace); !published)
        FailFile(published.Error());
}

// The pages drawn still go to the printer, unless the job was cancelled.
void TQtPrinter::AbortDoc() noexcept {
    const bool drawn = Painter.isActive();
    if (drawn)
        Painter.end();
    if (Spool && drawn && !WasCancelled()) {
        try {
            SubmitSpool();
        } catch (...) {
            // The first error is the one reported.
        }
    }
    StopSpool();
    StopFile();
}

// Qt opens the file by name, so it gets the name of the file out of sight instead.
void TQtPrinter::StartFile() {
    StopFile();
    FileName = Printer.outputFileName();
    if (FileName.isEmpty())
        return;
    const TNativePath native(QFile::encodeName(FileName).toStdString());
    Shown = NativeToDos(native).Str();
    if (Shown.empty())
        Shown = FromQt(FileName);
    if (IsStreamTarget(native))
        return; // nothing to put beside it: Qt writes to it directly
    if (TResult made = File.CreateReplacement(native); !made)
        FailFile(made.Error());
    Printer.setOutputFileName(QFile::decodeName(File.OpenPath().CStr()));
}

void TQtPrinter::StopFile() noexcept {
    if (!File.IsOpen())
        return;
    File.Discard();
    Printer.setOutputFileName(FileName);
}

// Qt tells nothing of why its writes failed; a write of our own past the end does. A file Qt
// writes to directly gets no such write.
int TQtPrinter::WriteFailure() const {
    return File.IsOpen() ? File.WriteFailure().Error() : EIO;
}

void TQtPrinter::FailFile(int error) {
    StopFile();
    throw EOutputError(FailureMessage(Sjis("ファイルに印刷できません"), Shown, error), error);
}

void TQtPrinter::NewPage() {
    Draws();
    if (!Printer.newPage()) {
        if (!FileName.isEmpty())
            FailFile(WriteFailure());
        throw EOutputError(Sjis("印刷を続けられません"));
    }
    ++Page;
}

bool TQtPrinter::PrintsPage(int page) const {
    // Without a range chosen the ranges are empty.
    return Printer.printRange() != QPrinter::PageRange || Printer.pageRanges().isEmpty() ||
           Printer.pageRanges().contains(page);
}

int TQtPrinter::PageWidth() const {
    return Printer.width();
}

int TQtPrinter::PageHeight() const {
    return Printer.height();
}

int TQtPrinter::VerticalDpi() const {
    return Printer.logicalDpiY();
}

void TQtPrinter::SetFont(const std::string& name, int points, bool fixedPitch) {
    Font = QFont(ToQt(name));
    // A size of zero or less keeps QFont's default, since setPointSize needs a positive value.
    if (points > 0)
        Font.setPointSize(points);
    Font.setFixedPitch(fixedPitch);
    // Steers Qt to a monospaced substitute when the named font is missing.
    if (fixedPitch)
        Font.setStyleHint(QFont::TypeWriter);
    // Before the job starts the font is only stored; BeginDoc then hands it to the painter.
    if (Painter.isActive())
        Painter.setFont(Font);
}

int TQtPrinter::TextWidth(const std::string& text) {
    // Measured for the printer, not the screen, so widths compare directly with PageWidth.
    return QFontMetrics(Font, &Printer).horizontalAdvance(ToQt(text));
}

void TQtPrinter::TextOut(int x, int y, const std::string& text) {
    Draws();
    Painter.drawText(x, y + QFontMetrics(Font, &Printer).ascent(), ToQt(text));
}
