#include "app/QtDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFontDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/Application.h"
#include "app/FileChooser.h"
#include "app/FocusReturn.h"
#include "app/QtText.h"

namespace {

QString Title() {
    return ToQt(ApplicationTitle());
}

// A box is as wide as its text and buttons need, and the window manager shortens a title longer
// than that: room is made for the whole title beside the title bar's icon and buttons.
void MakeRoomForTitle(QMessageBox& box) {
    QFont font = box.font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int bar =
        std::max(metrics.height() + 8, box.style()->pixelMetric(QStyle::PM_TitleBarHeight));
    const int width = metrics.horizontalAdvance(box.windowTitle()) + 5 * bar;
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
}

int Box(QWidget* owner, QMessageBox::Icon icon, const QString& caption, const std::string& text) {
    TFocusReturn focus;
    QMessageBox box(icon, caption, ToQt(text), QMessageBox::Ok, owner);
    MakeRoomForTitle(box);
    return box.exec();
}

// Cuts an edit to 255 CP932 bytes, as the input box takes no more.
void LimitTo255Bytes(QLineEdit* edit) {
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        std::string bytes = FromQt(text);
        if (bytes.size() <= 255)
            return;
        QString cut = text;
        while (!cut.isEmpty() && FromQt(cut).size() > 255)
            cut.chop(1);
        edit->setText(cut);
    });
}

// Icons and types from stat alone. Qt's own provider asks the MIME database, which reads the
// file: on a FIFO or /proc/kmsg that read never ends, and the dialog hangs.
class TKindIconProvider : public QFileIconProvider {
public:
    TKindIconProvider()
        : FolderIcon(QFileIconProvider::icon(Folder)), FileIcon(QFileIconProvider::icon(File)) {}
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override {
        return info.isDir() ? FolderIcon : FileIcon;
    }
    QString type(const QFileInfo& info) const override {
        return UiText(info.isDir() ? "フォルダ" : "ファイル");
    }

private:
    QIcon FolderIcon;
    QIcon FileIcon;
};

// Gives each file dialog that Qt opens of its own while this lives (the print dialog's chooser of
// an output file) the stat-only icon provider, once it is made and before it lists anything.
class TFileDialogIcons : public QObject {
public:
    TFileDialogIcons() { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* dialog = qobject_cast<QFileDialog*>(watched))
                if (dialog->iconProvider() != &Icons)
                    dialog->setIconProvider(&Icons);
        return false;
    }

private:
    TKindIconProvider Icons;
};

// The edit box of both input boxes; text in and out.
bool RunInputBox(QWidget* owner, const std::string& caption, const std::string& prompt,
                 QString& text) {
    TFocusReturn focus;
    QDialog dialog(owner);
    dialog.setWindowTitle(ToQt(caption));
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(ToQt(prompt), &dialog);
    layout->addWidget(label);
    auto* edit = new QLineEdit(text, &dialog);
    // A screen reader speaks the box by its prompt.
    label->setBuddy(edit);
    QString name = label->text();
    while (name.endsWith(QChar(0xFF1A)) || name.endsWith(':')) // "：" or ":"
        name.chop(1);
    edit->setAccessibleName(name);
    LimitTo255Bytes(edit);
    edit->selectAll();
    layout->addWidget(edit);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton("OK", QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(UiText("ｷｬﾝｾﾙ"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.setMinimumWidth(320);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    text = edit->text();
    return true;
}

} // namespace

void TQtDialogs::ShowError(const std::string& text) {
    Box(Owner, QMessageBox::Critical, Title(), text);
}

void TQtDialogs::ShowMessage(const std::string& text) {
    Box(Owner, QMessageBox::NoIcon, Title(), text);
}

void TQtDialogs::ShowErrorMessage(const std::string& text) {
    Box(Owner, QMessageBox::Critical, Title(), text);
}

bool TQtDialogs::Confirm(const std::string& text) {
    TFocusReturn focus;
    QMessageBox box(QMessageBox::Question, UiText("確認"), ToQt(text), QMessageBox::NoButton,
                    Owner);
    QPushButton* ok = box.addButton("OK", QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(UiText("ｷｬﾝｾﾙ"), QMessageBox::RejectRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(cancel);
    MakeRoomForTitle(box);
    box.exec();
    return box.clickedButton() == ok;
}

bool TQtDialogs::InputQuery(const std::string& caption, const std::string& prompt,
                            std::string& value) {
    QString text = ToQt(value);
    if (!RunInputBox(Owner, caption, prompt, text))
        return false;
    value = FromQt(text);
    return true;
}

bool TQtDialogs::InputQueryUtf8(const std::string& caption, const std::string& prompt,
                                std::string& value) {
    QString text = QString::fromStdString(value);
    if (!RunInputBox(Owner, caption, prompt, text))
        return false;
    value = text.toStdString();
    return true;
}

bool TQtDialogs::OpenFile(const TOpenDialogSetup& setup, TChosenFile& chosenFile) {
    TFocusReturn focus;
    TFileChooser dialog(setup, Owner);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    chosenFile = dialog.Chosen();
    return true;
}

bool TQtDialogs::ChooseFont(QFont& font) {
    TFocusReturn focus;
    bool ok = false;
    QFont chosen = QFontDialog::getFont(&ok, font, Owner);
    if (ok)
        font = chosen;
    return ok;
}

bool TQtDialogs::ChoosePrinter(QPrinter& printer) {
    TFocusReturn focus;
    TFileDialogIcons icons;
    // The printer chosen last is offered first while the program runs, as long as it is there.
    if (!LastPrinter.isEmpty() && !QPrinterInfo::printerInfo(LastPrinter).isNull())
        printer.setPrinterName(LastPrinter);
    QPrintDialog dialog(&printer, Owner);
    // The file printed to last stays in the file field, and is offered first when it was the
    // last choice; Qt sets both afresh as the dialog is shown.
    auto* printers = dialog.findChild<QComboBox*>("printers");
    auto* fileField = dialog.findChild<QLineEdit*>("filename");
    if (printers && fileField && !LastFile.isEmpty())
        QTimer::singleShot(0, fileField, [=, file = LastFile, toFile = LastPrinter.isEmpty()] {
            if (toFile)
                printers->setCurrentIndex(printers->count() - 1);
            fileField->setText(file);
        });
    // The list has no selection and no current page; a range of its pages is printed as chosen.
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    // Qt's "Pages" field refuses every entry; the range is chosen in the first and last page
    // boxes above it.
    for (const char* name : {"pagesRadioButton", "pagesLineEdit"})
        if (auto* field = dialog.findChild<QWidget*>(name))
            field->hide();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    LastPrinter =
        printer.outputFormat() == QPrinter::NativeFormat ? printer.printerName() : QString();
    if (!printer.outputFileName().isEmpty())
        LastFile = printer.outputFileName();
    return true;
}
