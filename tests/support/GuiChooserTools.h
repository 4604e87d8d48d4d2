#pragma once
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <set>
#include <string>

#include "gui/FileChooser.h"
#include "support/GuiWait.h"

// Drives the file chooser as a user does, from a test.

// Types text into a line edit one key at a time.
inline void TypeKeys(QLineEdit* edit, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
    }
}

inline void PressEnter(QWidget* widget) {
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(widget, &enter);
}

inline QLineEdit* NameEdit(TFileChooser& chooser) {
    return chooser.findChild<QLineEdit*>("fileNameEdit");
}

// The names a list of the chooser shows now (UTF-8): "fileList" or "folderList".
inline std::set<std::string> Shown(TFileChooser& chooser, const char* list) {
    std::set<std::string> names;
    auto* view = chooser.findChild<QListView*>(list);
    for (int i = 0; view && i < view->model()->rowCount(); ++i)
        names.insert(view->model()->index(i, 0).data().toString().toStdString());
    return names;
}

// Waits until the chooser has listed its folder. The bound is for a machine under load (a
// sanitized build, parallel tests); a passing run never waits for it.
inline std::set<std::string> WaitForFiles(TFileChooser& chooser) {
    WaitUntil([&] { return !chooser.Listing(); }, 30000);
    return Shown(chooser, "fileList");
}

// Replaces the name edit's text by typed keys and presses Enter in it.
inline void TypeAndEnter(TFileChooser& chooser, const QString& text) {
    QLineEdit* edit = NameEdit(chooser);
    edit->clear();
    TypeKeys(edit, text);
    PressEnter(edit);
}
